// The spreadsheet operations as the import and the data sources call them.

#include <gtest/gtest.h>

#include "platform/SpreadsheetServices.h"
#include "platform/workbook/CellAddress.h"
#include "platform/workbook/Workbook.h"
#include "tools/workbook-writers/XlsxWriter.h"

#include <QFile>
#include <QTemporaryDir>

using namespace WorkbookWriters;
namespace SS = SpreadsheetServices;

namespace {
// Each test gets its own fixture and so its own temporary folder; every workbook a test writes
// lives there and goes away with the fixture.
class SpreadsheetServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // Writes the bytes as they are under name in the test's folder and returns the path even if
    // the file could not be opened; that failure is only recorded, so the caller then sees the
    // open of that path fail.
    QString Write(const QString& name, const std::string& bytes) {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    // A sheet whose used range is B2:D6 with a header row 2 and an empty c4.
    QString Roster() {
        XlsxBook book;
        // Each v element indexes the five si entries in order, so b2..d2 get the header texts and
        // b3, b4 the names, while c3 keeps the number 95.5; c4 and d6 carry only a style, and d6
        // is what stretches the used range down to row 6.
        book.sheets.push_back({"名单",
                               WorksheetXml("<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c>"
                                            "<c r=\"D2\" t=\"s\"><v>2</v></c></row>"
                                            "<row r=\"3\"><c r=\"B3\" t=\"s\"><v>3</v></c><c r=\"C3\"><v>95.5</v></c></row>"
                                            "<row r=\"4\"><c r=\"B4\" t=\"s\"><v>4</v></c><c r=\"C4\" s=\"0\"/></row>"
                                            "<row r=\"6\"><c r=\"D6\" s=\"0\"/></row>"),
                               "", ""});
        book.sharedStrings = SharedStringsXml(
            "<si><t>姓名</t></si><si><t>成绩</t></si><si><t>班级</t></si><si><t>张三</t></si><si><t>李四</t></si>", 5);
        return Write(QStringLiteral("名单.xlsx"), BuildXlsx(book));
    }

    // Start .. SelectSheet as the import runs them.
    bool Open(SpreadsheetConnection& c, const QString& path) {
        // Each step runs whatever the earlier ones returned, and only OpenWorkbook's result comes
        // back, so a failed open still goes through activation and selecting sheet 1; starting an
        // application that is already running must succeed too, because tests call Open again on
        // one connection.
        EXPECT_TRUE(SS::StartApplication(c.application));
        SS::SetApplicationVisible(c.application, false);
        SS::AttachWorkbook(c.workbook, c.application);
        const bool opened = SS::OpenWorkbook(c.workbook, path);
        SS::ActivateWorkbook(c.workbook);
        SS::ActivateSheet(c.workbook);
        SS::SelectSheet(c.workbook, 1);
        return opened;
    }

    // Reads one cell through a range whose two ends are the same address; an address the range
    // setter refuses leaves the previous range in place, so the text would come from that range.
    static QString Cell(SpreadsheetConnection& c, const QString& address) {
        SS::SetCellRange(c.workbook, address, address);
        ObjectRef cell = SS::GetCellRange(c.workbook);
        return SS::ReadTextProperty(cell, QStringLiteral("value"));
    }

    QTemporaryDir dir_;
};
}  // namespace

