// 程序功能 → 批量打印… driven as a user drives it, printing to the recording printer.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPreviewWindow.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
// Record n (counted from 1) has Names[n-1], 项目n and 学校n, so record 2's printed salutation is
// 李二同学：.
const QStringList Names{QStringLiteral("王一"), QStringLiteral("李二"), QStringLiteral("赵三"), QStringLiteral("钱四"),
                        QStringLiteral("孙五")};

// SetUp imports the five-row workbook, binds the salutation to column 1 and body piece 4 to column
// 2, and clears the messages. Every test therefore starts from two bound fields and an empty
// message list.
class BatchWindow : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestProgram program;

    void SetUp() override {
        std::vector<QStringList> rows;
        for (int i = 0; i < Names.size(); ++i)
            rows.push_back({Names[i], QStringLiteral("项目%1").arg(i + 1), QStringLiteral("学校%1").arg(i + 1)});
        const QString path = dir.filePath(QStringLiteral("运动会获奖名单.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(
            path, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目"), QStringLiteral("学校")}, rows)));
        ImportThroughWindow(program.Window(), program.Dialogs, path);
        ChooseColumn(program.Window(), SalutationNameField, 1);
        ChooseColumn(program.Window(), Body4Field, 2);
        program.Messages.Shown.clear();
    }

    // Reports a missing control as a failed expectation but still returns it. Callers that go on
    // must handle nullptr, as Click does.
    template <class T>
    static T* In(const QWidget& window, const char16_t* name) {
        T* control = FindControl<T>(window, QString::fromUtf16(name));
        EXPECT_NE(control, nullptr) << QString::fromUtf16(name).toStdString();
        return control;
    }
    static void Click(const QWidget& window, const char16_t* name) {
        // On the box or the circle: a radio button's row may be wider than its caption.
        if (auto* button = In<QAbstractButton>(window, name))
            QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    // Chooses 单选框_指定条号 before typing, so the typed list is the selection in use; setText alone is
    // enough for the summary and count to follow.
    static void List(const QWidget& window, const QString& list) {
        Click(window, u"单选框_指定条号");
        In<QLineEdit>(window, u"编辑框_条号")->setText(list);
    }

    // The salutation of every page the recording printer drew, in order.
    QStringList PrintedSalutations() const {
        QStringList salutations;
        for (const QStringList& page : program.Printer.PageTexts()) salutations << page.value(0);
        return salutations;
    }
    // Number of recorded printer calls with this operation name; for example, Count("EndPrintJob")
    // is the number of jobs that ended.
    int Count(const char* operation) const {
        return static_cast<int>(program.Printer.CallsNamed(QString::fromLatin1(operation)).size());
    }
};
}  // namespace

TEST_F(BatchWindow, MenuItemOpensOnceAWorkbookIsImportedAndEscapeClosesIt) {
    // A program with no workbook: the menu item sits in ProgramMenu but must be disabled.
    TestProgram fresh;
    const QAction* item = FindControl<QAction>(fresh.Window(), QStringLiteral("菜单项_批量打印"));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), QStringLiteral("批量打印…"));
    EXPECT_TRUE(fresh.Window().Controls().ProgramMenu->actions().contains(const_cast<QAction*>(item)));
    EXPECT_FALSE(item->isEnabled());

    QAction* imported = FindControl<QAction>(program.Window(), QStringLiteral("菜单项_批量打印"));
    ASSERT_TRUE(imported->isEnabled());
    bool opened = false;
    // Registered before trigger, so it runs inside the modal window. It checks the title and that
    // each visible button is at least as wide as its size hint, then presses Escape. After that no
    // modal widget may remain active.
    WhenModalOpens([&](QWidget* window) {
        opened = window->objectName() == QStringLiteral("BatchPrintWindow");
        EXPECT_EQ(window->windowTitle(), QStringLiteral("批量打印"));
        // Sized to its captions: every caption has the room it asks for.
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
            if (button->isVisible())
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->objectName().toStdString();
        QTest::keyClick(window, Qt::Key_Escape);
    });
    imported->trigger();
    EXPECT_TRUE(opened);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(BatchWindow, SummaryNamesHowManyAndTheFirstAndLast) {
    {
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        const QLabel* summary = In<QLabel>(window, u"标签_记录摘要");
        EXPECT_EQ(summary->text(),
                  QStringLiteral("共 5 张证书。第一张：第 1 条“王一同学：”；最后一张：第 5 条“孙五同学：”。"));
        // 4-2,4 counts down from 4 to 2 and repeats 4. The order 4, 3, 2 is kept, the second 4 is
        // dropped, and the summary notes one repeated number.
        List(window, QStringLiteral("4-2,4"));
        EXPECT_EQ(summary->text(),
                  QStringLiteral("共 3 张证书。第一张：第 4 条“钱四同学：”；最后一张：第 2 条“李二同学：”。"
                                 "（重复写了 1 个条号，每条只打印一次。）"));
        // 9 is past the five records, so the summary becomes the range error instead of a count.
        List(window, QStringLiteral("2,9"));
        EXPECT_EQ(summary->text(), QStringLiteral("“9”超出范围：条号只能是 1 到 5。"));
        // Starting with a bad list says what is wrong and prints nothing.
        Click(window, u"按钮_开始打印");
        EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("“9”超出范围：条号只能是 1 到 5。")});
        EXPECT_TRUE(program.Printer.Calls.empty());
    }
    // The current record is the one 下一条 stepped to.
    program.Click(u"按钮_下一条");
    // Two steps from CurrentRecord 0 reach 2, since the first step shows record 1 again; the
    // summary names record 2.
    program.Click(u"按钮_下一条");
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_当前一条");
    EXPECT_EQ(In<QLabel>(window, u"标签_记录摘要")->text(), QStringLiteral("共 1 张证书：第 2 条“李二同学：”。"));
}

