// cmake --install: the run directory under the prefix, a launcher that finds it from anywhere,
// a desktop entry that validates and the icon; for a prefix under /opt also the links that put
// the launcher on PATH and the entry into the menu.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

const QString RunDirectory = QStringLiteral(TESSALY_RUN_DIR);
const QString BuildDirectory = QFileInfo(RunDirectory).path();

struct Installation {
    QString Root;    // where the prefix's files really are (DESTDIR + prefix)
    QString Prefix;  // the prefix the installation was made for
};

// Runs cmake --install for prefix, staged under destDir when that is not empty.
bool Install(const QString& prefix, const QString& destDir, QString* log) {
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    if (cmake.isEmpty()) return false;
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (!destDir.isEmpty()) environment.insert(QStringLiteral("DESTDIR"), destDir);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(cmake, {QStringLiteral("--install"), BuildDirectory, QStringLiteral("--prefix"), prefix});
    const bool finished = process.waitForFinished(120000);
    *log = QString::fromLocal8Bit(process.readAll());
    return finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Every file of the run directory is installed unchanged into lib/tessaly.
void ExpectRunDirectoryIn(const QString& programDir) {
    int files = 0;
    for (QDirIterator it(RunDirectory, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString source = it.next();
        const QString relative = source.mid(RunDirectory.size() + 1);
        const QFileInfo installed(programDir + QLatin1Char('/') + relative);
        EXPECT_TRUE(installed.isFile()) << relative.toStdString();
        if (relative != QLatin1String("tessaly"))
            EXPECT_EQ(installed.size(), QFileInfo(source).size()) << relative.toStdString();
        ++files;
    }
    EXPECT_GE(files, 2);
    EXPECT_TRUE(QFileInfo(programDir + QStringLiteral("/tessaly")).isExecutable());
    EXPECT_GT(QFileInfo(programDir + QStringLiteral("/Tessaly说明书.chm")).size(), 0);
}

void ExpectDesktopEntry(const Installation& installation, const QString& expectedExec) {
    const QString entry = installation.Root + QStringLiteral("/share/applications/tessaly.desktop");
    ASSERT_TRUE(QFileInfo(entry).isFile());
    QSettings desktop(entry, QSettings::IniFormat);
    desktop.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(desktop.value(QStringLiteral("Name")).toString(), QStringLiteral("Tessaly"));
    EXPECT_TRUE(desktop.value(QStringLiteral("Name[zh_CN]")).toString().contains(QStringLiteral("证书")));
    EXPECT_EQ(desktop.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));

    // QSettings reads list-like values oddly; the raw lines are checked instead.
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Categories=Office;")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=") + expectedExec));
    const QString icon = installation.Prefix + QStringLiteral("/share/icons/hicolor/128x128/apps/tessaly.png");
    EXPECT_TRUE(lines.contains(QStringLiteral("Icon=") + icon));

    const QImage picture(installation.Root + QStringLiteral("/share/icons/hicolor/128x128/apps/tessaly.png"));
    EXPECT_EQ(picture.size(), QSize(128, 128));

    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (!validator.isEmpty()) {
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(validator, {entry});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAll().toStdString();
    }
}