TEST_F(SpreadsheetServicesTest, ImportReadsUsedRangeAndCells) {
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    c.sheet = SS::GetCurrentSheet(c.workbook);
    ASSERT_TRUE(c.sheet);
    EXPECT_EQ(SS::ReadTextProperty(c.sheet, QStringLiteral("Name")), QStringLiteral("名单"));
    c.usedRange = SS::ReadObjectProperty(c.sheet, QStringLiteral("UsedRange"));
    c.rows = SS::ReadObjectProperty(c.usedRange, QStringLiteral("Rows"));
    c.columns = SS::ReadObjectProperty(c.usedRange, QStringLiteral("Columns"));
    // Used range B2:D6: rows 2 through 6 count 5, columns B through D count 3, and Row and Column
    // give its top-left corner, 2 and 2.
    EXPECT_EQ(SS::ReadNumberProperty(c.rows, QStringLiteral("Count")), 5.0);
    EXPECT_EQ(SS::ReadNumberProperty(c.columns, QStringLiteral("Count")), 3.0);
    EXPECT_EQ(SS::ReadNumberProperty(c.usedRange, QStringLiteral("Row")), 2.0);
    EXPECT_EQ(SS::ReadNumberProperty(c.usedRange, QStringLiteral("Column")), 2.0);

    // Addresses come in mixed case; a1 lies outside the used range and xfd1048576 is the last cell
    // a sheet can have, yet both read as empty text, as do the styled but empty c4 and d6.
    const struct {
        const char16_t* address;
        const char16_t* text;
    } cells[] = {{u"b2", u"姓名"}, {u"c2", u"成绩"}, {u"D2", u"班级"}, {u"b3", u"张三"}, {u"c3", u"95.5"},
                 {u"B4", u"李四"}, {u"c4", u""},     {u"d6", u""},      {u"a1", u""},      {u"xfd1048576", u""}};
    for (const auto& cell : cells)
        EXPECT_EQ(Cell(c, QString::fromUtf16(cell.address)), QString::fromUtf16(cell.text))
            << QString::fromUtf16(cell.address).toStdString();
}

TEST_F(SpreadsheetServicesTest, LastRowWithValueLeavesFormattedEmptyRowsOut) {
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    const ObjectRef used = SS::ReadObjectProperty(SS::GetCurrentSheet(c.workbook), QStringLiteral("UsedRange"));
    EXPECT_EQ(SS::ReadNumberProperty(SS::ReadObjectProperty(used, QStringLiteral("Rows")), QStringLiteral("Count")), 5.0);
    EXPECT_EQ(SS::LastRowWithValue(used), 4);  // row 6 holds only a formatted empty cell
    EXPECT_EQ(SS::LastRowWithValue(nullptr), 0);

    XlsxBook empty;
    // Only a styled empty A3, so no row holds a value and the result is 0, not 3.
    empty.sheets.push_back({"空", WorksheetXml("<row r=\"3\"><c r=\"A3\" s=\"0\"/></row>"), "", ""});
    ASSERT_TRUE(Open(c, Write(QStringLiteral("空.xlsx"), BuildXlsx(empty))));
    EXPECT_EQ(SS::LastRowWithValue(SS::ReadObjectProperty(SS::GetCurrentSheet(c.workbook), QStringLiteral("UsedRange"))), 0);
}

TEST_F(SpreadsheetServicesTest, PropertyNamesIgnoreCase) {
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    const ObjectRef sheet = SS::GetCurrentSheet(c.workbook);
    const ObjectRef used = SS::ReadObjectProperty(sheet, QStringLiteral("usedrange"));
    EXPECT_EQ(SS::ReadNumberProperty(SS::ReadObjectProperty(used, QStringLiteral("ROWS")), QStringLiteral("count")), 5.0);
    EXPECT_EQ(SS::ReadNumberProperty(SS::ReadObjectProperty(used, QStringLiteral("columns")), QStringLiteral("COUNT")), 3.0);
    SS::SetCellRange(c.workbook, QStringLiteral("b3"), QStringLiteral("b3"));
    const ObjectRef cell = SS::GetCellRange(c.workbook);
    EXPECT_EQ(SS::ReadTextProperty(cell, QStringLiteral("VALUE")), QStringLiteral("张三"));
    EXPECT_EQ(SS::ReadTextProperty(cell, QStringLiteral("Value")), QStringLiteral("张三"));
}

