// OpenDocument spreadsheets: the texts of cells, repeats without walking them, merged cells, the
// used range, and hostile files refused within the limits. Gnumeric's .ods of the award list is in
// the corpus test; here the shared workbooks, saved as .ods by Gnumeric, are compared cell for
// cell with the .xlsx they came from.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <climits>
#include <map>
#include <set>

#include "tests/workbook/TestWorkbooks.h"
#include "tools/workbook-writers/ZipWriter.h"
#include "workbook/CellAddress.h"

using namespace WorkbookWriters;

namespace {
// Builds content.xml with one sheet named tableName holding firstTable's rows, after a column
// declaration repeated across all 16384 columns. A second sheet holds a single cell that the tests
// never expect to see, since only the first table is loaded. automaticStyles lands inside
// office:automatic-styles, ahead of the body.
std::string Content(const std::string& firstTable, const std::string& tableName = "名单",
                    const std::string& automaticStyles = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:number=\"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0\" "
           "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" office:version=\"1.2\">"
           "<office:automatic-styles>" +
           automaticStyles +
           "</office:automatic-styles><office:body><office:spreadsheet>"
           "<table:named-expressions/>"
           "<table:table table:name=\"" +
           tableName + "\"><table:table-column table:number-columns-repeated=\"16384\"/>" + firstTable +
           "</table:table><table:table table:name=\"第二\"><table:table-row><table:table-cell "
           "office:value-type=\"string\"><text:p>不读</text:p></table:table-cell></table:table-row></table:table>"
           "</office:spreadsheet></office:body></office:document-content>";
}

// Zips content into an OpenDocument package: the mimetype entry first, then content.xml and an
// empty manifest. The boolean is set only on the mimetype entry.
std::string Ods(const std::string& content) {
    return BuildZip(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true, ""},
         {"content.xml", content, false, ""},
         {"META-INF/manifest.xml",
          "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\"/>", false, ""}});
}

std::string OdsOf(const std::string& rows) {
    return Ods(Content(rows));
}

// Wraps paragraphs in a string cell; attributes, each with a leading space, are appended inside
// the opening tag.
std::string Cell(const std::string& paragraphs, const std::string& attributes = "") {
    return "<table:table-cell office:value-type=\"string\"" + attributes + ">" + paragraphs + "</table:table-cell>";
}

std::string TextCell(const std::string& text, const std::string& attributes = "") {
    return Cell("<text:p>" + text + "</text:p>", attributes);
}

// Attributes such as a rows-repeated count go inside the row's opening tag, as for Cell.
std::string Row(const std::string& cells, const std::string& attributes = "") {
    return "<table:table-row" + attributes + ">" + cells + "</table:table-row>";
}

// One empty styled cell repeated over every column of the sheet, as office programs write a row's
// tail; it must add no cells.
const std::string EmptyCells = "<table:table-cell table:style-name=\"ce1\" table:number-columns-repeated=\"16384\"/>";
}  // namespace

