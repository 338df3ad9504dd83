// Workbooks made here, each showing one thing the .xlsx reader must get right.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "tests/workbook/TestWorkbooks.h"
#include "tools/workbook-writers/FuzzInputs.h"
#include "tools/workbook-writers/XlsxWriter.h"
#include "workbook/WorkbookFormats.h"

using namespace WorkbookWriters;

namespace {
// Builds a book with one sheet named 表1 around the given sheetData rows; the last two fields stay
// empty, unlike the tab-order test, which sets a hidden state and a part name.
XlsxBook OneSheet(const std::string& sheetData) {
    XlsxBook book;
    book.sheets.push_back({"表1", WorksheetXml(sheetData), "", ""});
    return book;
}

// Builds the package and loads it with the default limits. It uses EXPECT_TRUE rather than
// ASSERT_TRUE because gtest's fatal assertions compile only in functions returning void. On
// failure the loader's reason is printed and the null sheet is returned, so each caller follows
// with an ASSERT_TRUE of its own.
std::shared_ptr<const LoadedSheet> Load(const XlsxBook& book) {
    const WorkbookLoad load = LoadBytes(BuildXlsx(book));
    EXPECT_TRUE(load.sheet) << load.reason.toStdString();
    return load.sheet;
}
}  // namespace

// There are five shared items, one for each of A1 to E1: a plain text, two rich-text runs whose
// second run keeps its spaces, a base text with a phonetic run and phonetic properties of which
// only the base may show, _xHHHH_ escapes, and entity and character references beside a tab and a
// full-width space that must pass through unchanged.
TEST(XlsxReader, SharedStringsJoinRunsAndLeavePhoneticGuidesOut) {
    XlsxBook book = OneSheet(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c><c r=\"C1\" t=\"s\"><v>2</v></c>"
        "<c r=\"D1\" t=\"s\"><v>3</v></c><c r=\"E1\" t=\"s\"><v>4</v></c></row>");
    book.sharedStrings = SharedStringsXml(
        "<si><t>张三</t></si>"
        "<si><r><rPr><b/></rPr><t>荣誉</t></r><r><t xml:space=\"preserve\"> 证书 </t></r></si>"
        "<si><t>東京</t><rPh sb=\"0\" eb=\"2\"><t>トウキョウ</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t>a_x000D__x000A_b_x005F_x0041_c_x4E2D_</t></si>"
        "<si><t>&lt;一&amp;二&gt;&#x4E09;&#22235;\t　全角</t></si>",
        5);
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("张三"));
    EXPECT_EQ(CellText(*sheet, "b1"), QStringLiteral("荣誉 证书 "));
    EXPECT_EQ(CellText(*sheet, "c1"), QStringLiteral("東京"));
    // _x000D__x000A_ decodes to CR LF. _x005F_ is an escaped underscore, so in '_x005F_x0041_' it
    // yields '_' and leaves 'x0041_' as plain text; the cell reads '_x0041_', not 'A'.
    EXPECT_EQ(CellText(*sheet, "d1"), QStringLiteral("a\r\nb_x0041_c中"));
    EXPECT_EQ(CellText(*sheet, "e1"), QStringLiteral("<一&二>三四\t　全角"));
}

