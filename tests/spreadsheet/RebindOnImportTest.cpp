// A new import moves bound fields to the columns of the same headings, so that nothing of the
// earlier roster is shown, stepped through or printed afterwards.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "records/Rebinding.h"
#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}
}  // namespace

TEST(Rebinding, ColumnOfHeading) {
    const QStringList names{T(u" 姓名 "),       T(u"项目"),  QString(),  T(u"项目"),
                            T(u"\u3000名次\t"), T(u"姓 名"), T(u"Class")};
    // Blanks around the header cell or the heading, full-width ones too, are left out; a blank
    // inside is not, letters are compared as written, the first of two columns is taken, and a
    // blank heading names no column (not the blank header cell).
    const struct {
        const char16_t* heading;
        int column;
    } cases[] = {
        {u"姓名", 1},   {u"  姓名\u3000", 1}, {u"项目", 2}, {u"名次", 5}, {u"姓 名", 6},
        {u"姓名 x", 0}, {u"class", 0},        {u"学校", 0}, {u"", 0},     {u"  ", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColumnOfHeading(names, T(c.heading)), c.column) << "“" << T(c.heading).toStdString() << "”";
}

TEST(Rebinding, RebindByHeading) {
    struct Binding {
        BindableField Field;
        int IsBound;
        int Column;
    };
    const struct {
        const char* name;
        QStringList previous, current;
        std::vector<Binding> before, after;
        QStringList missing;
    } cases[] = {
        {"same headings elsewhere",
         {T(u"姓名"), T(u"项目"), T(u"学校")},
         {T(u"学校"), T(u" 姓名 "), T(u"项目")},
         {{SalutationNameField, 1, 1}, {SignatureField, 1, 3}, {Body3Field, 1, 2}},
         {{SalutationNameField, 1, 2}, {SignatureField, 1, 1}, {Body3Field, 1, 3}},
         {}},
        {"missing headings named in field order, each once",
         {T(u"姓名"), T(u"项目"), T(u"名次")},
         {T(u"姓名")},
         {{SalutationNameField, 1, 3}, {Body1Field, 1, 1}, {Body3Field, 1, 2}, {Body5Field, 1, 3}},
         {{SalutationNameField, 0, 0}, {Body1Field, 1, 1}, {Body3Field, 0, 0}, {Body5Field, 0, 0}},
         {T(u"名次"), T(u"项目")}},
        {"a blank heading",
         {T(u"姓名"), QString(), T(u"学校")},
         {T(u"姓名"), QString(), T(u"学校")},
         {{Body2Field, 1, 2}, {Body4Field, 1, 3}},
         {{Body2Field, 0, 0}, {Body4Field, 1, 3}},
         {T(u"（原第 2 列，无列名）")}},
        {"fields not bound stay as they are",
         {T(u"姓名"), T(u"项目")},
         {T(u"项目")},
         {{SalutationNameField, 0, 1}, {Body3Field, 0, 2}},
         {{SalutationNameField, 0, 1}, {Body3Field, 0, 2}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<FieldDataSource, BindableFieldCount> fields{};
        for (const Binding& b : c.before) fields[b.Field] = {b.IsBound, b.Column, {}};
        std::array<FieldDataSource, BindableFieldCount> expected{};
        for (const Binding& b : c.after) expected[b.Field] = {b.IsBound, b.Column, {}};
        EXPECT_EQ(RebindByHeading(fields, c.previous, c.current), c.missing);
        for (int field = 0; field < BindableFieldCount; ++field) {
            EXPECT_EQ(fields[field].IsBound, expected[field].IsBound) << "field " << field;
            EXPECT_EQ(fields[field].ColumnNumber, expected[field].ColumnNumber) << "field " << field;
        }
    }
}

namespace {
const QStringList RosterA{T(u"张晓明"), T(u"李华"), T(u"王芳"), T(u"赵磊")};
const QStringList RosterB{T(u"陈静"), T(u"刘洋"), T(u"周杰")};

// Pupils with their event, placing and school: 姓名 项目 名次 学校 in that order, or the columns
// of `columns` (same headings, any order, any blanks) when given.
TestSheet Roster(const QStringList& pupils, const QString& tag, QStringList columns = {}) {
    const QStringList plain{T(u"姓名"), T(u"项目"), T(u"名次"), T(u"学校")};
    if (columns.isEmpty()) columns = plain;
    std::vector<QStringList> rows;
    for (qsizetype i = 0; i < pupils.size(); ++i) {
        const QStringList values{pupils[i], tag + T(u"项目%1").arg(i + 1), tag + T(u"第%1名").arg(i + 1),
                                 tag + T(u"学校%1").arg(i + 1)};
        QStringList row;
        for (const QString& column : columns) row << values.value(plain.indexOf(column.trimmed()));
        rows.push_back(row);
    }
    return SheetOf(columns, rows);
}

class Rebind : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestProgram program;
    QString pathA;

    // Roster A imported, 抬头 bound to 姓名, 主体3 to 项目, 落款 to 学校 (kept), and stepped to
    // record 2.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        pathA = Write(Roster(RosterA, T(u"甲")), T(u"甲班.xlsx"));
        ImportThroughWindow(program.Window(), program.Dialogs, pathA);
        ChooseColumn(program.Window(), SalutationNameField, 1);
        ChooseColumn(program.Window(), Body3Field, 2);
        ChooseColumn(program.Window(), SignatureField, 4);
        program.Click(u"按钮_下一条");
        program.Click(u"按钮_下一条");
        ASSERT_EQ(Text(u"编辑框_抬头1"), RosterA[1]);
        program.Messages.Shown.clear();
    }

    QString Write(const TestSheet& sheet, const QString& name) {
        const QString path = dir.filePath(name);
        EXPECT_TRUE(WriteTestXlsx(path, sheet));
        return path;
    }
    QString Text(const char16_t* box) { return program.Box(box)->text(); }

    // 抬头 of the record shown, then of each record 下一条 steps to, until it says there is no more.
    QStringList SteppedNames() {
        QStringList names{Text(u"编辑框_抬头1")};
        program.Messages.Shown.clear();
        for (int step = 0; step < 10 && program.Messages.Shown.isEmpty(); ++step) {
            program.Click(u"按钮_下一条");
            if (program.Messages.Shown.isEmpty()) names << Text(u"编辑框_抬头1");
        }
        EXPECT_EQ(program.Messages.Shown, QStringList{T(u"已到最后一条数据！")});
        program.Messages.Shown.clear();
        return names;
    }

    // The summary of the batch window opened from its menu item, as the window shows it first.
    QString BatchSummary() {
        QString summary;
        WhenModalOpens([&summary](QWidget* window) {
            if (auto* label = window->findChild<QLabel*>(T(u"标签_记录摘要"))) summary = label->text();
            window->close();
        });
        FindControl<QAction>(program.Window(), T(u"菜单项_批量打印"))->trigger();
        return summary;
    }

    // A text as BatchPdfText gives it.
    static QString Printed(const QString& text) { return text.normalized(QString::NormalizationForm_KC); }

    // Prints every record to one PDF from the batch window and gives the file's text, blanks removed.
    QString BatchPdfText() {
        const QString pdf = dir.filePath(T(u"证书.pdf"));
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        for (const char16_t* name : {u"单选框_全部", u"单选框_合并PDF"}) {
            auto* radio = FindControl<QRadioButton>(window, T(name));
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(6, radio->height() / 2));
        }
        FindControl<QLineEdit>(window, T(u"编辑框_PDF文件"))->setText(pdf);
        program.Messages.Answers = {true};
        QTest::mouseClick(FindControl<QPushButton>(window, T(u"按钮_开始打印")), Qt::LeftButton);
        QProcess text;
        text.start(T(u"pdftotext"), {T(u"-enc"), T(u"UTF-8"), pdf, T(u"-")});
        EXPECT_TRUE(text.waitForFinished(30000));
        EXPECT_EQ(text.exitCode(), 0) << pdf.toStdString();
        // Glyphs that are also Kangxi radicals come back as the radicals; compatibility form reads
        // both as the character.
        return Printed(QString::fromUtf8(text.readAllStandardOutput()).remove(QRegularExpression(T(u"\\s"))));
    }
};
}  // namespace

