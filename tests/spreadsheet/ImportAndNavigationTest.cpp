/*
 * Drives the spreadsheet import window and record stepping in the main window, as a user would
 * through its controls. Each test writes a workbook into a temporary directory and imports it with
 * Import, which chooses 单选框_外部, queues the file dialog's answer and fills the modal import window.
 * Fields are bound to columns with Pick, then stepped with 按钮_上一条 and 按钮_下一条. The checks read the
 * session's record state (column names, row count, each field's values and CurrentRecord) and the
 * messages shown. A workbook must be imported before Pick, since the source boxes are only enabled
 * after an import.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support-session/XlsxWriter.h"
#include "tests/support/TestProgram.h"
#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"

namespace {
// Header in row 1 and four records in rows 2 to 5 (used range A1:C5).
TestSheet FourRecords() {
    TestSheet sheet;
    // Cell keys are a lowercase column letter followed by the row number.
    sheet.Cells = {{QStringLiteral("a1"), QStringLiteral("姓名")},  {QStringLiteral("b1"), QStringLiteral("学校")},
                   {QStringLiteral("c1"), QStringLiteral("名次")},  {QStringLiteral("a2"), QStringLiteral("王一")},
                   {QStringLiteral("b2"), QStringLiteral("一中")},  {QStringLiteral("c2"), QStringLiteral("第1名")},
                   {QStringLiteral("a3"), QStringLiteral("李二")},  {QStringLiteral("b3"), QStringLiteral("二中")},
                   {QStringLiteral("c3"), QStringLiteral("第2名")}, {QStringLiteral("a4"), QStringLiteral("赵三")},
                   {QStringLiteral("b4"), QStringLiteral("三中")},  {QStringLiteral("c4"), QStringLiteral("第3名")},
                   {QStringLiteral("a5"), QStringLiteral("钱四")},  {QStringLiteral("b5"), QStringLiteral("四中")},
                   {QStringLiteral("c5"), QStringLiteral("第4名")}};
    return sheet;
}

class Spreadsheet : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestProgram program;

    // Uses EXPECT, since ASSERT cannot be used in a function that returns a value; the path is
    // returned even if the write failed.
    QString Write(const TestSheet& sheet, const QString& name = QStringLiteral("名单.xlsx")) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteTestXlsx(path, sheet));
        return path;
    }

    // Chooses 外部数据, opens the import window and fills it as a user would.
    void Import(const QString& path, const QString& headerRow) {
        QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_外部")), Qt::LeftButton);
        program.Dialogs.Next.push_back(path);
        // Registered before the import click, so it runs once the modal window is open; it chooses
        // the queued file, types headerRow and confirms.
        WhenModalOpens([headerRow](QWidget* window) {
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_选择")), Qt::LeftButton);
            window->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"))->setText(headerRow);
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_确定")), Qt::LeftButton);
        });
        program.Click(u"按钮_导入EXCLE");
    }

    // Drops the list down (which fills it) and picks item `index`.
    void Pick(const char16_t* sourceBox, int index) {
        auto* box = FindControl<QComboBox>(program.Window(), QString::fromUtf16(sourceBox));
        box->showPopup();
        box->hidePopup();
        // A fatal failure here returns only from Pick, not from the test.
        ASSERT_LT(index, box->count());
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    QString Text(const char16_t* box) { return program.Box(box)->text(); }
};
}  // namespace

TEST_F(Spreadsheet, ImportReadsTheHeaderRowAndEnablesTheSourceBoxes) {
    EXPECT_FALSE(program.Button(u"按钮_导入EXCLE")->isEnabled());
    Import(Write(FourRecords()), QStringLiteral("1"));
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("EXCEL导入完成")});
    const DataTable& data = program.Session_().Records().State().Data;
    EXPECT_EQ(data.ColumnNames, (QStringList{QStringLiteral("姓名"), QStringLiteral("学校"), QStringLiteral("名次")}));
    // RowCount includes the header row: 1 header + 4 records = 5.
    EXPECT_EQ(data.RowCount, 5);
    EXPECT_EQ(data.ColumnCount, 3);
    for (const char16_t* name :
         {u"组合框_抬头数据源", u"组合框_落款数据源", u"组合框_主体1数据源", u"组合框_主体2数据源",
          u"组合框_主体3数据源", u"组合框_主体4数据源", u"组合框_主体5数据源"})
        EXPECT_TRUE(FindControl<QWidget>(program.Window(), QString::fromUtf16(name))->isEnabled());
    // 按钮_下一条 stays disabled until a field is bound to a column.
    EXPECT_FALSE(program.Button(u"按钮_下一条")->isEnabled());
    EXPECT_EQ(program.Dialogs.Filters.value(0),
              QStringLiteral("表格文件(*.xlsx;*.xlsm;*.xls;*.ods;*.csv;*.txt)|*.xlsx;*.xlsm;*.xls;*.ods;*.csv;*.txt"));

    // A second import replaces the names; an empty header cell keeps its position.
    TestSheet other;
    // b1 is left empty, so the second column gets an empty name and 丙 stays third.
    other.Cells = {{QStringLiteral("a1"), QStringLiteral("甲")},
                   {QStringLiteral("c1"), QStringLiteral("丙")},
                   {QStringLiteral("a2"), QStringLiteral("x")}};
    Import(Write(other, QStringLiteral("其他.xlsx")), QStringLiteral("1"));
    EXPECT_EQ(program.Session_().Records().State().Data.ColumnNames,
              (QStringList{QStringLiteral("甲"), QString(), QStringLiteral("丙")}));
}

TEST_F(Spreadsheet, TheImportWindowChecksItsBoxes) {
    QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_外部")), Qt::LeftButton);
    const QString path = Write(FourRecords());
    program.Dialogs.Next.push_back(path);
    WhenModalOpens([&](QWidget* window) {
        auto* confirm = window->findChild<QPushButton*>(QStringLiteral("按钮_确定"));
        auto* row = window->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"));
        QTest::mouseClick(confirm, Qt::LeftButton);  // both empty: the path is checked first
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_选择")), Qt::LeftButton);
        // "0" is typed as the header row before confirming.
        QTest::keyClicks(row, QStringLiteral("0"));
        QTest::mouseClick(confirm, Qt::LeftButton);  // "0" is emptied when the box is left
        EXPECT_TRUE(row->text().isEmpty());
        QTest::keyClicks(row, QStringLiteral("x-1a"));  // only digits and "-" can be typed
        EXPECT_EQ(row->text(), QStringLiteral("-1"));
        row->clear();
        // Eleven digits overflow int. On editingFinished the box holds 2147483647, the largest
        // int.
        QTest::keyClicks(row, QStringLiteral("99999999999"));
        emit row->editingFinished();
        EXPECT_EQ(row->text(), QStringLiteral("2147483647"));
        window->close();  // the close box stores nothing
    });
    program.Click(u"按钮_导入EXCLE");
    // Exactly two refusals, in order: no file chosen, then no header row after "0" was emptied. No
    // workbook is recorded.
    EXPECT_EQ(program.Messages.Shown, (QStringList{QStringLiteral("请选择需要导入的EXCEL表格！"),
                                                   QStringLiteral("请填写EXCEL表格列号所在行号！")}));
    EXPECT_TRUE(program.Session_().Records().State().Data.WorkbookPath.isEmpty());
}

TEST_F(Spreadsheet, AWorkbookThatCannotBeOpenedIsReported) {
    // Writes bytes that are not a workbook. The single message must name the file and must not be
    // the success text, and no column names may be read.
    const QString path = dir.filePath(QStringLiteral("坏的.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a workbook at all");
    file.close();
    Import(path, QStringLiteral("1"));
    ASSERT_EQ(program.Messages.Shown.size(), 1);
    EXPECT_TRUE(program.Messages.Shown[0].contains(QStringLiteral("坏的.xlsx")));
    EXPECT_NE(program.Messages.Shown[0], QStringLiteral("EXCEL导入完成"));
    EXPECT_TRUE(program.Session_().Records().State().Data.ColumnNames.isEmpty());
    // The failed import still leaves the source box enabled.
    EXPECT_TRUE(FindControl<QWidget>(program.Window(), QStringLiteral("组合框_抬头数据源"))->isEnabled());
}

TEST_F(Spreadsheet, BindingAndSteppingThroughTheRecords) {
    Import(Write(FourRecords()), QStringLiteral("1"));
    program.Messages.Shown.clear();

    // The click has no effect before a binding, so no message is shown.
    program.Click(u"按钮_上一条");  // disabled before a binding: nothing happens
    EXPECT_TRUE(program.Messages.Shown.isEmpty());

    Pick(u"组合框_抬头数据源", 0);
    EXPECT_EQ(Text(u"编辑框_抬头1"), QStringLiteral("王一"));
    // Binding fills the field's Values with the four records; the header row is not among them.
    ASSERT_EQ(program.Session_().Records().State().Fields[SalutationNameField].Values.size(), 4);
    EXPECT_TRUE(program.Button(u"按钮_下一条")->isEnabled());
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 0);

    program.Click(u"按钮_上一条");
    // At record 0, stepping back only shows the first-record message.
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("已到第一条数据！")});
    program.Click(u"按钮_下一条");  // 0 -> 1 shows record 1 again
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 1);
    EXPECT_EQ(Text(u"编辑框_抬头1"), QStringLiteral("王一"));

    // Binding a second field shows its record 1; the first keeps its current record.
    program.Click(u"按钮_下一条");
    // Item 2 is the third column. Body piece 4 shows record 1's value while the salutation keeps
    // record 2.
    Pick(u"组合框_主体4数据源", 2);
    EXPECT_EQ(Text(u"编辑框_主体4"), QStringLiteral("第1名"));  // odd length: padded
    EXPECT_EQ(Text(u"编辑框_抬头1"), QStringLiteral("李二"));

    program.Click(u"按钮_下一条");
    program.Click(u"按钮_下一条");
    // Two more steps from 2 reach CurrentRecord 4, the last of the four, and both bound fields
    // show it.
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 4);
    EXPECT_EQ(Text(u"编辑框_抬头1"), QStringLiteral("钱四"));
    EXPECT_EQ(Text(u"编辑框_主体4"), QStringLiteral("第4名"));
    program.Messages.Shown.clear();
    program.Click(u"按钮_下一条");
    program.Click(u"按钮_下一条");
    // Stepping past the last record shows the message each time and does not move, so one step
    // back lands on 3.
    EXPECT_EQ(program.Messages.Shown,
              (QStringList{QStringLiteral("已到最后一条数据！"), QStringLiteral("已到最后一条数据！")}));
    program.Click(u"按钮_上一条");
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 3);
    EXPECT_EQ(Text(u"编辑框_抬头1"), QStringLiteral("赵三"));
}

TEST_F(Spreadsheet, KeepingTheSignature) {
    Import(Write(FourRecords()), QStringLiteral("1"));
    auto* keep = FindControl<QCheckBox>(program.Window(), QStringLiteral("选择框_落款不变控制"));
    // 选择框_落款不变控制 starts checked. Picking the column writes record 1's 一中 once, and stepping leaves
    // it unchanged.
    ASSERT_TRUE(keep->isChecked());
    Pick(u"组合框_落款数据源", 1);  // choosing the column still writes record 1
    EXPECT_EQ(Text(u"编辑框_署名"), QStringLiteral("一中"));
    program.Click(u"按钮_下一条");
    program.Click(u"按钮_下一条");
    EXPECT_EQ(Text(u"编辑框_署名"), QStringLiteral("一中"));

    // A right-button release toggles the box like a left click.
    QTest::mouseClick(keep, Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_FALSE(keep->isChecked());
    program.Click(u"按钮_下一条");
    // With the box off, the next step goes from CurrentRecord 2 to 3 and writes record 3's 三中.
    EXPECT_EQ(Text(u"编辑框_署名"), QStringLiteral("三中"));
}

TEST_F(Spreadsheet, NoDataSourceUnbindsAndReleasesTheWorkbook) {
    Import(Write(FourRecords()), QStringLiteral("1"));
    Pick(u"组合框_抬头数据源", 0);
    // 单选框_本地 clears IsBound on every field but keeps its column number. It drops the sheet,
    // disables the import and stepping controls, and leaves the last shown text in place.
    QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_本地")), Qt::LeftButton);
    for (const FieldDataSource& field : program.Session_().Records().State().Fields) EXPECT_EQ(field.IsBound, 0);
    EXPECT_EQ(program.Session_().Records().State().Fields[SalutationNameField].ColumnNumber, 1);
    EXPECT_EQ(program.Session_().Records().State().Sheet, nullptr);
    for (const char16_t* name : {u"按钮_导入EXCLE", u"按钮_上一条", u"按钮_下一条", u"组合框_抬头数据源"})
        EXPECT_FALSE(FindControl<QWidget>(program.Window(), QString::fromUtf16(name))->isEnabled());
    EXPECT_EQ(Text(u"编辑框_抬头1"), QStringLiteral("王一"));

    // Back to external data: the boxes wait for another import, which re-reads earlier columns too.
    QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_外部")), Qt::LeftButton);
    EXPECT_FALSE(FindControl<QWidget>(program.Window(), QStringLiteral("组合框_抬头数据源"))->isEnabled());
    Import(Write(FourRecords()), QStringLiteral("1"));
    Pick(u"组合框_主体1数据源", 1);
    // Picking a second field after the new import also fills the salutation's Values again, with
    // four entries.
    EXPECT_EQ(program.Session_().Records().State().Fields[SalutationNameField].Values.size(), 4);
}

TEST_F(Spreadsheet, RecordsEndAtTheLastRowWithAValue) {
    // A title above the header and formatted empty rows below the table.
    TestSheet sheet;
    sheet.Cells = {{QStringLiteral("a1"), QStringLiteral("2026年获奖名单")},
                   {QStringLiteral("a2"), QStringLiteral("姓名")},
                   {QStringLiteral("a3"), QStringLiteral("王一")},
                   {QStringLiteral("a4"), QStringLiteral("李二")},
                   {QStringLiteral("a5"), QString()},
                   {QStringLiteral("a6"), QString()}};
    // Header row 2 sits under a title row. RowCount 6 includes the two empty rows, but Values stop
    // at the last filled cell, giving two records.
    Import(Write(sheet), QStringLiteral("2"));
    EXPECT_EQ(program.Session_().Records().State().Data.RowCount, 6);
    Pick(u"组合框_抬头数据源", 0);
    EXPECT_EQ(program.Session_().Records().State().Fields[SalutationNameField].Values,
              (QStringList{QStringLiteral("王一"), QStringLiteral("李二")}));
    program.Click(u"按钮_下一条");
    program.Click(u"按钮_下一条");
    program.Messages.Shown.clear();
    program.Click(u"按钮_下一条");
    // From 0, two steps reach record 2, the last, so the third step only shows the end message.
    EXPECT_EQ(program.Messages.Shown, QStringList{QStringLiteral("已到最后一条数据！")});
}

TEST_F(Spreadsheet, ALargerRosterUnderTheSameHeadingIsSteppedToItsEnd) {
    TestSheet small;
    small.Cells = {{QStringLiteral("a1"), QStringLiteral("姓名")}, {QStringLiteral("a2"), QStringLiteral("甲")}};
    Import(Write(small, QStringLiteral("小.xlsx")), QStringLiteral("1"));
    Pick(u"组合框_抬头数据源", 0);
    // The salutation was bound to the one-record sheet. Re-importing four records under the same
    // 姓名 header lets stepping show each new record and end at CurrentRecord 4.
    Import(Write(FourRecords()), QStringLiteral("1"));
    QStringList shown;
    for (int step = 0; step < 4; ++step) {
        program.Click(u"按钮_下一条");
        shown << Text(u"编辑框_抬头1");
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("王一"), QStringLiteral("李二"), QStringLiteral("赵三"),
                                  QStringLiteral("钱四")}));
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 4);
}