TEST(XlsxReader, CellKindsShowAsASpreadsheetProgramShowsThem) {
    XlsxBook book = OneSheet(
        "<row r=\"2\">"
        "<c r=\"A2\" t=\"inlineStr\"><is><t>行内</t><rPh><t>x</t></rPh></is></c>"
        "<c r=\"B2\" t=\"b\"><v>1</v></c><c r=\"C2\" t=\"b\"><v>0</v></c>"
        "<c r=\"D2\" t=\"e\"><v>#N/A</v></c>"
        "<c r=\"E2\" t=\"str\"><f>A2&amp;\"!\"</f><v>行内!</v></c>"
        "<c r=\"F2\"><f>1/3</f><v>0.33333333333333331</v></c>"
        "<c r=\"G2\" s=\"1\"><v>95.5</v></c>"
        "<c r=\"H2\" s=\"2\"><v>123</v></c>"
        "<c r=\"I2\" s=\"3\"><v>41977.6299652778</v></c>"
        "<c r=\"J2\" s=\"4\"><v>41977</v></c>"
        "<c r=\"K2\" s=\"5\" t=\"s\"><v>0</v></c>"
        "<c r=\"L2\" s=\"6\"><v>13800138000</v></c>"
        "<c r=\"M2\" t=\"d\" s=\"4\"><v>2014-12-04T00:00:00</v></c>"
        "<c r=\"N2\" s=\"7\"><v>0.256</v></c>"
        "</row>");
    book.sharedStrings = SharedStringsXml("<si><t>王五</t></si>", 1);
    // By position the list gives each cell style's number format: 0 General, 1 built-in 2 (0.00),
    // 2 custom 164 (six zero-padded digits), 3 built-in 22 (date and time), 4 built-in 14 (date),
    // 5 custom 165 (a quoted literal before the text '@'), 6 General and 7 built-in 9 (0%).
    book.styles = StylesXml(
        "<numFmt numFmtId=\"164\" formatCode=\"000000\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"&quot;姓名：&quot;@\"/>",
        {0, 2, 164, 22, 14, 165, 0, 9});
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    // Worked values: F2's cached 0.33333333333333331 shows 15 significant digits. I2's fraction
    // 0.6299652778 of a day is 15.119 hours, so 15:07. N2's 0.256 under 0% rounds 25.6 to 26%. L2
    // under General stays whole, not in exponent form. M2 is an ISO date typed t="d" and shows
    // like J2's serial 41977.
    const struct {
        const char* cell;
        const char16_t* text;
    } cases[] = {
        {"a2", u"行内"},      {"b2", u"TRUE"},       {"c2", u"FALSE"},
        {"d2", u"#N/A"},      {"e2", u"行内!"},      {"f2", u"0.333333333333333"},
        {"g2", u"95.50"},     {"h2", u"000123"},     {"i2", u"2014/12/4 15:07"},
        {"j2", u"2014/12/4"}, {"k2", u"姓名：王五"}, {"l2", u"13800138000"},
        {"m2", u"2014/12/4"}, {"n2", u"26%"},
    };
    // Streaming the cell name after each check shows which case failed.
    for (const auto& c : cases) EXPECT_EQ(CellText(*sheet, c.cell), QString::fromUtf16(c.text)) << c.cell;
}

TEST(XlsxReader, FirstSheetIsFirstInTabOrderWhateverItsStateOrPart) {
    XlsxBook book;
    // The hidden sheet comes first in the workbook's list, but its part name zzz.xml sorts after
    // the second sheet's a.xml. A reader that picked the first visible sheet, or the first part by
    // name, would load 第二张 and its value 2.
    book.sheets.push_back(
        {"隐藏的第一张", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), "hidden", "worksheets/zzz.xml"});
    book.sheets.push_back(
        {"第二张", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"), "", "worksheets/a.xml"});
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name(), QStringLiteral("隐藏的第一张"));
    EXPECT_EQ(sheet->state(), QStringLiteral("hidden"));
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("1"));
}

TEST(XlsxReader, UsedRangeIsTheBoundingBoxOfCellRecordsNotTheDeclaredDimension) {
    // A styled empty cell counts; the declared dimension and row formatting do not.
    XlsxBook book;
    book.sheets.push_back({"S",
                           WorksheetXml("<row r=\"2\"><c r=\"C2\" t=\"s\"><v>0</v></c></row>"
                                        "<row r=\"3\" s=\"1\" customFormat=\"1\"/>"
                                        "<row r=\"7\"><c r=\"E7\" s=\"1\"/></row>",
                                        "<dimension ref=\"A1:XFD1048576\"/>"),
                           "", ""});
    book.sharedStrings = SharedStringsXml("<si><t>x</t></si>", 1);
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(UsedRange(*sheet), "c2:e7");
    // lastValueRow and cells() count only records with a value. E7 widens the used range, but it
    // is not stored as a cell and does not raise the last value row above 2.
    EXPECT_EQ(sheet->lastValueRow(), 2);
    EXPECT_EQ(sheet->cells().size(), 1u);
}