TEST(OdsReader, CellsShowTheTextOfTheirParagraphs) {
    const std::string rows =
        Row(TextCell("姓名") + TextCell("学号") + TextCell("出生日期") + TextCell("比例") + TextCell("通过")) +
        // What Calc writes for values under data styles: the value, and the text it shows.
        Row(TextCell("张三") + Cell("<text:p>000123</text:p>", " office:value-type=\"float\" office:value=\"123\"") +
            Cell("<text:p>2024年3月5日</text:p>", " office:value-type=\"date\" office:date-value=\"2024-03-05\"") +
            Cell("<text:p>12.50%</text:p>", " office:value-type=\"percentage\" office:value=\"0.125\"") +
            Cell("<text:p>TRUE</text:p>", " office:value-type=\"boolean\" office:boolean-value=\"true\"")) +
        Row(Cell("<text:p>1 1/2</text:p>", " office:value-type=\"float\" office:value=\"1.5\"") +
            Cell("<text:p>¥1,234.50</text:p>",
                 " office:value-type=\"currency\" office:currency=\"CNY\" office:value=\"1234.5\"") +
            Cell("<text:p>09:30:00</text:p>", " office:value-type=\"time\" office:time-value=\"PT09H30M00S\"")) +
        // Spaces, tabs and line breaks as the format writes them; paragraphs joined by a line break;
        // a comment's paragraphs are not the cell's.
        Row(Cell("<text:p>  a <text:s text:c=\"3\"/>b<text:tab/>c<text:line-break/>d  </text:p>") +
            Cell("<text:p>第一段</text:p><text:p><text:span text:style-name=\"T1\">第二</text:span>段</text:p>") +
            Cell("<office:annotation><text:p>批注</text:p></office:annotation><text:p>正文</text:p>") +
            Cell("<text:p>&lt;&amp;&gt;</text:p><text:p/>") +
            Cell("<text:p><text:a xlink:href=\"x\">链接</text:a><text:s/></text:p>")) +
        // Values written without paragraphs, as some programs do.
        Row("<table:table-cell office:value-type=\"float\" office:value=\"0.1\"/>"
            "<table:table-cell office:value-type=\"percentage\" office:value=\"0.5\"/>"
            "<table:table-cell office:value-type=\"boolean\" office:boolean-value=\"false\"/>"
            "<table:table-cell office:value-type=\"date\" office:date-value=\"2024-03-05T10:20:00\"/>"
            "<table:table-cell office:value-type=\"time\" office:time-value=\"PT13H05M09S\"/>"
            "<table:table-cell office:value-type=\"string\" office:string-value=\"文字\"/>");
    // A cell shows its paragraphs, not its value, so 000123 stays though the value is 123. Leading
    // and trailing blanks of a paragraph are dropped, and text:s c="3" adds three, giving four
    // blanks between a and b. Cells without paragraphs are shown from their value: 0.5 as a
    // percentage is 50%, and a date with a time is 2024-03-05 10:20:00.
    const WorkbookLoad load = LoadBytes(OdsOf(rows));
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    const LoadedSheet& sheet = *load.sheet;
    EXPECT_EQ(load.format, SheetFormat::Ods);
    EXPECT_EQ(sheet.name(), QStringLiteral("名单"));
    // Row 5 holds six cells, so the range reaches column f.
    EXPECT_EQ(UsedRange(sheet), "a1:f5");
    const std::pair<const char*, const char16_t*> expected[] = {
        {"a1", u"姓名"},
        {"b2", u"000123"},
        {"c2", u"2024年3月5日"},
        {"d2", u"12.50%"},
        {"e2", u"TRUE"},
        {"a3", u"1 1/2"},
        {"b3", u"¥1,234.50"},
        {"c3", u"09:30:00"},
        {"a4", u"a    b\tc\nd"},
        {"b4", u"第一段\n第二段"},
        {"c4", u"正文"},
        {"d4", u"<&>\n"},
        {"e4", u"链接 "},
        {"a5", u"0.1"},
        {"b5", u"50%"},
        {"c5", u"FALSE"},
        {"d5", u"2024-03-05 10:20:00"},
        {"e5", u"13:05:09"},
        {"f5", u"文字"},
    };
    for (const auto& [address, text] : expected)
        EXPECT_EQ(CellText(sheet, address), QString::fromUtf16(text)) << address;
}

