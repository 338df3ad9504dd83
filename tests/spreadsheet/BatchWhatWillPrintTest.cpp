// What a batch will print, said before it prints: a run with no bound column, rows whose bound
// cells are all empty (skipped by default), the count of the chosen certificates, the record on
// screen, and a PDF run said as an export.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"

namespace {
// Each test imports a thirty-row roster and builds a BatchPrintWindow on the main window's session
// and services. Any question shown before printing is answered from Messages.Answers.
class BatchWhatWillPrint : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestProgram program;

    // Thirty pupils; the rows listed in `blank` have a number only, no name and no event.
    void ImportClass(const std::vector<int>& blank = {}) {
        std::vector<QStringList> rows;
        for (int i = 1; i <= 30; ++i) {
            // Row i is blank when i is listed; for example, {2, 4, 30} leaves rows 2, 4 and 30
            // with only their number in column 1.
            const bool empty = std::find(blank.begin(), blank.end(), i) != blank.end();
            rows.push_back({QString::number(i), empty ? QString() : QStringLiteral("学生%1").arg(i),
                            empty ? QString() : QStringLiteral("跳绳")});
        }
        const QString path = dir.filePath(QStringLiteral("三年二班.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(
            path, SheetOf({QStringLiteral("学号"), QStringLiteral("姓名"), QStringLiteral("项目")}, rows)));
        // The import goes through the main window's own controls. Its message is then cleared, so
        // each test sees only what the batch window says.
        ImportThroughWindow(program.Window(), program.Dialogs, path);
        program.Messages.Shown.clear();
    }
    static void Click(const QWidget& window, const char16_t* name) {
        auto* button = FindControl<QAbstractButton>(window, QString::fromUtf16(name));
        ASSERT_NE(button, nullptr) << QString::fromUtf16(name).toStdString();
        // Clicks at x = 6, near the left edge, so a radio button or check box is hit on its
        // indicator rather than in the empty part of its row.
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
    QStringList PrintedSalutations() const {
        QStringList salutations;
        // Takes the first text drawn on each page; through value(0), a page with no text gives an
        // empty string.
        for (const QStringList& page : program.Printer.PageTexts()) salutations << page.value(0);
        return salutations;
    }
};
}  // namespace

TEST_F(BatchWhatWillPrint, NoBoundColumnIsSaidBeforeThirtyIdenticalCertificates) {
    ImportClass();
    // Two passes: answering no must print nothing, answering yes prints all thirty rows with the
    // same content.
    for (const bool goOn : {false, true}) {
        program.Messages.Shown.clear();
        program.Messages.Answers = {goOn};
        // Each pass builds its own window, so it starts again from the first click.
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        Click(window, u"按钮_开始打印");
        ASSERT_FALSE(program.Messages.Shown.isEmpty());
        EXPECT_EQ(program.Messages.Shown.front(), QStringLiteral("打印前检查：没有绑定数据列：每张证书内容相同\n\n"
                                                                 "仍要打印吗？（按“确定”打印，按“取消”回去修改。）"));
        EXPECT_EQ(program.Printer.PageTexts().size(), goOn ? 30u : 0u);
    }
}