TEST_F(Rebind, ASecondRosterWithTheSameHeadingsReplacesTheFirstEverywhere) {
    EXPECT_EQ(BatchSummary(), T(u"共 4 张证书。第一张：第 1 条“张晓明同学：”；最后一张：第 4 条“赵磊同学：”。"));
    const QString keptSignature = Text(u"编辑框_署名");
    ASSERT_EQ(keptSignature, T(u"甲学校1"));

    ImportThroughWindow(program.Window(), program.Dialogs, Write(Roster(RosterB, T(u"乙")), T(u"乙班.xlsx")));
    EXPECT_EQ(program.Messages.Shown, QStringList{T(u"EXCEL导入完成")});
    const RecordsState& records = program.Session_().Records().State();
    EXPECT_EQ(records.CurrentRecord, 0);
    EXPECT_EQ(records.Fields[SalutationNameField].Values, RosterB);
    EXPECT_EQ(Text(u"编辑框_抬头1"), RosterB[0]);
    EXPECT_EQ(Text(u"编辑框_主体3"), T(u"乙项目1"));
    EXPECT_EQ(Text(u"编辑框_署名"), keptSignature);  // kept: not rewritten
    EXPECT_TRUE(program.Button(u"按钮_上一条")->isEnabled());
    EXPECT_TRUE(program.Button(u"按钮_下一条")->isEnabled());

    // 0 -> 1 shows record 1 again, then on to B's last.
    EXPECT_EQ(SteppedNames(), (QStringList{RosterB[0], RosterB[0], RosterB[1], RosterB[2]}));
    EXPECT_EQ(Text(u"编辑框_主体3"), T(u"乙项目3"));
    FindControl<QCheckBox>(program.Window(), T(u"选择框_落款不变控制"))->setChecked(false);
    program.Click(u"按钮_上一条");
    EXPECT_EQ(Text(u"编辑框_署名"), T(u"乙学校2"));

    EXPECT_EQ(BatchSummary(), T(u"共 3 张证书。第一张：第 1 条“陈静同学：”；最后一张：第 3 条“周杰同学：”。"));
    const QString printed = BatchPdfText();
    for (int i = 0; i < RosterB.size(); ++i) {
        EXPECT_TRUE(printed.contains(Printed(RosterB[i] + T(u"同学：")))) << printed.toStdString();
        EXPECT_TRUE(printed.contains(T(u"乙项目%1").arg(i + 1))) << printed.toStdString();
    }
    for (const QString& name : RosterA) EXPECT_FALSE(printed.contains(Printed(name))) << name.toStdString();
    EXPECT_FALSE(printed.contains(T(u"甲"))) << printed.toStdString();
}