// The launcher, reached through path, runs the program in programDir with the launcher's
// arguments. A stand-in that reports how it was started takes the program's place meanwhile.
void ExpectLauncherReaches(const QString& launcher, const QString& programDir) {
    ASSERT_TRUE(QFileInfo(launcher).isExecutable()) << launcher.toStdString();
    const QString program = programDir + QStringLiteral("/tessaly");
    const QString kept = programDir + QStringLiteral("/tessaly.kept");
    ASSERT_TRUE(QFile::rename(program, kept));
    {
        QFile standIn(program);
        ASSERT_TRUE(standIn.open(QIODevice::WriteOnly));
        standIn.write("#!/bin/sh\necho \"$0|$*\"\n");
        standIn.close();
        standIn.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QProcess process;
    process.start(launcher, {QStringLiteral("一"), QStringLiteral("two words")});
    const bool finished = process.waitForFinished(10000);
    const QString said = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    QFile::remove(program);
    ASSERT_TRUE(QFile::rename(kept, program));
    ASSERT_TRUE(finished);
    const QString reached = said.section(QLatin1Char('|'), 0, 0);
    EXPECT_EQ(QFileInfo(reached).canonicalFilePath(), QFileInfo(program).canonicalFilePath()) << said.toStdString();
    EXPECT_EQ(said.section(QLatin1Char('|'), 1), QStringLiteral("一 two words"));
}

// The installed template database opens and holds the template table.
void ExpectTemplateDatabase(const QString& programDir) {
    const QByteArray path = QFile::encodeName(programDir + QStringLiteral("/data/mb.mdb"));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    const int prepared = sqlite3_prepare_v2(db, "select count(*) from 证书模板", -1, &query, nullptr);
    EXPECT_EQ(prepared, SQLITE_OK) << sqlite3_errmsg(db);
    if (prepared == SQLITE_OK) EXPECT_EQ(sqlite3_step(query), SQLITE_ROW);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

// Started through the launcher from an unrelated folder, the installed program comes up and
// stays up until it is ended.
void ExpectProgramStartsThrough(const QString& launcher) {
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(elsewhere.path());
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(launcher, {});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool endedEarly = program.waitForFinished(2000);
    EXPECT_FALSE(endedEarly) << "exit code " << program.exitCode() << ": " << program.readAll().toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(10000);
    }
}

TEST(Install, UnderOptWithLinksIntoUsrLocal) {
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    QString log;
    ASSERT_TRUE(Install(QStringLiteral("/opt/tessaly"), stage.path(), &log)) << log.toStdString();
    const Installation installation{stage.path() + QStringLiteral("/opt/tessaly"), QStringLiteral("/opt/tessaly")};

    ExpectRunDirectoryIn(installation.Root + QStringLiteral("/lib/tessaly"));
    ExpectDesktopEntry(installation, QStringLiteral("/opt/tessaly/bin/tessaly"));
    ExpectLauncherReaches(installation.Root + QStringLiteral("/bin/tessaly"),
                          installation.Root + QStringLiteral("/lib/tessaly"));

    // The links are relative, so they hold inside the staging folder as on the real system.
    const QFileInfo pathLink(stage.path() + QStringLiteral("/usr/local/bin/tessaly"));
    ASSERT_TRUE(pathLink.isSymLink());
    EXPECT_EQ(pathLink.canonicalFilePath(),
              QFileInfo(installation.Root + QStringLiteral("/bin/tessaly")).canonicalFilePath());
    ExpectLauncherReaches(pathLink.filePath(), installation.Root + QStringLiteral("/lib/tessaly"));
    const QFileInfo menuLink(stage.path() + QStringLiteral("/usr/local/share/applications/tessaly.desktop"));
    ASSERT_TRUE(menuLink.isSymLink());
    EXPECT_EQ(menuLink.canonicalFilePath(),
              QFileInfo(installation.Root + QStringLiteral("/share/applications/tessaly.desktop")).canonicalFilePath());

    ExpectTemplateDatabase(installation.Root + QStringLiteral("/lib/tessaly"));
    ExpectProgramStartsThrough(pathLink.filePath());
}

TEST(Install, AnyOtherPrefixHoldsEverythingAndQuotesASpacedPath) {
    QTemporaryDir stage;
    ASSERT_TRUE(stage.isValid());
    const QString prefix = stage.path() + QStringLiteral("/证书 程序");
    QString log;
    ASSERT_TRUE(Install(prefix, QString(), &log)) << log.toStdString();
    const Installation installation{prefix, prefix};

    ExpectRunDirectoryIn(prefix + QStringLiteral("/lib/tessaly"));
    ExpectDesktopEntry(installation, QStringLiteral("\"") + prefix + QStringLiteral("/bin/tessaly\""));
    ExpectLauncherReaches(prefix + QStringLiteral("/bin/tessaly"), prefix + QStringLiteral("/lib/tessaly"));
    EXPECT_FALSE(log.contains(QStringLiteral("Linking:"))) << log.toStdString();
}

}  // namespace