TEST_F(BatchWindow, OneJobOneDialogCopiesInARowAndTheMainWindowUntouched) {
    // A certificate typed and stepped to before the run stays as it was.
    program.Click(u"按钮_下一条");
    // The step and the typed text are made before the window opens, so the checks at the end can
    // show that the run left both as they were.
    program.Box(u"编辑框_主体1")->setText(QStringLiteral("你在本届"));
    const QString nameBefore = program.Box(u"编辑框_抬头1")->text();
    // BatchCopies = 2 makes each record print twice in a row, which is why every salutation
    // appears twice.
    program.Printer.BatchCopies = 2;

    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    std::vector<std::pair<int, int>> progress;
    QObject::connect(&window, &BatchPrintWindow::CertificatePrinted,
                     [&](int done, int count) { progress.emplace_back(done, count); });
    List(window, QStringLiteral("2-4"));
    Click(window, u"按钮_开始打印");

    // The whole run is one batch job: StartBatchJob once, no StartPrintJob, and a single
    // EndPrintJob.
    ASSERT_EQ(Count("StartBatchJob"), 1);
    const auto start = program.Printer.CallsNamed(QStringLiteral("StartBatchJob")).front();
    // The job name is the workbook's file name followed by the chosen range 2-4.
    EXPECT_EQ(start.Texts, QStringList{QStringLiteral("运动会获奖名单 2-4")});
    EXPECT_EQ(start.Arguments, (std::vector<long long>{2, 1, 2450, 1700}));
    EXPECT_EQ(Count("StartPrintJob"), 0);
    EXPECT_EQ(Count("EndPrintJob"), 1);
    // Six pages are drawn with five NewPage calls; the first page needs none.
    EXPECT_EQ(Count("NewPage"), 5);
    EXPECT_EQ(PrintedSalutations(),
              (QStringList{QStringLiteral("李二同学："), QStringLiteral("李二同学："), QStringLiteral("赵三同学："),
                           QStringLiteral("赵三同学："), QStringLiteral("钱四同学："), QStringLiteral("钱四同学：")}));
    // Each page carries its record's body piece 4 and the typed first piece.
    const auto pages = program.Printer.PageTexts();
    ASSERT_EQ(pages.size(), 6u);
    // Page index 4 is the first copy of record 4. It carries both the body piece 1 typed in the
    // main window and the record's own 项目4.
    EXPECT_TRUE(pages[4].join(QString()).contains(QStringLiteral("你在本届")));
    EXPECT_TRUE(pages[4].join(QString()).contains(QStringLiteral("项目4")));
    // Progress counts certificates, not copies: three signals for three records, each with the
    // total 3.
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(program.Messages.Shown,
              QStringList{QStringLiteral(
                  "批量打印完成：3 张证书（第 2-4 条）已送往打印机（打印作业“运动会获奖名单 2-4”，每张 2 份）。")});
    // The resume button stays hidden after a run that was not stopped.
    EXPECT_FALSE(In<QPushButton>(window, u"按钮_继续")->isVisible());

    // The main window still shows the record stepped to and the typed text, and CurrentRecord is
    // still 1.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), nameBefore);
    EXPECT_EQ(program.Box(u"编辑框_主体1")->text(), QStringLiteral("你在本届"));
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 1);
}

