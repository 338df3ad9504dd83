// Where the clerk is: the status bar names the record on screen while stepping, a sheet with
// only its header row is said to have no records, 转到第…条 jumps to a record, and printing a
// certificate whose box still holds a column heading asks first.

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"

namespace {
// Record n shows Pupils[n-1], because FivePupils keeps this order; for example, record 3 is 王磊.
const QStringList Pupils{QStringLiteral("王一"), QStringLiteral("李二"), QStringLiteral("王磊"), QStringLiteral("赵四"),
                         QStringLiteral("钱五")};

// Each test gets a fresh temporary folder for the imported workbook and a fresh in-process
// program, so record state never carries over between tests.
class RecordStatus : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestProgram program;

    // Returns a marker text instead of null when the label is missing, so a failed lookup shows up
    // as a mismatch in EXPECT_EQ instead of a crash.
    QString Status() {
        auto* label = FindControl<QLabel>(program.Window(), QStringLiteral("标签_记录状态"));
        return label ? label->text() : QStringLiteral("<no status label>");
    }
    QString Roster() {
        auto* label = FindControl<QLabel>(program.Window(), QStringLiteral("标签_名单"));
        return label ? label->text() : QStringLiteral("<no roster label>");
    }
    // The file name 三年二班.xlsx is what the roster label must echo. The header row holds 姓名 and 项目,
    // so column 1 is 姓名. The ASSERT inside this void helper only leaves the helper; the test goes
    // on.
    void ImportRoster(const std::vector<QStringList>& rows) {
        const QString path = dir.filePath(QStringLiteral("三年二班.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(path, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目")}, rows)));
        ImportThroughWindow(program.Window(), program.Dialogs, path);
    }
    std::vector<QStringList> FivePupils() {
        std::vector<QStringList> rows;
        for (const QString& pupil : Pupils) rows.push_back({pupil, QStringLiteral("跳绳")});
        return rows;
    }
};
}  // namespace

TEST_F(RecordStatus, NamesTheRecordOnScreenWhileStepping) {
    program.Window().show();
    // Before any import, the status bar is empty.
    EXPECT_TRUE(Status().isEmpty());
    ImportRoster(FivePupils());
    EXPECT_EQ(Roster(), QStringLiteral("名单：三年二班.xlsx"));
    // Imported but with no column bound yet: the count is known, but no record is on screen.
    EXPECT_EQ(Status(), QStringLiteral("共 5 条记录，尚未选择数据源"));

    // Binding column 1 (姓名) to the salutation box puts record 1's name there.
    ChooseColumn(program.Window(), SalutationNameField, 1);
    // Right after binding the box shows record 1, and the first 下一条 shows it once more.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), QStringLiteral("王一"));
    EXPECT_EQ(Status(), QStringLiteral("第 1 / 5 条：王一"));
    // Cleared so that only the messages from the stepping below are checked.
    program.Messages.Shown.clear();
    // Each press is paired with the status it must give. Three 下一条 presses reach record 3, because
    // the first shows record 1 again. Three 上一条 presses go to 2, to 1, and then stay at 1.
    const struct {
        const char16_t* button;
        const char16_t* status;
    } steps[] = {{u"按钮_下一条", u"第 1 / 5 条：王一"}, {u"按钮_下一条", u"第 2 / 5 条：李二"},
                 {u"按钮_下一条", u"第 3 / 5 条：王磊"}, {u"按钮_上一条", u"第 2 / 5 条：李二"},
                 {u"按钮_上一条", u"第 1 / 5 条：王一"}, {u"按钮_上一条", u"第 1 / 5 条：王一"}};
    for (const auto& step : steps) {
        program.Click(step.button);
        EXPECT_EQ(Status(), QString::fromUtf16(step.status)) << QString::fromUtf16(step.button).toStdString();
        // The label and the box must agree: the status ends with the name the box now shows.
        EXPECT_TRUE(Status().endsWith(program.Box(u"编辑框_抬头1")->text()));
    }
    // Only the 上一条 press made at record 1 gives a message; every step within range is silent.
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("已到第一条数据！")});
    // A text in the status bar leaves the panels whole: no scroll bar appears.
    QCoreApplication::processEvents();
    auto* scroller = FindControl<QScrollArea>(program.Window(), QStringLiteral("滚动区_客户区"));
    ASSERT_NE(scroller, nullptr);
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());

    // 无数据源: no record is shown any more.
    QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_本地")), Qt::LeftButton);
    EXPECT_TRUE(Status().isEmpty());
    EXPECT_TRUE(Roster().isEmpty());
}