// Rows 2 to 5 are empty, and the 1048569 repeats end exactly on the sheet's last row, 7 + 1048569
// = 1048576. A count too large for 64 bits is still taken as empty rows. Empty cells running past
// column 16384 in row 1 are accepted here, while a text cell there fails in the limits test.
TEST(OdsReader, RepeatsAreCountedNotWalked) {
    const std::string rows =
        Row(TextCell("班级") + TextCell("一班", " table:number-columns-repeated=\"3\"") + EmptyCells) +
        Row(EmptyCells, " table:number-rows-repeated=\"4\"") +
        Row(TextCell("同") + "<table:table-cell/>" + TextCell("x"), " table:number-rows-repeated=\"2\"") +
        // What Calc writes below the last row, and what a hostile file may: every row of the sheet
        // again, every column of it.
        Row(EmptyCells, " table:number-rows-repeated=\"1048569\"") +
        Row(EmptyCells, " table:number-rows-repeated=\"99999999999999999999\"");
    const WorkbookLoad load = LoadBytes(OdsOf(rows));
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    const LoadedSheet& sheet = *load.sheet;
    EXPECT_EQ(UsedRange(sheet), "a1:d7");
    // Only non-empty cells are stored: 班级 and its three repeats in row 1, plus two per repeated
    // row, since b6 and b7 hold an empty cell.
    EXPECT_EQ(sheet.cells().size(), 4u + 2 * 2);
    for (const char* address : {"b1", "c1", "d1"}) EXPECT_EQ(CellText(sheet, address), QStringLiteral("一班"));
    for (const char* address : {"a6", "a7"}) EXPECT_EQ(CellText(sheet, address), QStringLiteral("同"));
    for (const char* address : {"c6", "c7"}) EXPECT_EQ(CellText(sheet, address), QStringLiteral("x"));
    EXPECT_EQ(CellText(sheet, "b6"), QString());
    EXPECT_EQ(CellText(sheet, "a8"), QString());
}

TEST(OdsReader, MergedCellsShowOnlyTheirFirstCell) {
    // A 2 x 2 merge at B1: its covered cells keep their places (and may still hold text Calc
    // hides), so the cells after them stay in their columns.
    const std::string rows =
        Row(TextCell("左") + TextCell("合并", " table:number-columns-spanned=\"2\" table:number-rows-spanned=\"2\"") +
            "<table:covered-table-cell office:value-type=\"string\"><text:p>藏</text:p></table:covered-table-cell>" +
            TextCell("右")) +
        Row(TextCell("下") + "<table:covered-table-cell table:number-columns-repeated=\"2\"/>" + TextCell("右下"));
    // Covered cells are skipped even when they hold text, so c1 stays empty. Row 2's covered
    // repeat fills b2 and c2, which puts 右下 at d2.
    const WorkbookLoad load = LoadBytes(OdsOf(rows));
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    const LoadedSheet& sheet = *load.sheet;
    EXPECT_EQ(UsedRange(sheet), "a1:d2");
    EXPECT_EQ(CellText(sheet, "b1"), QStringLiteral("合并"));
    EXPECT_EQ(CellText(sheet, "c1"), QString());
    EXPECT_EQ(CellText(sheet, "d1"), QStringLiteral("右"));
    EXPECT_EQ(CellText(sheet, "c2"), QString());
    EXPECT_EQ(CellText(sheet, "d2"), QStringLiteral("右下"));
}

// Header rows and row groups add no rows of their own: their rows are numbered in order with the
// table's other rows.
TEST(OdsReader, RowsInGroupsAndHeadersAreRowsOfTheTable) {
    const std::string rows = "<table:table-header-rows>" + Row(TextCell("表头")) + "</table:table-header-rows>" +
                             "<table:table-row-group>" + Row(TextCell("组内")) + "</table:table-row-group>" +
                             Row(TextCell("其后"));
    const WorkbookLoad load = LoadBytes(OdsOf(rows));
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    EXPECT_EQ(CellText(*load.sheet, "a1"), QStringLiteral("表头"));
    EXPECT_EQ(CellText(*load.sheet, "a2"), QStringLiteral("组内"));
    EXPECT_EQ(CellText(*load.sheet, "a3"), QStringLiteral("其后"));
}