TEST_F(Rebind, AMissingHeadingUnbindsItsFieldAndBlanksAroundAHeadingDoNot) {
    ChooseColumn(program.Window(), Body4Field, 3);  // 名次
    const QString body3 = Text(u"编辑框_主体3");
    // No 项目; the others in another order, with blanks around them.
    const TestSheet sheetB = Roster(RosterB, T(u"乙"), {T(u" 学校"), T(u"名次\u3000"), T(u"  姓名 ")});
    ImportThroughWindow(program.Window(), program.Dialogs, Write(sheetB, T(u"乙班.xlsx")));

    EXPECT_EQ(program.Messages.Shown, (QStringList{T(u"EXCEL导入完成"), T(u"新表格中没有以下列，已取消绑定：项目")}));
    const RecordsState& records = program.Session_().Records().State();
    EXPECT_EQ(records.Fields[Body3Field].IsBound, 0);
    EXPECT_EQ(records.Fields[Body3Field].ColumnNumber, 0);
    EXPECT_TRUE(records.Fields[Body3Field].Values.isEmpty());
    EXPECT_EQ(records.Fields[SalutationNameField].ColumnNumber, 3);
    EXPECT_EQ(records.Fields[Body4Field].ColumnNumber, 2);
    EXPECT_EQ(records.Fields[SignatureField].ColumnNumber, 1);
    EXPECT_EQ(Text(u"编辑框_抬头1"), RosterB[0]);
    EXPECT_EQ(Text(u"编辑框_主体4"), T(u"乙第1名"));

    EXPECT_EQ(SteppedNames(), (QStringList{RosterB[0], RosterB[0], RosterB[1], RosterB[2]}));
    EXPECT_EQ(Text(u"编辑框_主体4"), T(u"乙第3名"));
    EXPECT_EQ(Text(u"编辑框_主体3"), body3);  // an unbound field keeps its text, as 无数据源 leaves it
    EXPECT_EQ(BatchSummary(), T(u"共 3 张证书。第一张：第 1 条“陈静同学：”；最后一张：第 3 条“周杰同学：”。"));

    // A third import with 项目 back does not bind 主体3 again.
    ImportThroughWindow(program.Window(), program.Dialogs, Write(Roster(RosterA, T(u"丙")), T(u"丙班.xlsx")));
    EXPECT_EQ(program.Session_().Records().State().Fields[Body3Field].IsBound, 0);
    EXPECT_EQ(Text(u"编辑框_抬头1"), RosterA[0]);
    EXPECT_EQ(Text(u"编辑框_主体4"), T(u"丙第1名"));
}

