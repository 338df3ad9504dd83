// Numbers and dates under [DBNum1], [DBNum2] and [DBNum3] shown in Chinese numerals, as Excel and
// WPS show them for Chinese: lower-case numerals with units (一万二千三百二十三, 10 as 一十, a
// zero between digits as 〇), the financial upper case (壹万贰仟叁佰贰拾叁, zero 零), and
// full-width digits with units (１万２千３百２十３); the decimals digit by digit; dates with the
// year digit by digit and the other parts in words (二〇二六年十二月十三日).

#include <gtest/gtest.h>

#include "tests/workbook/TestWorkbooks.h"
#include "tools/workbook-writers/XlsWriter.h"
#include "workbook/NumberFormat.h"

namespace {
struct Case {
    const char16_t* code;
    double value;
    const char16_t* shown;
};

QString Show(const char16_t* code, double value) {
    return NumberFormat(QString::fromUtf16(code)).FormatNumber(value, false);
}

// 2026-12-13 15:07:09
constexpr double Moment = 46369 + (15 * 3600 + 7 * 60 + 9) / 86400.0;
}  // namespace

TEST(ChineseNumerals, NumbersUnderGeneralIntegerAndDecimalCodes) {
    const Case cases[] = {
        {u"[DBNum1][$-804]General", 12323, u"一万二千三百二十三"},
        {u"[DBNum2][$-804]General", 12323, u"壹万贰仟叁佰贰拾叁"},
        {u"[DBNum3][$-804]General", 12323, u"１万２千３百２十３"},
        {u"[DBNum1]General", 10, u"一十"},
        {u"[DBNum1]General", 15, u"一十五"},
        {u"[DBNum1]General", 7, u"七"},
        {u"[DBNum1]General", 0, u"〇"},
        {u"[DBNum2]General", 0, u"零"},
        {u"[DBNum1]0", 1034, u"一千〇三十四"},
        {u"[DBNum2]0", 1034, u"壹仟零叁拾肆"},
        {u"[DBNum1]0", 10001, u"一万〇一"},
        {u"[DBNum1]0", 10100, u"一万〇一百"},
        {u"[DBNum1]0", 100000, u"一十万"},
        {u"[DBNum2]General", 1000010, u"壹佰万零壹拾"},
        {u"[DBNum1]General", 100000000, u"一亿"},
        {u"[DBNum1]General", 123456789, u"一亿二千三百四十五万六千七百八十九"},
        {u"[DBNum1]General", 100000001, u"一亿〇一"},
        {u"[DBNum1]General", 1200000000000, u"一万二千亿"},
        {u"[DBNum1][$-804]General", 12.3456789, u"一十二.三四五六七八九"},
        {u"[DBNum2]0.00", 2026.5, u"贰仟零贰拾陆.伍零"},
        {u"[DBNum1]0", 12.6, u"一十三"},
        {u"[DBNum2]General", -3, u"-叁"},
        {u"[DBNum2]#,##0\"元\"", 5000, u"伍仟元"},
        {u"[DBNum1]\"第\"0\"名\"", 3, u"第三名"},
        // The code's own text keeps its digits.
        {u"[DBNum1]\"初一(1)班第\"0\"名\"", 12, u"初一(1)班第一十二名"},
        {u"[DBNum1]0;[DBNum2]\"负\"0", -12, u"负壹拾贰"},
        // Traditional Chinese locales write the traditional characters.
        {u"[DBNum2][$-404]General", 12323, u"壹萬貳仟參佰貳拾參"},
        {u"[DBNum1][$-C04]General", 20000, u"二萬"},
        // Numerals of another language are not laid out: the number shows as General.
        {u"[DBNum1][$-411]General", 12323, u"12323"},
        {u"[DBNum4]General", 12323, u"12323"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.code, c.value), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.code).toStdString() << " " << c.value;
}

TEST(ChineseNumerals, Dates) {
    const Case cases[] = {
        {u"[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"", Moment, u"二〇二六年十二月十三日"},
        {u"[DBNum2][$-804]yyyy\"年\"m\"月\"d\"日\"", Moment, u"贰零贰陆年拾贰月拾叁日"},
        {u"[DBNum3][$-804]yyyy\"年\"m\"月\"d\"日\"", Moment, u"２０２６年十２月十３日"},
        {u"[DBNum1][$-804]m\"月\"d\"日\"", 46327, u"十一月一日"},
        {u"[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"", 46328, u"二〇二六年十一月二日"},
        {u"[DBNum1][$-804]h\"时\"mm\"分\"", Moment, u"十五时七分"},
        {u"[DBNum2][$-804]d\"日\"", 46346, u"贰拾日"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.code, c.value), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.code).toStdString() << " " << c.value;
}

namespace {
// What the rosters in fixtures/numerals show in column A, row by row after the heading (see
// tools/make-numeral-fixtures.py).
const char16_t* const RosterShows[] = {
    u"一万二千三百二十三",
    u"壹万贰仟叁佰贰拾叁",
    u"１万２千３百２十３",
    u"一十",
    u"一千〇三十四",
    u"壹仟零叁拾肆",
    u"壹佰万零壹拾",
    u"一十二.五",
    u"第三名",
    u"伍仟元",
    u"二〇二六年十二月十三日",
    u"贰零贰陆年拾贰月拾叁日",
    u"２０２６年十２月十３日",
};
}  // namespace

TEST(ChineseNumerals, RostersWrittenByOpenpyxlAndGnumericShowThem) {
    for (const char* name : {"numerals.xlsx", "numerals.xls"}) {
        SCOPED_TRACE(name);
        const WorkbookLoad load = LoadWorkbook(QStringLiteral(TESSALY_SOURCE_DIR "/tests/workbook/fixtures/numerals/") +
                                               QString::fromLatin1(name));
        ASSERT_TRUE(load.sheet) << load.reason.toStdString();
        int row = 2;
        for (const char16_t* shown : RosterShows) {
            const std::string cell = "a" + std::to_string(row);
            EXPECT_EQ(CellText(*load.sheet, cell.c_str()), QString::fromUtf16(shown))
                << cell << " " << CellText(*load.sheet, ("b" + std::to_string(row)).c_str()).toStdString();
            ++row;
        }
    }
}

TEST(ChineseNumerals, AnXlsFormatRecordWithNumerals) {
    using namespace WorkbookWriters;
    XlsBook book;
    book.sheets.push_back({u"名次", {}, 0, NumberCell(1, 1, 1, 12323) + NumberCell(2, 1, 2, 46369), true});
    book.formats = {{164, u"[DBNum2][$-804]General"}, {165, u"[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\""}};
    book.xfFormats = {0, 164, 165};
    const WorkbookLoad load = LoadBytes(BuildXls(book));
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    EXPECT_EQ(CellText(*load.sheet, "a1"), QStringLiteral("壹万贰仟叁佰贰拾叁"));
    EXPECT_EQ(CellText(*load.sheet, "a2"), QStringLiteral("二〇二六年十二月十三日"));
}