TEST(OdsReader, DataStylesBeforeTheBodyAreNotTakenForADocumentsBody) {
    // Data styles with literal text (年, 月, 日, %, 第…名) written into content.xml, as spreadsheet
    // writers other than the office suites do: their <number:text> children come before the body.
    const std::string styles =
        "<number:date-style style:name=\"N1\"><number:year number:style=\"long\"/><number:text>年</number:text>"
        "<number:month/><number:text>月</number:text><number:day/><number:text>日</number:text></number:date-style>"
        "<number:percentage-style style:name=\"N2\"><number:number number:decimal-places=\"1\" "
        "number:min-integer-digits=\"1\"/><number:text>%</number:text></number:percentage-style>"
        "<number:number-style style:name=\"N3\"><number:text>第</number:text><number:number "
        "number:min-integer-digits=\"1\"/><number:text>名</number:text></number:number-style>"
        "<style:style style:name=\"ce1\" style:family=\"table-cell\" style:data-style-name=\"N1\"/>"
        "<style:style style:name=\"ce2\" style:family=\"table-cell\" style:data-style-name=\"N2\"/>"
        "<style:style style:name=\"ce3\" style:family=\"table-cell\" style:data-style-name=\"N3\"/>";
    // Each cell carries the text its style shows, as the format has every writer put it.
    const std::string rows =
        Row(TextCell("姓名") + TextCell("获奖日期") + TextCell("得分率") + TextCell("名次")) +
        Row(TextCell("张三") +
            Cell("<text:p>2024年3月5日</text:p>",
                 " office:value-type=\"date\" office:date-value=\"2024-03-05\" table:style-name=\"ce1\"") +
            Cell("<text:p>87.5%</text:p>",
                 " office:value-type=\"percentage\" office:value=\"0.875\" table:style-name=\"ce2\"") +
            Cell("<text:p>第3名</text:p>", " office:value-type=\"float\" office:value=\"3\" table:style-name=\"ce3\""));
    const WorkbookLoad load = LoadBytes(Ods(Content(rows, "名单", styles)));
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    // Neither the style texts nor the styles themselves add rows or cells, so the range stays
    // a1:d2.
    EXPECT_EQ(UsedRange(*load.sheet), "a1:d2");
    const std::pair<const char*, const char16_t*> expected[] = {
        {"a1", u"姓名"}, {"d1", u"名次"}, {"a2", u"张三"}, {"b2", u"2024年3月5日"}, {"c2", u"87.5%"}, {"d2", u"第3名"},
    };
    for (const auto& [address, text] : expected)
        EXPECT_EQ(CellText(*load.sheet, address), QString::fromUtf16(text)) << address;
}

// A cell holds at most 32767 characters, and the reason names the long cell's row and column
// counted from 1. Paragraphs join with a line break, so two of 16384 make 32769. A text:s run
// counts at its expanded length. The value-only cell in the repeated row is reported at row 1,
// column 4: the first of its four rows, after three repeated cells.
TEST(OdsReader, ACellLongerThanACellHoldsIsRefusedWithItsPlace) {
    const std::string fits(32767, 'x'), over(32768, 'x'), half(16384, 'x');
    const struct {
        const char* what;
        std::string rows;
        int row, column;  // the long cell's place; 0 when it is read
    } cases[] = {
        {"32767 characters fit", Row(TextCell("a") + TextCell(fits)), 0, 0},
        {"32768 do not", Row(TextCell("a")) + Row(TextCell("b") + TextCell(over)), 2, 2},
        {"nor in two paragraphs", Row(Cell("<text:p>" + half + "</text:p><text:p>" + half + "</text:p>")), 1, 1},
        {"nor as spaces", Row(TextCell("a") + TextCell("b") + Cell("<text:p>x<text:s text:c=\"99999999\"/>y</text:p>")),
         1, 3},
        {"nor as a value without paragraphs",
         Row(TextCell("a", " table:number-columns-repeated=\"3\"") +
                 "<table:table-cell office:value-type=\"string\" office:string-value=\"" + over + "\"/>",
             " table:number-rows-repeated=\"4\""),
         1, 4},
        {"nor a paragraph of many megabytes", Row(TextCell(std::string(20u << 20, 'y'))), 1, 1},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadBytes(OdsOf(c.rows));
        if (c.row == 0) {
            ASSERT_TRUE(load.sheet) << c.what << ": " << load.reason.toStdString();
            // In the passing case the 32767 characters sit in b1.
            EXPECT_EQ(CellText(*load.sheet, "b1").size(), 32767) << c.what;
            continue;
        }
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, WorkbookFailure::TooLarge) << c.what;
        EXPECT_TRUE(
            load.reason.startsWith(QStringLiteral("第 %1 行第 %2 列的内容超过 32767 个字符，表格程序的单元格放不下：")
                                       .arg(c.row)
                                       .arg(c.column)))
            << c.what << ": " << load.reason.toStdString();
    }
}

