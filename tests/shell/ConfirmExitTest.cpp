/*
 * Tests ending the program. The 退出 action asks a question, and each test queues its answer in
 * Messages.Answers. A cancel must leave the open workbook, a field's binding and the typed text as
 * they were. OK releases the workbook's Sheet and sets ExitCode to 0. Closing the window releases
 * the workbook without asking. A last test throws std::bad_alloc from an event handler and expects
 * the GuardedApplication to report it through its OutOfMemory hook once and keep the program
 * usable.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QTemporaryDir>

#include "records/Records.h"
#include "tests/support-session/XlsxWriter.h"
#include "tests/support/TestProgram.h"
#include "ui/GuardedApplication.h"

namespace {
// Opens a workbook the way an import does, so that there is a connection to release.
void OpenConnection(TestProgram& program, const QTemporaryDir& dir) {
    TestSheet sheet;
    sheet.Cells = {{QStringLiteral("a1"), QStringLiteral("姓名")}};
    const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(path, sheet));
    // The helper returns void so that ASSERT_TRUE can be used in it; a failing assertion ends only
    // this helper, and gtest still marks the calling test as failed.
    RecordsState& records = program.Session_().Records().State();
    records.Data.WorkbookPath = path;
    QString reason;
    ASSERT_TRUE(OpenWorkbook(records, reason)) << reason.toStdString();
}

QAction* Exit(TestProgram& program) {
    return program.Window().findChild<QAction*>(QStringLiteral("菜单项_退出"));
}
}  // namespace

TEST(ConfirmExit, CancelChangesNothing) {
    QTemporaryDir dir;
    TestProgram program;
    OpenConnection(program, dir);
    program.Box(u"编辑框_抬头1")->setText(QStringLiteral("李四"));
    program.Session_().Records().State().Fields[0].IsBound = 1;
    // false answers the question with cancel; the answer must be queued before the trigger that
    // asks it.
    program.Messages.Answers.push_back(false);
    Exit(program)->trigger();
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("确定要退出程序么？")});
    EXPECT_EQ(program.ExitCode, -1);
    EXPECT_NE(program.Session_().Records().State().Sheet, nullptr);
    EXPECT_EQ(program.Session_().Records().State().Fields[0].IsBound, 1);
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), QStringLiteral("李四"));
}

TEST(ConfirmExit, OkReleasesTheConnectionAndEndsWithZero) {
    QTemporaryDir dir;
    TestProgram program;
    OpenConnection(program, dir);
    program.Messages.Answers.push_back(true);
    Exit(program)->trigger();
    EXPECT_EQ(program.ExitCode, 0);
    EXPECT_EQ(program.Session_().Records().State().Sheet, nullptr);
}

TEST(ConfirmExit, ClosingTheWindowReleasesWithoutAQuestion) {
    QTemporaryDir dir;
    TestProgram program;
    OpenConnection(program, dir);
    program.Window().show();
    program.Window().close();
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    EXPECT_EQ(program.Session_().Records().State().Sheet, nullptr);
}

// An event handler that runs out of memory ends its own work, not the program.
TEST(OutOfMemory, AHandlerThatRunsOutOfMemoryLeavesTheProgramRunning) {
    class Greedy : public QObject {
    public:
        bool event(QEvent* event) override {
            if (event->type() == QEvent::User) throw std::bad_alloc();
            return QObject::event(event);
        }
    } greedy;
    auto* app = dynamic_cast<GuardedApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    int told = 0;
    // The hook only counts its calls; it captures a local by reference, so it is reset to nullptr
    // below before told goes out of scope.
    app->OutOfMemory = [&told] { ++told; };
    QEvent event(QEvent::User);
    // The throw ends the handler, and sendEvent returns false instead of letting the exception
    // leave the call.
    EXPECT_FALSE(QCoreApplication::sendEvent(&greedy, &event));
    EXPECT_EQ(told, 1);
    app->OutOfMemory = nullptr;

    // The program around it goes on: a window still answers.
    TestProgram program;
    program.Box(u"编辑框_抬头1")->setText(QStringLiteral("李四"));
    EXPECT_EQ(program.Document().Settings.SalutationName, QStringLiteral("李四"));
}