TEST(XlsxReader, CellsWithoutReferencesFollowTheirNeighbours) {
    // Trace: the first row has no r, so it is row 1 and its cells take A and then B. The r="4"
    // row's second cell follows B4 as C4. The next unnumbered row follows row 4 as row 5. These
    // five cells bound a1:c5.
    const auto sheet =
        Load(OneSheet("<row><c><v>1</v></c><c><v>2</v></c></row>"
                      "<row r=\"4\"><c r=\"B4\"><v>3</v></c><c><v>4</v></c></row>"
                      "<row><c><v>5</v></c></row>"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("1"));
    EXPECT_EQ(CellText(*sheet, "b1"), QStringLiteral("2"));
    EXPECT_EQ(CellText(*sheet, "b4"), QStringLiteral("3"));
    EXPECT_EQ(CellText(*sheet, "c4"), QStringLiteral("4"));
    EXPECT_EQ(CellText(*sheet, "a5"), QStringLiteral("5"));
    EXPECT_EQ(UsedRange(*sheet), "a1:c5");
    // The row's own number whatever the form of its tag: r after other attributes, prefixed
    // names, single quotes, blanks around '='.
    for (const char* rowTag : {"<row spans=\"1:2\" r=\"3\">", "<row x14ac:dyDescent=\"0.25\" r=\"3\" spans=\"1:2\">",
                               "<row r='3'>", "<row r = \"3\">", "<row r=\"3\" ht=\"20\" customHeight=\"1\">"}) {
        // An empty row 1 comes first. A reader that missed the r attribute and counted on from the
        // previous row would put the cell in row 2, not row 3.
        const auto one = Load(OneSheet(std::string("<row r=\"1\"/>") + rowTag + "<c><v>7</v></c></row>"));
        ASSERT_TRUE(one) << rowTag;
        EXPECT_EQ(CellText(*one, "a3"), QStringLiteral("7")) << rowTag;
    }
}

TEST(XlsxReader, CellsOutOfOrderAreSortedAndTheLastRecordOfAnAddressWins) {
    // Rows 5 and 2 each appear twice, out of order. A2 first gets 3 and then a later record with
    // only a style, which must leave it empty. B5 gets 1 and then 4. Sorted row by row, the stored
    // cells are C2, A5 and B5, so index 0 is on row 2 and index 1 is in column 1.
    const auto sheet =
        Load(OneSheet("<row r=\"5\"><c r=\"B5\"><v>1</v></c></row>"
                      "<row r=\"2\"><c r=\"C2\"><v>2</v></c><c r=\"A2\"><v>3</v></c></row>"
                      "<row r=\"5\"><c r=\"B5\"><v>4</v></c><c r=\"A5\"><v>5</v></c></row>"
                      "<row r=\"2\"><c r=\"A2\" s=\"0\"/></row>"));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(CellText(*sheet, "a2"), QString());
    EXPECT_EQ(CellText(*sheet, "c2"), QStringLiteral("2"));
    EXPECT_EQ(CellText(*sheet, "a5"), QStringLiteral("5"));
    EXPECT_EQ(CellText(*sheet, "b5"), QStringLiteral("4"));
    ASSERT_EQ(sheet->cells().size(), 3u);
    EXPECT_EQ(sheet->cells()[0].row, 2u);
    EXPECT_EQ(sheet->cells()[1].column, 1u);
    EXPECT_EQ(UsedRange(*sheet), "a2:c5");
}

TEST(XlsxReader, DateSystemOfTheWorkbookApplies) {
    // Under the 1904 system serial 0 is 1904-01-01, and every serial lands 1462 days later than in
    // the 1900 system: 43708 is 2019-08-31 there but 2023-09-01 here. Style 1 maps to built-in
    // date format 14.
    XlsxBook book = OneSheet("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>43708</v></c></row>");
    book.styles = StylesXml("", {0, 14});
    book.date1904 = true;
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->date1904());
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("1904/1/1"));
    EXPECT_EQ(CellText(*sheet, "b1"), QStringLiteral("2023/9/1"));
}