TEST_F(BatchWindow, StopAfterTwoThenContinueFromTheThird) {
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    // Clicking 按钮_停止 from inside the second signal stops before the third certificate.
    QObject::connect(&window, &BatchPrintWindow::CertificatePrinted, [&](int done, int) {
        if (done == 2) Click(window, u"按钮_停止");
    });
    Click(window, u"按钮_开始打印");
    // The stopped run still ends its single job after two certificates.
    EXPECT_EQ(Count("EndPrintJob"), 1);
    EXPECT_EQ(PrintedSalutations(), (QStringList{QStringLiteral("王一同学："), QStringLiteral("李二同学：")}));
    const QPushButton* resume = In<QPushButton>(window, u"按钮_继续");
    EXPECT_TRUE(resume->isVisible());
    // The resume caption names the first record not printed, 3.
    EXPECT_EQ(resume->text(), QStringLiteral("从第 3 条继续"));
    ASSERT_EQ(program.Messages.Shown.size(), 1);
    EXPECT_EQ(program.Messages.Shown.front(),
              QStringLiteral("已停止：2 张证书（第 1-2 条）已送往打印机（打印作业“运动会获奖名单 1-5”，每张 1 份）。\n"
                             "还有 3 张没有打印。点“从第 3 条继续”可接着打印。"));

    // Continuing starts a second batch job named for the rest, 3-5, so two jobs end in all.
    Click(window, u"按钮_继续");
    const auto starts = program.Printer.CallsNamed(QStringLiteral("StartBatchJob"));
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1].Texts, QStringList{QStringLiteral("运动会获奖名单 3-5")});
    EXPECT_EQ(Count("EndPrintJob"), 2);
    EXPECT_EQ(PrintedSalutations().mid(2),
              (QStringList{QStringLiteral("赵三同学："), QStringLiteral("钱四同学："), QStringLiteral("孙五同学：")}));
    // The resume button hides again once the rest has printed.
    EXPECT_FALSE(resume->isVisible());
}

TEST_F(BatchWindow, ACancelledPrintDialogPrintsNothingAndSaysNothing) {
    // The only print dialog is refused. The batch job is started but no page is painted, no
    // message follows, and the start button stays enabled for another try.
    program.Printer.AcceptJobs = {false};
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"按钮_开始打印");
    EXPECT_EQ(Count("StartBatchJob"), 1);
    EXPECT_EQ(Count("PagePainter"), 0);
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    EXPECT_FALSE(In<QPushButton>(window, u"按钮_继续")->isVisible());
    EXPECT_TRUE(In<QPushButton>(window, u"按钮_开始打印")->isEnabled());
}

TEST_F(BatchWindow, CheckBeforePrintingListsEmptyFieldsAndTextsPastTheEdge) {
    // Record 2 gets an empty body piece 4 and record 3 a name too long for the paper.
    std::vector<QStringList> rows{
        {QStringLiteral("王一"), QStringLiteral("项目1")},
        {QStringLiteral("李二"), QString()},
        {QStringLiteral("阿卜杜拉·穆罕默德·阿里·侯赛因·易卜拉欣·哈桑"), QStringLiteral("项目3")}};
    const QString path = dir.filePath(QStringLiteral("缺项.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(path, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目")}, rows)));
    ImportThroughWindow(program.Window(), program.Dialogs, path);
    ChooseColumn(program.Window(), SalutationNameField, 1);
    ChooseColumn(program.Window(), Body4Field, 2);
    program.Messages.Shown.clear();

    // Each problem line names the record by its salutation column. The wide name is reported as
    // reduced to size 16.
    const QString expected = QStringLiteral(
        "打印前检查：2 张证书可能有问题。\n"
        "第 2 条“李二”：主体4为空\n"
        "第 3 条“阿卜杜拉·穆罕默德·阿里·侯赛因·易卜拉欣·哈桑”：抬头超出证书右边，将缩小为 16 号字\n\n"
        "仍要打印吗？（按“确定”打印，按“取消”回去修改。）");
    for (const bool goOn : {false, true}) {
        program.Messages.Shown.clear();
        program.Messages.Answers = {goOn};
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        Click(window, u"按钮_开始打印");
        ASSERT_FALSE(program.Messages.Shown.isEmpty());
        EXPECT_EQ(program.Messages.Shown.front(), expected) << program.Messages.Shown.front().toStdString();
        // Answering no prints nothing. Answering yes still prints all three records, the two
        // flagged ones included.
        EXPECT_EQ(Count("StartBatchJob"), goOn ? 1 : 0);
        EXPECT_EQ(Count("PagePainter"), goOn ? 3 : 0);
    }
}