TEST_F(RecordStatus, GoToJumpsToTheRecordTyped) {
    auto* goTo = FindControl<QAction>(program.Window(), QStringLiteral("菜单项_转到"));
    ASSERT_NE(goTo, nullptr);
    EXPECT_EQ(goTo->text(), QStringLiteral("转到第…条"));
    EXPECT_EQ(goTo->shortcut(), QKeySequence(Qt::ControlModifier | Qt::Key_G));
    // Disabled before any import and, as the next check shows, also after an import with no column
    // bound.
    EXPECT_FALSE(goTo->isEnabled());
    ImportRoster(FivePupils());
    EXPECT_FALSE(goTo->isEnabled()) << "nothing bound: nothing to go to";
    ChooseColumn(program.Window(), SalutationNameField, 1);
    ASSERT_TRUE(goTo->isEnabled());

    int lowest = 0, highest = 0;
    // The dialog runs modally inside trigger(), so the handler is set up first. It records the
    // spin box's range and then enters 3.
    WhenModalOpens([&](QWidget* ask) {
        auto* number = ask->findChild<QSpinBox*>();
        ASSERT_NE(number, nullptr);
        lowest = number->minimum();
        highest = number->maximum();
        number->setValue(3);
        QTest::keyClick(number, Qt::Key_Return);
    });
    goTo->trigger();
    // The range runs from 1 to the record count, which is 5 here.
    EXPECT_EQ(lowest, 1);
    EXPECT_EQ(highest, 5);
    // CurrentRecord counts from 1, so 3 is the third pupil, 王磊.
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 3);
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), QStringLiteral("王磊"));
    EXPECT_EQ(Status(), QStringLiteral("第 3 / 5 条：王磊"));
    // Stepping goes on from there.
    program.Click(u"按钮_下一条");
    EXPECT_EQ(Status(), QStringLiteral("第 4 / 5 条：赵四"));

    // Cancelled: nothing moves.
    WhenModalOpens([](QWidget* ask) { QTest::keyClick(ask, Qt::Key_Escape); });
    goTo->trigger();
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 4);
}

TEST_F(RecordStatus, AHeaderOnlySheetSaysSoAndPrintingTheHeadingAsksFirst) {
    // An empty row list writes only the header row.
    ImportRoster({});
    EXPECT_EQ(Status(), QStringLiteral("表格中没有记录（只有标题行）"));
    ChooseColumn(program.Window(), SalutationNameField, 1);
    // As before: the heading stays in the box and the step buttons stay off.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), QStringLiteral("姓名"));
    EXPECT_FALSE(program.Button(u"按钮_下一条")->isEnabled());
    EXPECT_EQ(Status(), QStringLiteral("表格中没有记录（只有标题行）"));

    // Cancel: no job; OK: printed as it stands.
    program.Messages.Shown.clear();
    // Answers are used in order: the first question gets false (cancel) and the second gets true
    // (print).
    program.Messages.Answers = {false, true};
    program.Printer.Calls.clear();
    program.Click(u"按钮_打印证书");
    // Each click asks exactly one question.
    ASSERT_EQ(program.Messages.Shown.size(), 1);
    EXPECT_EQ(program.Messages.Shown[0],
              QStringLiteral("表格中没有记录（只有标题行）。以下内容还是表格的列名，不是哪一条记录的内容："
                             "抬头称呼（“姓名”）。\n仍要打印吗？"));
    EXPECT_TRUE(program.Printer.CallsNamed(QStringLiteral("StartPrintJob")).empty());
    program.Click(u"按钮_打印证书");
    EXPECT_EQ(program.Messages.Shown.size(), 2);
    // The second click asks again, for two messages in all, and starts exactly one job.
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("StartPrintJob")).size(), 1u);
}

TEST_F(RecordStatus, PrintingARecordAsksNothing) {
    ImportRoster(FivePupils());
    ChooseColumn(program.Window(), SalutationNameField, 1);
    program.Printer.Calls.clear();
    program.Click(u"按钮_打印证书");
    // The check searches every message for the question's text, so any warning about printing is
    // caught, not just the first message.
    EXPECT_TRUE(program.Messages.Shown.filter(QStringLiteral("仍要打印吗")).isEmpty());
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("StartPrintJob")).size(), 1u);
}