TEST(XlsxReader, PrefixedNamespacesAndAWorkbookWithoutPackageRelationships) {
    XlsxBook book;
    // Every element carries the x: prefix instead of using the default namespace, so matching
    // unprefixed tag names would find nothing. The extra _rels/.rels declares no relationships at
    // all, yet the sheet must still be found.
    book.sheets.push_back(
        {"S",
         "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
         "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"inlineStr\"><x:is><x:t>前缀</x:t></x:is></x:c>"
         "</x:row></x:sheetData></x:worksheet>",
         "", ""});
    book.extra.push_back(
        {"_rels/.rels", "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"/>"});
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("前缀"));
}

TEST(XlsxReader, SheetWithoutCellsHasAnEmptyUsedRange) {
    // With no rows, every bound is 0 and isEmpty holds; Text of an absent address gives an empty
    // string.
    const auto sheet = Load(OneSheet(""));
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isEmpty());
    EXPECT_EQ(sheet->firstRow(), 0);
    EXPECT_EQ(sheet->lastColumn(), 0);
    EXPECT_EQ(sheet->Text(1, 1), QString());
}

TEST(XlsxReader, LineEndsWrittenInTheXmlAreReadAsXmlReadsThem) {
    // A CR LF or a lone CR typed into the part is one LF; a CR written as &#13; or _x000D_ is
    // the cell's own CR and stays. Shared strings, inline strings and formula texts alike.
    const struct {
        const char* written;
        const char16_t* shown;
    } cases[] = {
        {"一\r\n二", u"一\n二"},
        {"一\r二", u"一\n二"},
        {"一\n二", u"一\n二"},
        {"一\r\r\n\n二", u"一\n\n\n二"},
        {"\r\n", u"\n"},
        {"一&#13;&#10;二", u"一\r\n二"},
        {"一&#xD;二", u"一\r二"},
        {"一_x000D__x000A_二", u"一\r\n二"},
        {"&amp;\r\n&lt;", u"&\n<"},
    };
    for (const auto& c : cases) {
        // The same written text goes into four cells: a shared string (A1), an inline string (B1),
        // a formula's cached string (C1) and a shared string in CDATA (D1). In the fourth case CR,
        // CR LF and LF each become one LF, which gives three.
        XlsxBook book = OneSheet(std::string("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c>"
                                             "<c r=\"B1\" t=\"inlineStr\"><is><t>") +
                                 c.written + "</t></is></c><c r=\"C1\" t=\"str\"><f>A1</f><v>" + c.written +
                                 "</v></c><c r=\"D1\" t=\"s\"><v>1</v></c></row>");
        book.sharedStrings = SharedStringsXml(
            std::string("<si><t>") + c.written + "</t></si><si><t><![CDATA[" + c.written + "]]></t></si>", 2);
        const auto sheet = Load(book);
        ASSERT_TRUE(sheet);
        const QString shown = QString::fromUtf16(c.shown);
        EXPECT_EQ(CellText(*sheet, "a1"), shown) << c.written;
        EXPECT_EQ(CellText(*sheet, "b1"), shown) << c.written;
        EXPECT_EQ(CellText(*sheet, "c1"), shown) << c.written;
        // CDATA holds no references: its CRs are line ends, its '&' is itself.
        if (std::string_view(c.written).find('&') == std::string_view::npos)
            EXPECT_EQ(CellText(*sheet, "d1"), shown) << c.written;
    }
}