TEST_F(BatchWindow, PreviewShowsALongNameSetSmallerWhenChosen) {
    const QString longName = QStringLiteral("阿卜杜拉买买提艾力江吐尔逊古丽努尔热依汗");
    const QString path = dir.filePath(QStringLiteral("长名.xlsx"));
    ASSERT_TRUE(WriteTestXlsx(
        path, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目")},
                      {{QStringLiteral("王一"), QStringLiteral("项目1")}, {longName, QStringLiteral("项目2")}})));
    ImportThroughWindow(program.Window(), program.Dialogs, path);
    ChooseColumn(program.Window(), SalutationNameField, 1);
    // One run with 选择框_文字超出时自动缩小 left on, its default, and one with it clicked off.
    for (const bool shrink : {true, false}) {
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        auto* box = In<QCheckBox>(window, u"选择框_文字超出时自动缩小");
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isChecked());
        if (!shrink) Click(window, u"选择框_文字超出时自动缩小");
        EXPECT_EQ(box->isChecked(), shrink);
        std::vector<QString> captions;
        // The preview is modal, so its captions are read inside it: first page, a step to the
        // second, then close.
        WhenModalOpens([&](QWidget* modal) {
            const QLabel* caption = In<QLabel>(*modal, u"标签_预览页");
            captions.push_back(caption->text());
            Click(*modal, u"按钮_下一张");
            captions.push_back(caption->text());
            Click(*modal, u"按钮_关闭");
        });
        Click(window, u"按钮_预览");
        EXPECT_EQ(captions,
                  (std::vector<QString>{
                      QStringLiteral("第 1 / 2 张：第 1 条 王一"),
                      shrink ? QStringLiteral("第 2 / 2 张：第 2 条 %1（文字超出，缩小为 16 号字）").arg(longName)
                             : QStringLiteral("第 2 / 2 张：第 2 条 %1").arg(longName)}));
    }
    // The main window's certificate keeps its size.
    EXPECT_EQ(program.Document().Settings.TypeSize, 18);
}

TEST_F(BatchWindow, PreviewStepsThroughTheChosenRecords) {
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    // 5,1-2 prints in the order written: record 5 first, then 1 and 2, so the preview has three
    // pages.
    List(window, QStringLiteral("5,1-2"));
    std::vector<QString> captions;
    int pages = 0;
    WhenModalOpens([&](QWidget* modal) {
        auto* preview = qobject_cast<BatchPreviewWindow*>(modal);
        EXPECT_NE(preview, nullptr);
        // close() returns bool, which gives the lambda one return type on both paths.
        if (!preview) return modal->close();
        pages = preview->Pages()->pageCount();
        const QLabel* caption = In<QLabel>(*preview, u"标签_预览页");
        captions.push_back(caption->text());
        Click(*preview, u"按钮_下一张");
        captions.push_back(caption->text());
        Click(*preview, u"按钮_下一张");
        captions.push_back(caption->text());
        // On the last of the three pages, 按钮_下一张 is disabled; 按钮_上一张 then goes back to page 2.
        EXPECT_FALSE(In<QPushButton>(*preview, u"按钮_下一张")->isEnabled());
        Click(*preview, u"按钮_上一张");
        captions.push_back(caption->text());
        Click(*preview, u"按钮_关闭");
        return true;
    });
    Click(window, u"按钮_预览");
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(captions, (std::vector<QString>{
                            QStringLiteral("第 1 / 3 张：第 5 条 孙五"), QStringLiteral("第 2 / 3 张：第 1 条 王一"),
                            QStringLiteral("第 3 / 3 张：第 2 条 李二"), QStringLiteral("第 2 / 3 张：第 1 条 王一")}));
    // Previewing makes no printer call.
    EXPECT_TRUE(program.Printer.Calls.empty());
}

TEST_F(BatchWindow, EscapeWhilePrintingStopsAfterTheCertificateAndCloses) {
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    QObject::connect(&window, &BatchPrintWindow::CertificatePrinted, [&](int done, int) {
        // Escape is pressed during the first signal: that certificate finishes, the job ends, and
        // the window closes.
        if (done == 1) QTest::keyClick(&window, Qt::Key_Escape);
    });
    Click(window, u"按钮_开始打印");
    EXPECT_EQ(Count("EndPrintJob"), 1);
    EXPECT_EQ(PrintedSalutations(), QStringList{QStringLiteral("王一同学：")});
    EXPECT_FALSE(window.isVisible());
}

TEST_F(BatchWindow, SizesThatCannotMakeAPageAreRefusedBeforeAnything) {
    // A width of 10 in the main window makes the certificate size invalid for the batch window.
    program.Box(u"编辑框_证书宽")->setText(QStringLiteral("10"));
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    // Both printing and preview refuse the size with the same message, and neither makes a printer
    // call.
    for (const char16_t* button : {u"按钮_开始打印", u"按钮_预览"}) {
        program.Messages.Shown.clear();
        Click(window, button);
        EXPECT_EQ(program.Messages.Shown,
                  QStringList{QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。")});
    }
    EXPECT_TRUE(program.Printer.Calls.empty());
}
