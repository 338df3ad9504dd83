// The build step that compiles the manual: it fails, and leaves no help file behind, whenever
// the compiler did not produce a sound file - also where chmcmd itself exits with 0.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QByteArray GoodProject =
    "[OPTIONS]\nCompiled file=out.chm\nDefault topic=index.html\nTitle=T\n\n[FILES]\nindex.html\n";

struct BuildCase {
    const char* Name;
    QByteArray Project;  // null: no project file
    QByteArray Page;
    bool Succeeds;
};

class HelpBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(HelpBuild, SucceedsOnlyWithASoundHelpFile) {
    const BuildCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // src holds only the inputs. The script gets separate work and output paths, so the check at
    // the end can count exactly what sits in src.
    QDir(dir.path()).mkpath(QStringLiteral("src"));
    auto write = [&](const QString& name, const QByteArray& content) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    };
    // A null Project means no help.hhp is written at all, which is not the same as an empty
    // project file.
    if (!c.Project.isNull()) write(QStringLiteral("src/help.hhp"), c.Project);
    write(QStringLiteral("src/index.html"), c.Page);
    // A help file from an earlier build must not survive a failed one.
    const QString output = dir.filePath(QStringLiteral("run/说明书.chm"));
    QDir(dir.path()).mkpath(QStringLiteral("run"));
    // A 5-byte file is placed where the output goes before the build runs. The failure cases then
    // show that the script removes an old help file, not merely that it creates no new one.
    write(QStringLiteral("run/说明书.chm"), "stale");

    // Both tools must be on PATH. The chmcmd found here reaches CompileHelp.cmake through
    // -DCHMCMD, so the script runs the same compiler the test checked for.
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    const QString chmcmd = QStandardPaths::findExecutable(QStringLiteral("chmcmd"));
    ASSERT_FALSE(cmake.isEmpty());
    ASSERT_FALSE(chmcmd.isEmpty());
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(
        cmake,
        {QStringLiteral("-DCHMCMD=") + chmcmd, QStringLiteral("-DSOURCE_DIR=") + dir.filePath(QStringLiteral("src")),
         QStringLiteral("-DPROJECT_FILE=help.hhp"),
         QStringLiteral("-DWORK_DIR=") + dir.filePath(QStringLiteral("work")), QStringLiteral("-DOUTPUT=") + output,
         QStringLiteral("-P"), QStringLiteral(TESSALY_SOURCE_DIR "/cmake/help/CompileHelp.cmake")});
    // The script is given at most 60 seconds.
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString log = QString::fromLocal8Bit(process.readAll());

    // Only a normal exit with code 0 counts as success, so a crash and a nonzero code both count
    // as failure. The merged output is printed whenever the outcome differs from the case's
    // expectation.
    EXPECT_EQ(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, c.Succeeds) << log.toStdString();
    if (c.Succeeds) {
        // A size above 1000 bytes rules out the 5-byte "stale" file passing as the result.
        EXPECT_GT(QFileInfo(output).size(), 1000) << log.toStdString();
    } else {
        EXPECT_FALSE(QFileInfo::exists(output));
    }
    // Nothing is written beside the sources.
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("src"))).entryList(QDir::Files).size(), c.Project.isNull() ? 1 : 2);
}

// Each case's Name becomes the test name's suffix, so it must be a valid identifier.
// CompiledFileNotWritten names an output inside a folder that does not exist.
INSTANTIATE_TEST_SUITE_P(
    Cases, HelpBuild,
    ::testing::Values(
        BuildCase{"SoundProject", GoodProject, "<html><body><a name=\"a\"></a><a href=\"#a\">x</a></body></html>",
                  true},
        BuildCase{"NoProjectFile", QByteArray(), "<html><body>x</body></html>", false},
        BuildCase{"NoCompiledFileNamed", "[OPTIONS]\nTitle=T\n\n[FILES]\nindex.html\n", "<html></html>", false},
        BuildCase{"UndefinedAnchor", GoodProject, "<html><body><a href=\"#nowhere\">x</a></body></html>", false},
        BuildCase{"CompiledFileNotWritten", "[OPTIONS]\nCompiled file=missing-folder/out.chm\n\n[FILES]\nindex.html\n",
                  "<html></html>", false}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