TEST(XlsxReader, ALineEndSplitAcrossTheReadersPiecesOfALongTextIsStillOne) {
    // Megabytes of CR LF in one text reach the reader in pieces; wherever a piece ends, no CR
    // LF may become two line ends. Two offsets put the piece ends on either byte of a pair. The
    // text is longer than a spreadsheet program's cell holds, so the limit is raised for it.
    WorkbookLimits limits;
    limits.cellUnits = 2'000'000;
    for (const std::string lead : {"", "x"}) {
        std::string text = lead;
        for (int i = 0; i < 1'500'000; ++i) text += "\r\n";
        XlsxBook book = OneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>");
        // The 3,000,000 bytes of CR LF must load as 1,500,000 LFs after the lead.
        book.sharedStrings = SharedStringsXml("<si><t>" + text + "</t></si>", 1);
        const WorkbookLoad load = LoadBytes(BuildXlsx(book), limits);
        ASSERT_TRUE(load.sheet) << load.reason.toStdString();
        const QString shown = CellText(*load.sheet, "a1");
        // Compared whole, reported by size: a failure must not print megabytes.
        EXPECT_TRUE(shown == QString::fromLatin1(lead) + QString(1'500'000, QChar(u'\n')))
            << "lead \"" << lead << "\": " << shown.size() << " units, " << shown.count(u'\n') << " line ends";
    }
}