// NotWorkbook covers packages whose body does not begin with a spreadsheet, including tables
// placed outside office:body. Damaged covers a spreadsheet that is cut, has mismatched tags or
// holds no table. For the cut case, one-row and two-row contents share their text up to the first
// </table:table-row>, so the cut lands five characters into that closing tag.
TEST(OdsReader, OtherDocumentsAndBrokenOnesAreRefusedWithTheirFormat) {
    const std::string text =
        "<office:document-content xmlns:office=\"o\"><office:body><office:text>"
        "<text:p xmlns:text=\"t\">一封信</text:p></office:text></office:body></office:document-content>";
    const struct {
        const char* what;
        std::string bytes;
        WorkbookFailure failure;
        const char16_t* reason;
    } cases[] = {
        {"a text document", Ods(text), WorkbookFailure::NotWorkbook, u"文件不是ODS表格"},
        // The body's first child tells the kind, whatever the styles or the body's later children hold.
        {"a drawing whose later children name a spreadsheet",
         Ods("<office:document-content><office:automatic-styles><number:date-style><number:text>年</number:text>"
             "</number:date-style></office:automatic-styles><office:body><office:drawing/><office:spreadsheet>"
             "<table:table><table:table-row><table:table-cell><text:p>x</text:p></table:table-cell></table:table-row>"
             "</table:table></office:spreadsheet></office:body></office:document-content>"),
         WorkbookFailure::NotWorkbook, u"文件不是ODS表格"},
        {"an empty body", Ods("<office:document-content><office:body/><office:spreadsheet/></office:document-content>"),
         WorkbookFailure::NotWorkbook, u"文件不是ODS表格"},
        {"a table outside the body",
         Ods("<office:document-content><office:spreadsheet><table:table><table:table-row><table:table-cell><text:p>x"
             "</text:p></table:table-cell></table:table-row></table:table></office:spreadsheet></"
             "office:document-content>"),
         WorkbookFailure::NotWorkbook, u"文件不是ODS表格"},
        {"cut short inside the first table",
         Ods(Content(Row(TextCell("x")) + Row(TextCell("y")))
                 .substr(0, Content(Row(TextCell("x"))).find("</table:table-row>") + 5)),
         WorkbookFailure::Damaged, u"ODS表格文件已损坏"},
        {"mismatched tags", OdsOf("<table:table-row><table:table-cell></table:table-row>"), WorkbookFailure::Damaged,
         u"ODS表格文件已损坏"},
        {"a spreadsheet without a table",
         Ods("<office:document-content><office:body><office:spreadsheet/></office:body></office:document-content>"),
         WorkbookFailure::Damaged, u"ODS表格文件已损坏"},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadBytes(c.bytes);
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, c.failure) << c.what;
        EXPECT_EQ(load.reason, QString::fromUtf16(c.reason)) << c.what;
    }
}