TEST_F(Rebind, ARosterWithoutRecordsShowsTheHeadingsAndCannotBeStepped) {
    const int undoSteps = program.Window().Model().UndoStack().count();
    ImportThroughWindow(program.Window(), program.Dialogs, Write(Roster({}, T(u"乙")), T(u"空表.xlsx")));
    EXPECT_EQ(program.Messages.Shown, QStringList{T(u"EXCEL导入完成")});
    EXPECT_EQ(Text(u"编辑框_抬头1"), T(u"姓名"));
    EXPECT_EQ(Text(u"编辑框_主体3"), T(u"项目"));
    EXPECT_EQ(Text(u"编辑框_署名"), T(u"甲学校1"));
    EXPECT_EQ(program.Window().Model().UndoStack().count(), undoSteps);  // the program's writes, no edit to undo
    EXPECT_FALSE(program.Button(u"按钮_上一条")->isEnabled());
    EXPECT_FALSE(program.Button(u"按钮_下一条")->isEnabled());
    EXPECT_TRUE(BatchSummary().startsWith(T(u"没有可打印的记录")));
}

TEST_F(Rebind, AWorkbookThatCannotBeReadLeavesTheEarlierImportWhole) {
    const DataTable before = program.Session_().Records().State().Data;
    const QString path = dir.filePath(T(u"坏的.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("this is not a workbook at all");
    file.close();
    ImportThroughWindow(program.Window(), program.Dialogs, path);

    ASSERT_EQ(program.Messages.Shown.size(), 1);
    EXPECT_TRUE(program.Messages.Shown[0].startsWith(T(u"无法导入表格文件“坏的.xlsx”：文件不是EXCEL工作簿")))
        << program.Messages.Shown[0].toStdString();
    const RecordsState& records = program.Session_().Records().State();
    EXPECT_EQ(records.Data.WorkbookPath, pathA);
    EXPECT_EQ(records.Data.HeaderRowText, before.HeaderRowText);
    EXPECT_EQ(records.Data.ColumnNames, before.ColumnNames);
    EXPECT_EQ(records.Data.RowCount, before.RowCount);
    EXPECT_EQ(records.Data.LastValueRow, before.LastValueRow);
    EXPECT_NE(records.Sheet, nullptr);
    EXPECT_EQ(records.CurrentRecord, 2);
    // Stepping goes on through A, and a field bound now reads A's column.
    EXPECT_EQ(SteppedNames(), (QStringList{RosterA[1], RosterA[2], RosterA[3]}));
    ChooseColumn(program.Window(), Body4Field, 3);
    EXPECT_EQ(Text(u"编辑框_主体4"), T(u"甲第1名"));
    EXPECT_EQ(BatchSummary(), T(u"共 4 张证书。第一张：第 1 条“张晓明同学：”；最后一张：第 4 条“赵磊同学：”。"));
}