TEST(XlsxReader, CommentsAndForeignElementsBetweenCellsChangeNoCell) {
    // Every kind of cell, in the usual tag forms and in others, must come out the same whether or
    // not its row also holds a comment or an element of another namespace.
    const std::string cells[] = {
        "<c r=\"A%\" t=\"s\"><v>0</v></c>",
        "<c r=\"B%\" s=\"1\"><v>95.5</v></c>",
        "<c r=\"C%\" s=\"2\"><v>41977</v></c>",
        "<c r=\"D%\" t=\"inlineStr\"><is><t>行内 &amp; \r\n文本</t></is></c>",
        "<c r=\"E%\" t=\"str\"><f>A1&amp;\"x\"</f><v>公式&#13;</v></c>",
        "<c r=\"F%\" t=\"b\"><v>1</v></c>",
        "<c r=\"G%\" t=\"e\"><v>#DIV/0!</v></c>",
        "<c r=\"H%\" s=\"1\"/>",
        "<c s=\"3\"><v>-7</v></c>",
        "<c><v>1.5E+20</v></c>",
        "<c r=\"L%\" t=\"s\"><v>1</v></c>",
        "<c r=\"M%\" t=\"d\" s=\"2\"><v>2014-12-04T00:00:00</v></c>",
        "<c r=\"N%\"><f t=\"shared\" si=\"0\"/><v> 12 </v></c>",
        "<c r=\"O%\" t=\"s\" s=\"4\"><v>2</v></c>",
        // Tags in less usual forms: other attributes, single quotes, blanks around '='.
        "<c r='P%' s=\"1\" cm=\"1\"><v>3</v></c>",
        "<c  r = \"Q%\"\tt=\"s\"><v>1</v></c>",
        "<c r=\"R%\" r=\"Z%\" s=\"1\"><v>4</v></c>",
        // A value with references, an end tag with a blank, a cell of another row before one of
        // its own row, and a row number written with a zero in front.
        "<c r=\"S%\" t=\"str\"><v>甲&amp;乙&#13;丙</v></c>",
        "<c r=\"T%\"><v>5</v></c >",
        "<c r=\"U1%\"><v>6</v></c>",
        "<c r=\"V%\"><v>7</v></c>",
        "<c r=\"W0%\"><v>8</v></c>",
        // References and a CR past the first sixteen bytes of a value, and at its sixteenth.
        "<c r=\"X%\" t=\"str\"><v>一二三四五六七八&amp;九\r十</v></c>",
        "<c r=\"Y%\" t=\"str\"><v>abcdefghijklmno&lt;p</v></c>",
    };
    // Row tags in the usual form and in others: more attributes, r not first, a prefixed name,
    // single quotes.
    const std::pair<int, std::string> rows[] = {{1, "<row r=\"1\">"},
                                                {2, "<row r=\"2\" spans=\"1:25\">"},
                                                {5, "<row spans=\"1:25\" r=\"5\" x14ac:dyDescent=\"0.25\">"},
                                                {7, "<row r='7' ht=\"20\">"}};
    // Builds the four rows from the templates, putting the row number in place of '%'. Only row 2,
    // the one even row, gets the spoiling text before its cells. Only the first '%' of a template
    // is replaced, so the R cell's second r attribute stays the literal 'Z%'.
    auto sheetXml = [&](const char* spoil) {
        std::string data;
        for (const auto& [row, rowTag] : rows) {
            data += rowTag;
            if (row % 2 == 0) data += spoil;
            for (std::string cell : cells) {
                if (const std::size_t at = cell.find('%'); at != std::string::npos)
                    cell.replace(at, 1, std::to_string(row));
                data += cell;
            }
            data += "</row>\n";
        }
        return data;
    };
    // Three shared items and five styles; s=1 is 0.00, s=2 date 14, s=3 built-in 3, s=4 the text
    // format 165. firstItemSpoil goes at the start of item 0, before its text, and must not change
    // 张三.
    auto load = [&](const std::string& data, const char* firstItemSpoil) {
        XlsxBook book = OneSheet(data);
        book.sharedStrings = SharedStringsXml(std::string("<si>") + firstItemSpoil +
                                                  "<t>张三</t></si>"
                                                  "<si><t xml:space=\"preserve\"> 李 四 </t></si><si><t>王五</t></si>",
                                              3);
        book.styles = StylesXml(
            "<numFmt numFmtId=\"164\" formatCode=\"0.00\"/>"
            "<numFmt numFmtId=\"165\" formatCode=\"&quot;名：&quot;@\"/>",
            {0, 164, 14, 3, 165});
        return Load(book);
    };
    // The unspoilt load is the reference. These spot checks tie it to known texts, so the
    // comparisons below cannot pass with both loads equally wrong.
    const auto plain = load(sheetXml(""), "");
    ASSERT_TRUE(plain);
    EXPECT_EQ(CellText(*plain, "d1"), QStringLiteral("行内 & \n文本"));
    EXPECT_EQ(CellText(*plain, "o1"), QStringLiteral("名：王五"));
    // S's &#13; is a character reference and stays CR, while X's raw CR in its value becomes LF.
    EXPECT_EQ(CellText(*plain, "s1"), QStringLiteral("甲&乙\r丙"));
    EXPECT_EQ(CellText(*plain, "u11"), QStringLiteral("6"));
    EXPECT_EQ(CellText(*plain, "v1"), QStringLiteral("7"));
    EXPECT_EQ(CellText(*plain, "x1"), QStringLiteral("一二三四五六七八&九\n十"));
    EXPECT_EQ(CellText(*plain, "y1"), QStringLiteral("abcdefghijklmno<p"));
    // Two spoilt variants: an XML comment in row 2 with an empty comment in item 0, and a
    // foreign-namespace element in row 2 with an empty phonetic run in item 0. Each must give the
    // same used range, the same cell count, and cell by cell the same place and text.
    for (const auto& [spoil, itemSpoil] :
         {std::pair{"<!-- 注释 -->", "<!-- -->"}, std::pair{"<x:n xmlns:x=\"y\"/>", "<rPh/>"}}) {
        const auto spoilt = load(sheetXml(spoil), itemSpoil);
        ASSERT_TRUE(spoilt) << spoil;
        EXPECT_EQ(UsedRange(*spoilt), UsedRange(*plain)) << spoil;
        ASSERT_EQ(spoilt->cells().size(), plain->cells().size()) << spoil;
        for (std::size_t i = 0; i < plain->cells().size(); ++i) {
            const LoadedSheet::Cell& a = plain->cells()[i];
            const LoadedSheet::Cell& b = spoilt->cells()[i];
            EXPECT_EQ(std::make_pair(a.row, a.column), std::make_pair(b.row, b.column)) << spoil << " cell " << i;
            EXPECT_EQ(plain->TextAt(a.text), spoilt->TextAt(b.text))
                << spoil << " "
                << CellAddress::Format(static_cast<int>(a.row), static_cast<int>(a.column)).toStdString();
        }
    }
}

