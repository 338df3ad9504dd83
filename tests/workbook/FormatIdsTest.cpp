// Which code a cell's format id stands for: the file's own code when it spells one, the
// built-in table (with the Chinese date forms) only for ids the file leaves undefined. Both
// containers are checked with the same table.

#include <gtest/gtest.h>

#include "tests/workbook/TestWorkbooks.h"
#include "tools/workbook-writers/XlsWriter.h"
#include "tools/workbook-writers/XlsxWriter.h"

#include <cstdio>

using namespace WorkbookWriters;

namespace {
struct Case {
    int id;
    const char16_t* code;  // what the file defines for the id; nullptr: nothing
    double value;
    const char16_t* shown;
};

// 41977 is 2014-12-04; 41977.630 is 15:07:12 that day.
const Case Cases[] = {
    // Codes Gnumeric writes under 50-58, where the built-in table has Chinese date forms.
    {50, u"yyyy-mm-dd", 41977, u"2014-12-04"},
    {51, u"yyyy\"年\"m\"月\"d\"日\"", 41977, u"2014年12月4日"},
    {52, u"0.0", 92.5, u"92.5"},
    {53, u"000", 7, u"007"},
    {54, u"0.0\"分\"", 88.25, u"88.3分"},
    {57, u"\"第\"0\"名\"", 3, u"第3名"},
    // The other Chinese date ids follow the same rule.
    {14, u"m/d/yy", 41977, u"12/4/14"},
    {22, u"yyyy-mm-dd hh:mm", 41977.63, u"2014-12-04 15:07"},
    {31, u"yyyy.m.d", 41977, u"2014.12.4"},
    // Left undefined, the ids keep their Chinese forms.
    {14, nullptr, 41977, u"2014/12/4"},
    {22, nullptr, 41977.63, u"2014/12/4 15:07"},
    {31, nullptr, 41977, u"2014年12月4日"},
    {50, nullptr, 41977, u"2014年12月"},
    {54, nullptr, 41977, u"12月4日"},
    {55, nullptr, 41977.63, u"下午3时07分"},
    {58, nullptr, 41977, u"12月4日"},
    // And so do the other built-in ids.
    {2, u"0.000", 95.5, u"95.500"},
    {2, nullptr, 95.5, u"95.50"},
};

QString ShownInXls(const Case& c) {
    XlsBook book;
    if (c.code) book.formats.push_back({c.id, c.code});
    book.xfFormats = {0, c.id};
    book.sheets.push_back({u"表", {}, 0, NumberCell(1, 1, 1, c.value), true});
    const WorkbookLoad load = LoadBytes(BuildXls(book));
    return load.sheet ? load.sheet->Text(1, 1) : QStringLiteral("(not loaded)");
}

QString ShownInXlsx(const Case& c) {
    XlsxBook book;
    std::string numFmts;
    if (c.code)
        numFmts = "<numFmt numFmtId=\"" + std::to_string(c.id) + "\" formatCode=\"" +
                  QString::fromUtf16(c.code).toHtmlEscaped().toStdString() + "\"/>";
    book.styles = StylesXml(numFmts, {0, c.id});
    char value[32];
    std::snprintf(value, sizeof value, "%.17g", c.value);
    book.sheets.push_back(
        {"表", WorksheetXml(std::string("<row r=\"1\"><c r=\"A1\" s=\"1\"><v>") + value + "</v></c></row>"), "", ""});
    const WorkbookLoad load = LoadBytes(BuildXlsx(book));
    return load.sheet ? load.sheet->Text(1, 1) : QStringLiteral("(not loaded)");
}
}  // namespace

TEST(FormatIds, TheFileOwnCodeWinsAndBuiltInFormsFillTheRest) {
    for (const Case& c : Cases) {
        const std::string what =
            "id " + std::to_string(c.id) + " " + (c.code ? QString::fromUtf16(c.code).toStdString() : "undefined");
        EXPECT_EQ(ShownInXls(c), QString::fromUtf16(c.shown)) << ".xls " << what;
        EXPECT_EQ(ShownInXlsx(c), QString::fromUtf16(c.shown)) << ".xlsx " << what;
    }
}