TEST_F(BatchWhatWillPrint, RowsWithAllBoundCellsEmptyAreSkippedAndListed) {
    // Rows 2, 4 and 30 are blank. With the list 1-5, rows 2 and 4 fall inside and are skipped,
    // leaving rows 1, 3 and 5, hence 3 certificates.
    ImportClass({2, 4, 30});
    // Binds the salutation to column 2 and body piece 4 to column 3. In a blank row both bound
    // cells are then empty, which is what marks the row as skipped.
    ChooseColumn(program.Window(), SalutationNameField, 2);
    ChooseColumn(program.Window(), Body4Field, 3);
    program.Messages.Shown.clear();

    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    auto* skip = FindControl<QCheckBox>(window, QStringLiteral("选择框_跳过空行"));
    ASSERT_NE(skip, nullptr);
    EXPECT_TRUE(skip->isChecked()) << "on by default";
    Click(window, u"单选框_指定条号");
    FindControl<QLineEdit>(window, QStringLiteral("编辑框_条号"))->setText(QStringLiteral("1-5"));
    const QString summary = FindControl<QLabel>(window, QStringLiteral("标签_记录摘要"))->text();
    EXPECT_TRUE(summary.startsWith(QStringLiteral("共 3 张证书。"))) << summary.toStdString();
    EXPECT_TRUE(summary.endsWith(QStringLiteral("跳过 2 条空行（第 2,4 条）。"))) << summary.toStdString();
    // The progress bar counts only the certificates that will print: 3, not the 5 listed.
    EXPECT_EQ(FindControl<QProgressBar>(window, QStringLiteral("进度条_打印"))->text(), QStringLiteral("0 / 3 张"));

    program.Messages.Answers = {true};
    Click(window, u"按钮_开始打印");
    ASSERT_FALSE(program.Messages.Shown.isEmpty());
    EXPECT_EQ(program.Messages.Shown.front(),
              QStringLiteral("打印前检查：跳过 2 条绑定的单元格全为空的行：第 2,4 条\n\n"
                             "仍要打印吗？（按“确定”打印，按“取消”回去修改。）"));
    EXPECT_EQ(PrintedSalutations(), (QStringList{QStringLiteral("学生1同学："), QStringLiteral("学生3同学："),
                                                 QStringLiteral("学生5同学：")}));

    // Switched off, every chosen row prints, the empty ones with the fixed wording only.
    program.Printer.Calls.clear();
    program.Messages.Shown.clear();
    // Unchecking changes the count at once, to all five listed rows.
    skip->setChecked(false);
    EXPECT_EQ(FindControl<QProgressBar>(window, QStringLiteral("进度条_打印"))->text(), QStringLiteral("0 / 5 张"));
    program.Messages.Answers = {true};
    Click(window, u"按钮_开始打印");
    // With skipping off, the blank rows 2 and 4 still give a page, so five pages in all.
    EXPECT_EQ(PrintedSalutations().size(), 5);
}

TEST_F(BatchWhatWillPrint, CountsTheChosenCertificatesAndNamesTheRecordOnScreen) {
    ImportClass();
    ChooseColumn(program.Window(), SalutationNameField, 2);
    // Record 3 becomes the one 单选框_当前一条 names in its caption and the only one it prints.
    program.Session_().GoToRecord(3);
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    EXPECT_EQ(FindControl<QRadioButton>(window, QStringLiteral("单选框_当前一条"))->text(),
              QStringLiteral("当前一条（第 3 条）"));
    auto* bar = FindControl<QProgressBar>(window, QStringLiteral("进度条_打印"));
    EXPECT_EQ(bar->text(), QStringLiteral("0 / 30 张"));
    Click(window, u"单选框_指定条号");
    // 1-5,8,12-14 selects 5 + 1 + 3 = 9 records.
    FindControl<QLineEdit>(window, QStringLiteral("编辑框_条号"))->setText(QStringLiteral("1-5,8,12-14"));
    EXPECT_EQ(bar->text(), QStringLiteral("0 / 9 张"));
    Click(window, u"单选框_当前一条");
    EXPECT_EQ(bar->text(), QStringLiteral("0 / 1 张"));
    Click(window, u"按钮_开始打印");
    EXPECT_EQ(PrintedSalutations(), QStringList{QStringLiteral("学生3同学：")});
}

TEST_F(BatchWhatWillPrint, APdfRunIsAnExport) {
    ImportClass();
    ChooseColumn(program.Window(), SalutationNameField, 2);
    const QString pdf = dir.filePath(QStringLiteral("证书.pdf"));
    BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
    window.show();
    Click(window, u"单选框_指定条号");
    FindControl<QLineEdit>(window, QStringLiteral("编辑框_条号"))->setText(QStringLiteral("1-2"));
    Click(window, u"单选框_合并PDF");
    FindControl<QLineEdit>(window, QStringLiteral("编辑框_PDF文件"))->setText(pdf);
    QStringList progress;
    // CertificatePrinted fires once per certificate, so the label is read while each one is being
    // exported.
    QObject::connect(&window, &BatchPrintWindow::CertificatePrinted,
                     [&] { progress << FindControl<QLabel>(window, QStringLiteral("标签_进度"))->text(); });
    Click(window, u"按钮_开始打印");
    EXPECT_EQ(progress, (QStringList{QStringLiteral("正在导出第 1 / 2 张：第 1 条 学生1"),
                                     QStringLiteral("正在导出第 2 / 2 张：第 2 条 学生2")}));
    EXPECT_EQ(FindControl<QLabel>(window, QStringLiteral("标签_进度"))->text(),
              QStringLiteral("已完成：导出了 2 张。"));
    // The run ends with one message naming the record range 1-2 and the PDF path, and no other
    // message.
    EXPECT_EQ(program.Messages.Shown,
              QStringList{QStringLiteral("批量导出完成：2 张证书（第 1-2 条）已保存在“%1”。").arg(pdf)});
}