TEST_F(SpreadsheetServicesTest, RefusedOperationsReturnNothingAndKeepState) {
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    // A default ObjectRef stands for no object: each reader returns its empty value (a false
    // object, 0.0, a null QString) instead of failing.
    const ObjectRef none;
    EXPECT_FALSE(SS::ReadObjectProperty(none, QStringLiteral("UsedRange")));
    EXPECT_EQ(SS::ReadNumberProperty(none, QStringLiteral("Count")), 0.0);
    EXPECT_EQ(SS::ReadTextProperty(none, QStringLiteral("value")), QString());
    const ObjectRef sheet = SS::GetCurrentSheet(c.workbook);
    // A sheet answers only the names it knows; Cells or Height give the same empty values as a
    // missing object.
    EXPECT_FALSE(SS::ReadObjectProperty(sheet, QStringLiteral("Cells")));
    EXPECT_EQ(SS::ReadNumberProperty(sheet, QStringLiteral("Height")), 0.0);

    EXPECT_FALSE(SS::GetCellRange(c.workbook));  // no range set yet
    SS::SetCellRange(c.workbook, QStringLiteral("b3"), QStringLiteral("b3"));
    // Each address is refused and the range stays at b3: no text, no row digits, no column
    // letters, row 0, column xfe (16385, one past xfd), an inner space, a sign, trailing text, and
    // row 1048577, one past the last row.
    for (const char16_t* bad : {u"", u"3", u"b", u"b0", u"xfe1", u"b 3", u"-b3", u"b3x", u"a1048577"}) {
        SS::SetCellRange(c.workbook, QString::fromUtf16(bad), QString::fromUtf16(bad));
        EXPECT_EQ(SS::ReadTextProperty(SS::GetCellRange(c.workbook), QStringLiteral("value")), QStringLiteral("张三"))
            << QString::fromUtf16(bad).toStdString();
    }
    // The roster has one sheet, so selecting sheet 2 is refused and the current sheet keeps its
    // name.
    SS::SelectSheet(c.workbook, 2);
    EXPECT_EQ(SS::ReadTextProperty(SS::GetCurrentSheet(c.workbook), QStringLiteral("Name")), QStringLiteral("名单"));
}

TEST_F(SpreadsheetServicesTest, FailedOpenReportsWhyAndKeepsThePreviousWorkbook) {
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    // Three failures, each with the reason text OpenWorkbook must leave in lastError: text bytes
    // under a workbook name, a workbook cut to its first 30 bytes, and a path with no file.
    const struct {
        QString path;
        const char16_t* reason;
    } failures[] = {
        {Write(QStringLiteral("文本.xls"), "姓名,成绩\n"), u"文件不是EXCEL工作簿"},
        {Write(QStringLiteral("坏的.xlsx"), BuildXlsx({}).substr(0, 30)), u"文件已损坏"},
        {dir_.filePath(QStringLiteral("不存在.xlsx")), u"无法读取文件"},
    };
    for (const auto& f : failures) {
        EXPECT_FALSE(SS::OpenWorkbook(c.workbook, f.path));
        EXPECT_EQ(c.workbook.lastError, QString::fromUtf16(f.reason));
        // The roster opened before still answers, because a failed OpenWorkbook on its own keeps
        // the previous workbook.
        EXPECT_EQ(Cell(c, QStringLiteral("b3")), QStringLiteral("张三"));
    }
    EXPECT_TRUE(SS::OpenWorkbook(c.workbook, Roster()));
    EXPECT_TRUE(c.workbook.lastError.isEmpty());
}

TEST_F(SpreadsheetServicesTest, AFailedImportAfterAnotherReadsNothing) {
    // A new import lets the old workbook go before opening, so a failed open leaves no sheet.
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    EXPECT_FALSE(Open(c, Write(QStringLiteral("x.xlsx"), "not a workbook")));
    EXPECT_FALSE(SS::GetCurrentSheet(c.workbook));
    EXPECT_EQ(Cell(c, QStringLiteral("b3")), QString());
}

TEST_F(SpreadsheetServicesTest, OpenNeedsARunningApplication) {
    WorkbookHolder holder;
    // A holder never attached to an application cannot open anything, and then has no current
    // sheet.
    EXPECT_FALSE(SS::OpenWorkbook(holder, Roster()));
    EXPECT_FALSE(SS::GetCurrentSheet(holder));
    SpreadsheetApplication application;
    SS::AttachWorkbook(holder, application);
    EXPECT_FALSE(SS::OpenWorkbook(holder, Roster()));  // never started
}

TEST_F(SpreadsheetServicesTest, ReleasesAreHarmlessWithoutAConnection) {
    SpreadsheetConnection fresh;
    // Releases on a connection that never started are accepted, twice over, so cleanup may run
    // whatever state the import reached.
    SS::ReleaseWorkbook(fresh.workbook);
    SS::ReleaseApplication(fresh.application);
    SS::ReleaseWorkbook(fresh.workbook);
    SS::ReleaseApplication(fresh.application);
    SS::ReleaseObject(fresh.cell);
    EXPECT_FALSE(fresh.cell);
    EXPECT_FALSE(SS::GetCurrentSheet(fresh.workbook));
}