// Needs prlimit to cap a child process's address space, and is skipped under AddressSanitizer.
TEST(OdsReader, HostileFilesAreRefusedWithinTheLimits) {
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty()) GTEST_SKIP() << "no prlimit";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
    // One paragraph with 100000 nested spans.
    std::string deep = "<text:p>";
    for (int i = 0; i < 100'000; ++i) deep += "<text:span>";
    for (int i = 0; i < 100'000; ++i) deep += "</text:span>";
    deep += "</text:p>";
    std::string manyRows;
    // 400 rows, each with one text cell repeated across all 16384 columns: 6,553,600 cells. The
    // first case asks for 16384 × 1048576.
    for (int i = 0; i < 400; ++i) manyRows += Row(TextCell("x", " table:number-columns-repeated=\"16384\""));
    const struct {
        const char* what;
        std::string bytes;
        WorkbookFailure failure;
        // When empty, the text checked on standard error is WorkbookFailureText for the failure.
        QString reason = {};  // the failure's usual reason when empty
    } cases[] = {
        {"every cell of the sheet from one repeated cell",
         OdsOf(Row(TextCell("炸", " table:number-columns-repeated=\"16384\""),
                   " table:number-rows-repeated=\"1048576\"")),
         WorkbookFailure::TooLarge},
        {"a repeated cell in each of many rows", OdsOf(manyRows), WorkbookFailure::TooLarge},
        {"repeats past the last column",
         OdsOf(Row(TextCell("a", " table:number-columns-repeated=\"16384\"") + TextCell("b"))),
         WorkbookFailure::Damaged},
        {"deep nesting", OdsOf(Row(Cell(deep))), WorkbookFailure::Damaged},
        {"a huge attribute", OdsOf(Row(TextCell("x", " table:style-name=\"" + std::string(40u << 20, 'a') + "\""))),
         WorkbookFailure::Damaged},
        {"a huge paragraph", OdsOf(Row(TextCell(std::string(40u << 20, 'a')))), WorkbookFailure::TooLarge,
         QStringLiteral("第 1 行第 1 列的内容超过 32767 个字符")},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Each case overwrites the same file and is loaded twice: once in this process, then by
    // DumpWithin under a 1 GiB address-space cap. That run must exit with 1 and print the reason
    // on standard error.
    for (const auto& c : cases) {
        const QString path = dir.filePath(QStringLiteral("hostile.ods"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size()));
        file.close();
        EXPECT_EQ(LoadWorkbook(path).failure, c.failure) << c.what;
        // The same in a process with 1 GiB of address space: refused with its reason, not crashed.
        const DumpRun run = DumpWithin(std::int64_t{1} << 30, path);
        EXPECT_EQ(run.exitCode, 1) << c.what << ": " << run.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(run.err).contains(
            c.reason.isEmpty() ? WorkbookFailureText(c.failure, SheetFormat::Ods) : c.reason))
            << c.what << ": " << run.err.toStdString();
    }
}

namespace {
// `source` saved by Gnumeric's ssconvert as `target`; false when it could not.
bool Ssconvert(const QString& source, const QString& target, const QStringList& options = {}) {
    // Waits up to 120000 ms; a timeout, a crash or a nonzero exit code all give false.
    QProcess process;
    process.start(QStringLiteral("ssconvert"), options + QStringList{source, target});
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Keys cells by (row, column) so loads of the same workbook can be compared place by place; the
// stored text handle is turned into a string by TextAt.
std::map<std::pair<int, int>, QString> CellsOf(const LoadedSheet& sheet) {
    std::map<std::pair<int, int>, QString> cells;
    for (const LoadedSheet::Cell& cell : sheet.cells())
        cells[{static_cast<int>(cell.row), static_cast<int>(cell.column)}] = sheet.TextAt(cell.text);
    return cells;
}

QString Address(const std::pair<int, int>& cell) {
    return CellAddress::Format(cell.first, cell.second);
}
}  // namespace

// The shared workbooks, saved as .ods by Gnumeric, read cell for cell as the .xlsx they came from.
// Gnumeric writes each cell's text as it shows it, and it does not show every number format as
// Excel does: where its .xlsx text (its CSV export of the .xlsx) differs from ours, the format is
// not one both programs show alike, and that cell is compared with Gnumeric's text instead.
TEST(OdsReader, GnumericsOdsOfEachSharedWorkbookReadsAsTheXlsx) {
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ssconvert")).isEmpty())
        << "ssconvert (Debian package gnumeric) is needed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The build supplies TESSALY_SHARED_DIR; requiring at least eight workbooks stops the test
    // from passing on an empty directory.
    const QDir shared(QStringLiteral(TESSALY_SHARED_DIR "/workbooks"));
    const QStringList workbooks = shared.entryList({QStringLiteral("*.xlsx")}, QDir::Files, QDir::Name);
    ASSERT_GE(workbooks.size(), 8);
    int compared = 0, equal = 0;
    for (const QString& name : workbooks) {
        const WorkbookLoad xlsx = LoadWorkbook(shared.filePath(name));
        ASSERT_TRUE(xlsx.sheet) << name.toStdString();
        const QString ods = dir.filePath(name + QStringLiteral(".ods"));
        ASSERT_TRUE(Ssconvert(shared.filePath(name), ods)) << name.toStdString();
        const WorkbookLoad load = LoadWorkbook(ods);
        ASSERT_TRUE(load.sheet) << name.toStdString() << ": " << load.reason.toStdString();
        EXPECT_EQ(load.sheet->name(), xlsx.sheet->name()) << name.toStdString();
        // Gnumeric's own view of the first sheet of the .xlsx (its CSV export, which starts at the
        // corner of what Gnumeric counts as used), for the cells whose format it shows otherwise.
        const QString shown = dir.filePath(name + QStringLiteral(".csv"));
        ASSERT_TRUE(Ssconvert(shared.filePath(name), shown,
                              {QStringLiteral("--export-type=Gnumeric_stf:stf_assistant"), QStringLiteral("-O"),
                               QStringLiteral("format=preserve separator=, quoting-mode=always")}))
            << name.toStdString();
        const WorkbookLoad gnumeric = LoadWorkbook(shown);
        ASSERT_TRUE(gnumeric.sheet) << name.toStdString();
        std::map<std::pair<int, int>, QString> gnumericCells;
        // The CSV starts at its own used corner, so its cells are moved by the difference of
        // top-left corners, each taken as the smallest row and smallest column separately. If the
        // ods's first cell is at (2, 1) and the CSV's at (0, 0), CSV cell (0, 0) compares with (2,
        // 1). Skipped when either sheet is empty, where the minima would stay INT_MAX.
        if (!gnumeric.sheet->isEmpty() && !load.sheet->isEmpty()) {
            int odsTop = INT_MAX, odsLeft = INT_MAX, csvTop = INT_MAX, csvLeft = INT_MAX;
            for (const LoadedSheet::Cell& cell : load.sheet->cells()) {
                odsTop = std::min(odsTop, static_cast<int>(cell.row));
                odsLeft = std::min(odsLeft, static_cast<int>(cell.column));
            }
            for (const LoadedSheet::Cell& cell : gnumeric.sheet->cells()) {
                csvTop = std::min(csvTop, static_cast<int>(cell.row));
                csvLeft = std::min(csvLeft, static_cast<int>(cell.column));
            }
            for (const auto& [at, text] : CellsOf(*gnumeric.sheet))
                gnumericCells[{at.first + odsTop - csvTop, at.second + odsLeft - csvLeft}] = text;
        }

        // Walks the union of both sheets' addresses, so a cell present in only one of them is
        // compared against an empty text.
        const auto odsCells = CellsOf(*load.sheet), xlsxCells = CellsOf(*xlsx.sheet);
        std::set<std::pair<int, int>> addresses;
        for (const auto* cells : {&odsCells, &xlsxCells})
            for (const auto& [at, text] : *cells) addresses.insert(at);
        for (const auto& at : addresses) {
            const QString odsText = odsCells.count(at) ? odsCells.at(at) : QString();
            const QString xlsxText = xlsxCells.count(at) ? xlsxCells.at(at) : QString();
            const QString gnumericText = gnumericCells.count(at) ? gnumericCells.at(at) : QString();
            ++compared;
            if (gnumericText == xlsxText) {
                // Gnumeric writes a blank at the end of a text as a plain space, which OpenDocument
                // drops at the end of a paragraph (Calc shows the text without it); it would have to
                // be written as text:s to stay.
                QString kept = xlsxText;
                while (kept.endsWith(u' ') && !odsText.endsWith(u' ')) kept.chop(1);
                EXPECT_EQ(odsText.toStdString(), kept.toStdString())
                    << name.toStdString() << " " << Address(at).toStdString();
                ++equal;
            } else {
                EXPECT_EQ(odsText.toStdString(), gnumericText.toStdString())
                    << name.toStdString() << " " << Address(at).toStdString() << " (the .xlsx shows "
                    << xlsxText.toStdString() << ")";
            }
        }
    }
    // compared counts every address; equal counts those where the converter's text matched the
    // .xlsx text.
    std::printf("cells compared: %d, shown alike by both programs: %d\n", compared, equal);
}
