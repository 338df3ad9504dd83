// The program under an address-space limit (prlimit --as) imports a workbook: it either takes the
// whole roster or says the memory ran out, and in both cases goes on running with the user's
// unsaved wording as it was. The program's side runs in a second run of this test program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/MainWindow.h"

namespace {
const char* const WorkbookVariable = "TESSALY_LOW_MEMORY_WORKBOOK";
const QString UnsavedWording = QStringLiteral("在本学年运动会中成绩优异");

// A roster of `rows` pupils with ten columns each.
TestSheet Roster(int rows) {
    QStringList columns;
    for (int column = 1; column <= 10; ++column) columns << QStringLiteral("项目%1").arg(column);
    std::vector<QStringList> pupils(static_cast<std::size_t>(rows));
    for (int row = 1; row <= rows; ++row) {
        QStringList& pupil = pupils[static_cast<std::size_t>(row - 1)];
        pupil << QStringLiteral("学生%1号").arg(row);
        for (int column = 1; column < 10; ++column) pupil << QStringLiteral("%1-%2").arg(row + 1).arg(column);
    }
    return SheetOf(columns, pupils);
}

struct ImportRun {
    bool Ended = false;  // ended by itself, as a program that stays alive never does here
    int ExitCode = -1;
    QString Result;  // the program side's RESULT line
    QString Output;
};

// Runs the program side on `workbook` within `limit` bytes of address space.
ImportRun ImportWithin(std::int64_t limit, const QString& workbook) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(WorkbookVariable), workbook);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(QStringLiteral("prlimit")),
                  {QStringLiteral("--as=%1").arg(limit), QStringLiteral("--"), QCoreApplication::applicationFilePath(),
                   QStringLiteral("--gtest_filter=ImportUnderAMemoryLimit.ProgramSide")});
    ImportRun run;
    run.Ended = process.waitForFinished(120000);
    run.ExitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Output = QString::fromLocal8Bit(process.readAll());
    for (const QString& line : run.Output.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("RESULT "))) run.Result = line.mid(7);
    return run;
}
}  // namespace

// The program's side: the wording typed, then the import; prints what came of it.
TEST(ImportUnderAMemoryLimit, ProgramSide) {
    const QString workbook = qEnvironmentVariable(WorkbookVariable);
    if (workbook.isEmpty()) GTEST_SKIP() << "run by ImportUnderAMemoryLimit.TakesTheRosterOrSaysSoAndGoesOn";
    TestProgram program;
    program.Box(u"编辑框_主体1")->setText(UnsavedWording);
    ImportThroughWindow(program.Window(), program.Dialogs, workbook);
    // And the window still answers: one more event round after the import.
    QTest::qWait(20);
    const bool wordingKept = program.Box(u"编辑框_主体1")->text() == UnsavedWording;
    printf("RESULT records=%d wording=%s messages=%s\n", RecordCount(program.Session_().Records().State().Data),
           wordingKept ? "kept" : "lost", program.Messages.Shown.join(QLatin1Char('|')).toUtf8().constData());
    fflush(stdout);
}

TEST(ImportUnderAMemoryLimit, TakesTheRosterOrSaysSoAndGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of shadow address space before main().
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty()) GTEST_SKIP() << "no prlimit";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = dir.filePath(QStringLiteral("小名单.xlsx"));
    const QString large = dir.filePath(QStringLiteral("全校名单.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(small, Roster(40)));
    ASSERT_TRUE(WriteTestXlsx(large, Roster(60000)));

    // 1 GiB is plenty for a class's roster.
    const std::int64_t MiB = std::int64_t{1} << 20;
    const ImportRun smallRun = ImportWithin(1024 * MiB, small);
    ASSERT_TRUE(smallRun.Ended);
    ASSERT_EQ(smallRun.ExitCode, 0) << smallRun.Output.toStdString();
    EXPECT_EQ(smallRun.Result, QStringLiteral("records=40 wording=kept messages=EXCEL导入完成"))
        << smallRun.Output.toStdString();

    // From where the program runs at all up to where the whole school fits, every run takes the
    // roster or says the memory ran out, and keeps the wording.
    std::int64_t limit = 128 * MiB;
    while (limit < 1024 * MiB && ImportWithin(limit, small).Result != smallRun.Result) limit += 32 * MiB;
    int imported = 0, refused = 0;
    for (; limit <= 1024 * MiB && imported < 2; limit += 32 * MiB) {
        const ImportRun run = ImportWithin(limit, large);
        SCOPED_TRACE(std::to_string(limit / MiB) + " MiB");
        ASSERT_TRUE(run.Ended);
        ASSERT_EQ(run.ExitCode, 0) << run.Output.toStdString();
        if (run.Result == QStringLiteral("records=60000 wording=kept messages=EXCEL导入完成")) {
            ++imported;
        } else {
            EXPECT_TRUE(run.Result.startsWith(QStringLiteral("records=0 wording=kept messages=")) &&
                        run.Result.contains(QStringLiteral("内存不足")))
                << run.Result.toStdString() << "\n"
                << run.Output.toStdString();
            ++refused;
        }
    }
    EXPECT_EQ(imported, 2);
    EXPECT_GT(refused, 0) << "no limit was tight enough to refuse the large roster";
}