// The sheet's texts share one block: a text taken from it must outlive the sheet, and changing
// a copy must change neither the sheet nor the texts stored after it.
TEST(XlsxReader, TextsTakenFromTheSheetAreIndependentOfIt) {
    XlsxBook book = OneSheet(
        "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" t=\"s\"><v>1</v></c>"
        "<c r=\"C1\"><v>42</v></c></row>");
    book.sharedStrings = SharedStringsXml("<si><t>张三</t></si><si><t>李四</t></si>", 2);
    auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    QString first = sheet->Text(1, 1);
    // A text ends where its cell's text ends, for the functions that read up to a NUL too.
    EXPECT_EQ(QString::fromUtf16(reinterpret_cast<const char16_t*>(first.utf16())), QStringLiteral("张三"));
    // Copying and then appending or assigning one character makes changed detach, while first and
    // the sheet's A1 and B1 must keep 张三 and 李四.
    QString changed = first;
    changed.append(QStringLiteral("同学"));
    changed[0] = u'王';
    EXPECT_EQ(changed, QStringLiteral("王三同学"));
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("张三"));
    EXPECT_EQ(CellText(*sheet, "b1"), QStringLiteral("李四"));

    QString last = sheet->Text(1, 3);
    // sheet held the test's only reference, so after reset first and last are the only holders of
    // their texts.
    sheet.reset();
    EXPECT_EQ(first, QStringLiteral("张三"));
    EXPECT_EQ(last, QStringLiteral("42"));
    // Now the only holder of the block: changing it in place must still give the right text.
    last.clear();
    // 张三 plus 同学 is four units; chopping one leaves 张三同.
    first.append(QStringLiteral("同学"));
    first.chop(1);
    EXPECT_EQ(first, QStringLiteral("张三同"));
}

TEST(XlsxReader, ACellLongerThanACellHoldsIsRefusedWithItsPlace) {
    // 32767 units is the most a cell may hold, and 32768 is one over.
    const std::string fits(32767, 'x'), over(32768, 'x');
    // 32768 units written as escapes, seven bytes each.
    std::string escaped;
    // Each seven-byte escape decodes to one unit, so 229,376 bytes give 32768 units. The limit
    // counts decoded units, and this case must still be refused.
    for (int i = 0; i < 32768; ++i) escaped += "_x4E2D_";
    auto inlineCell = [](const std::string& reference, const std::string& text) {
        return "<c r=\"" + reference + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
    };
    // Cases with row 0 must load. The others must fail as TooLarge, with a reason that begins with
    // the long cell's row and column, such as row 3, column 3 for C3.
    const struct {
        const char* what;
        std::string sheetData;
        std::string sharedStrings;  // items
        int row, column;            // the long cell's place; 0 when the sheet is read
        qsizetype a1Length = 0;     // when it is read
    } cases[] = {
        {"32767 characters fit", "<row r=\"1\">" + inlineCell("A1", fits) + "<c r=\"B1\" t=\"s\"><v>0</v></c></row>",
         "<si><t>" + fits + "</t></si>", 0, 0, 32767},
        {"a long shared string no cell of the sheet shows", "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
         "<si><t>a</t></si><si><t>" + over + "</t></si>", 0, 0, 1},
        {"a long shared string",
         "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row><row r=\"3\"><c r=\"C3\" t=\"s\"><v>1</v></c></row>",
         "<si><t>a</t></si><si><t>" + over + "</t></si>", 3, 3},
        {"an inline string", "<row r=\"2\">" + inlineCell("B2", over) + "</row>", "", 2, 2},
        {"an inline string of escapes", "<row r=\"2\">" + inlineCell("D2", escaped) + "</row>", "", 2, 4},
        {"a formula's text", "<row r=\"7\"><c r=\"A7\" t=\"str\"><f>REPT(\"x\",32768)</f><v>" + over + "</v></c></row>",
         "", 7, 1},
    };
    for (const auto& c : cases) {
        XlsxBook book = OneSheet(c.sheetData);
        if (!c.sharedStrings.empty()) book.sharedStrings = SharedStringsXml(c.sharedStrings, 2);
        const WorkbookLoad load = LoadBytes(BuildXlsx(book));
        if (c.row == 0) {
            ASSERT_TRUE(load.sheet) << c.what << ": " << load.reason.toStdString();
            EXPECT_EQ(CellText(*load.sheet, "a1").size(), c.a1Length) << c.what;
            if (c.a1Length == 32767) EXPECT_EQ(CellText(*load.sheet, "b1").size(), 32767) << c.what;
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
