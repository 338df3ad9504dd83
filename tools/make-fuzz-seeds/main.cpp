// Writes the seed inputs of the workbook fuzz targets into fuzz/seeds/xlsx and fuzz/seeds/xls:
// small workbooks of our own, each touching a different part of the readers. Run by hand; the
// results are committed.
// Usage: make-fuzz-seeds SOURCE-DIR

#include <cstdio>
#include <fstream>
#include <string>

#include "tools/workbook-writers/XlsWriter.h"
#include "tools/workbook-writers/XlsxWriter.h"

using namespace WorkbookWriters;

namespace {
// Binary mode writes the bytes unchanged, including the NUL separators of parts.txt; an existing
// file at the path is truncated.
void Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The first two rows give explicit r references and the third gives none, so a reader must number
// that row and its cells by position. The cells mix shared, inline (with a phonetic run), boolean,
// error, formula-string and exponent values.
std::string SheetCells() {
    return "<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"B1\" s=\"1\"><v>95.5</v></c>"
           "<c r=\"C1\" t=\"inlineStr\"><is><t>行内</t><rPh><t>x</t></rPh></is></c></row>"
           "<row r=\"2\"><c r=\"A2\" t=\"b\"><v>1</v></c><c r=\"B2\" t=\"e\"><v>#N/A</v></c>"
           "<c r=\"C2\" s=\"2\"><v>41977.5</v></c><c r=\"D2\" t=\"str\"><f>1</f><v>a_x000D_b</v></c></row>"
           "<row><c><v>1E-05</v></c><c s=\"3\"/></row>";
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-fuzz-seeds SOURCE-DIR\n");
        return 2;
    }
    const std::string root = argv[1];
    // The dimension A1:D3 spans the three rows and the columns A to D that SheetCells fills.
    const std::string sheet = WorksheetXml(SheetCells(), "<dimension ref=\"A1:D3\"/>");
    // The second run keeps its leading space through xml:space="preserve".
    const std::string strings = SharedStringsXml("<si><r><t>荣誉</t></r><r><t xml:space=\"preserve\"> 证书</t></r></si>", 1);
    // Custom format ids start at 164; the list is matched by position to the s attributes, so
    // s="2" in SheetCells gets format 165 and s="3" the built-in 14.
    const std::string styles = StylesXml("<numFmt numFmtId=\"164\" formatCode=\"#,##0.00_);[Red]\\(#,##0.00\\)\"/>"
                                         "<numFmt numFmtId=\"165\" formatCode=\"[DBNum1][$-804]yyyy&quot;年&quot;m&quot;月&quot;\"/>",
                                         {0, 164, 165, 14});
    XlsxBook book;
    book.sheets.push_back({"名单", sheet, "hidden", ""});
    book.sheets.push_back({"第二张", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>2</v></c></row>"), "", ""});
    book.sharedStrings = strings;
    book.styles = styles;
    Write(root + "/fuzz/seeds/xlsx/book.xlsx", BuildXlsx(book));
    // The same book again with only the 1904 date flag set, so serials such as 41977.5 are read
    // against the other epoch.
    book.date1904 = true;
    Write(root + "/fuzz/seeds/xlsx/book1904.xlsx", BuildXlsx(book));
    // The split form: sheet, shared strings, styles and workbook parts separated by NUL bytes.
    Write(root + "/fuzz/seeds/xlsx/parts.txt", sheet + std::string(1, '\0') + strings + std::string(1, '\0') + styles);

    XlsBook xls;
    xls.sharedStrings = {u"张三", u"a longer shared string that crosses records 跨越记录的字符串"};
    // The limit of 40 is far below the second shared string's length, so its data cannot fit in
    // one record.
    xls.maxRecordData = 40;
    xls.formats = {{164, u"0.00_ "}, {165, u"yyyy\"年\"m\"月\"d\"日\""}};
    // As in the xlsx book, xf 1 maps to 164 and xf 2 to 165, which the number and RK cells below
    // use.
    xls.xfFormats = {0, 164, 165, 14};
    xls.sheets.push_back({u"第一页", {}, 0,
                          LabelSstCell(1, 1, 0, 0) + LabelSstCell(1, 2, 0, 1) + NumberCell(1, 3, 1, 6779.07) +
                              RkCell(2, 1, 2, RkInteger(41977)) + MulRkCells(2, 2, {{0, RkInteger(5)}, {3, RkInteger(60)}}) +
                              BoolErrCell(3, 1, 0, 1, false) + BoolErrCell(3, 2, 0, 0x2A, true) +
                              FormulaTextCells(3, 3, 0, u"公式") + FormulaNumberCell(3, 4, 1, 1.5) + BlankCell(5, 5, 0) +
                              MulBlankCells(6, 1, 3, 0) + LabelCell(7, 1, 0, u"标签"),
                          true});
    // The stream is kept, because it is written both inside the book and on its own as stream.bin.
    const std::string stream = XlsStream(xls);
    Write(root + "/fuzz/seeds/xls/book.xls", BuildXls(xls));
    Write(root + "/fuzz/seeds/xls/stream.bin", stream);
    XlsBook biff5;
    // This book has biff8 off and codepage 936, and its sheet name and label are given as raw
    // bytes rather than UTF-16 text.
    biff5.biff8 = false;
    biff5.codepage = 936;
    biff5.formatBytes = {{164, "0.0"}};
    biff5.xfFormats = {0, 164};
    biff5.sheets.push_back({{}, "\xB1\xED", 0, LabelBytesCell(1, 1, 0, "\xD5\xC5\xC8\xFD") + NumberCell(1, 2, 1, 92.46), true});
    Write(root + "/fuzz/seeds/xls/biff5.bin", XlsStream(biff5));
    return 0;
}