TEST_F(SpreadsheetServicesTest, ReleaseEndsTheConnectionButHeldObjectsStayReadable) {
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Roster()));
    SS::SetCellRange(c.workbook, QStringLiteral("c3"), QStringLiteral("c3"));
    c.cell = SS::GetCellRange(c.workbook);
    // Releasing the workbook and then the application ends the connection: no sheet and no range
    // come back any more.
    SS::ReleaseWorkbook(c.workbook);
    SS::ReleaseApplication(c.application);
    EXPECT_FALSE(SS::GetCurrentSheet(c.workbook));
    EXPECT_FALSE(SS::GetCellRange(c.workbook));
    // The cell fetched before the release is still held by c.cell and answers with c3's number as
    // text until ReleaseObject empties the reference.
    EXPECT_EQ(SS::ReadTextProperty(c.cell, QStringLiteral("value")), QStringLiteral("95.5"));
    SS::ReleaseObject(c.cell);
    EXPECT_FALSE(c.cell);
    // And a new import works on the same components.
    ASSERT_TRUE(Open(c, Roster()));
    EXPECT_EQ(Cell(c, QStringLiteral("b4")), QStringLiteral("李四"));
}

TEST_F(SpreadsheetServicesTest, EmptySheetHasNoRowsOrColumns) {
    XlsxBook book;
    // An empty worksheet: the used range counts zero rows and zero columns, and a1 reads empty.
    book.sheets.push_back({"空", WorksheetXml(""), "", ""});
    SpreadsheetConnection c;
    ASSERT_TRUE(Open(c, Write(QStringLiteral("空.xlsx"), BuildXlsx(book))));
    const ObjectRef used = SS::ReadObjectProperty(SS::GetCurrentSheet(c.workbook), QStringLiteral("UsedRange"));
    EXPECT_EQ(SS::ReadNumberProperty(SS::ReadObjectProperty(used, QStringLiteral("Rows")), QStringLiteral("Count")), 0.0);
    EXPECT_EQ(SS::ReadNumberProperty(SS::ReadObjectProperty(used, QStringLiteral("Columns")), QStringLiteral("Count")), 0.0);
    EXPECT_EQ(Cell(c, QStringLiteral("a1")), QString());
}

TEST(ColumnLetters, CoverEveryColumnOfASheet) {
    // Letters count columns in base 26 with no zero digit: 27 is aa (1*26+1), 52 is az (1*26+26),
    // 53 is ba (2*26+1), 702 is zz (26*26+26), and xfd is 24*676+6*26+4 = 16384, the last column;
    // 0, -1 and 16385 have no letters.
    const struct {
        int column;
        const char* letters;
    } cases[] = {{1, "a"},    {26, "z"},     {27, "aa"},  {52, "az"},    {53, "ba"},   {60, "bh"}, {61, "bi"},
                 {702, "zz"}, {703, "aaa"},  {16384, "xfd"}, {0, ""},    {-1, ""},     {16385, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnLetters(c.column), QString::fromLatin1(c.letters)) << c.column;
        if (*c.letters) {
            EXPECT_EQ(CellAddress::ColumnNumber(QString::fromLatin1(c.letters)), c.column);
            EXPECT_EQ(CellAddress::ColumnNumber(QString::fromLatin1(c.letters).toUpper()), c.column);
        }
    }
    // Every column's letters must turn back into the same number; ASSERT stops at the first of the
    // 16384 that does not.
    for (int column = 1; column <= CellAddress::MaxColumn; ++column)
        ASSERT_EQ(CellAddress::ColumnNumber(ColumnLetters(column)), column);
    // Letters past xfd, letters followed by digits, and an empty text are not columns and give 0.
    EXPECT_EQ(CellAddress::ColumnNumber(QStringLiteral("xfe")), 0);
    EXPECT_EQ(CellAddress::ColumnNumber(QStringLiteral("a1")), 0);
    EXPECT_EQ(CellAddress::ColumnNumber(QString()), 0);
    // AB is 1*26+2 = 28, and the digits after the letters are the row.
    const CellAddress::Cell cell = CellAddress::Parse(QStringView(u"AB12"));
    EXPECT_EQ(cell.row, 12);
    EXPECT_EQ(cell.column, 28);
}
