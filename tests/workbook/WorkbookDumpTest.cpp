// workbook-dump, the command-line view of a workbook's first sheet.

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {
const QString Tool = QStringLiteral(TESSALY_RUN_DIR "/../tools/workbook-dump");

struct DumpRun {
    int exitCode = -1;
    QByteArray out, err;
};

DumpRun Dump(const QStringList& arguments) {
    QProcess process;
    process.start(Tool, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}
}  // namespace

TEST(WorkbookDump, PrintsTheExpectedFileFormat) {
    const QString workbook = QStringLiteral(TESSALY_SHARED_DIR "/workbooks/poi__Employee.xls");
    const DumpRun run = Dump({workbook});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile expectedFile(workbook + QStringLiteral(".expected.json"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    // The expected file is what the tool prints, byte for byte.
    EXPECT_EQ(run.out.toStdString(), expectedFile.readAll().toStdString());
}

TEST(WorkbookDump, KeepsRowMajorOrderAndEscapesControlCharacters) {
    const DumpRun run = Dump({QStringLiteral(TESSALY_SHARED_DIR "/workbooks/calamine__has_x000D_inline.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_NE(run.out.indexOf("\"a1\": \"ABC\\r\\nDEF\""), -1) << run.out.toStdString();
    const QJsonObject parsed = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(parsed.value(QStringLiteral("first_sheet")).toString(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(parsed.value(QStringLiteral("cells_complete")).toBool());

    const DumpRun rows = Dump({QStringLiteral(TESSALY_SHARED_DIR "/workbooks/poi__chinese-provinces.xls")});
    ASSERT_EQ(rows.exitCode, 0);
    EXPECT_LT(rows.out.indexOf("\"b1\""), rows.out.indexOf("\"a2\""));
    EXPECT_LT(rows.out.indexOf("\"a2\""), rows.out.indexOf("\"b2\""));
}

TEST(WorkbookDump, FailsWithTheReasonOnStandardError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.filePath(QStringLiteral("名单.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("姓名,成绩\n");
    text.close();
    const DumpRun run = Dump({text.fileName()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("文件不是EXCEL工作簿"))) << run.err.toStdString();

    const DumpRun missing = Dump({dir.filePath(QStringLiteral("没有.xls"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err).contains(QStringLiteral("无法读取文件")));

    EXPECT_EQ(Dump({}).exitCode, 2);
}
