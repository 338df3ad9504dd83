/*
 * Checks that number format codes turn values into the text a spreadsheet cell shows. Covered
 * cases are the General form, digit sections, fractions, dates and times, both date systems, text
 * sections and the built-in codes. Show parses a UTF-16 code into a NumberFormat and calls
 * FormatNumber with the date-system flag, and text goes through FormatText instead. Each test
 * walks a table of code, input and expected text, and streams the code and value on a mismatch so
 * the failing row names itself.
 */
#include <gtest/gtest.h>

#include "workbook/NumberFormat.h"

namespace {
// One row of a table-driven test: a format code, the number given to it and the exact text
// expected, all UTF-16 so codes with CJK literals and currency signs need no escapes.
struct Case {
    const char16_t* code;
    double value;
    const char16_t* expected;
};

// Parses the code anew on each call and formats in the 1900 date system unless date1904 is set;
// only the DateSystems test passes true.
QString Show(const char16_t* code, double value, bool date1904 = false) {
    return NumberFormat(QString::fromUtf16(code)).FormatNumber(value, date1904);
}
}  // namespace

// General keeps at most 15 significant digits and drops trailing zeros: 0.1 + 0.2 is
// 0.30000000000000004 as a double but shows 0.3, and 14.754317602356753 rounds at its fifteenth
// digit to 14.7543176023568. A whole part needing a sixteenth digit switches to exponent form, so
// 999999999999999 stays plain while 1e15 becomes 1E+15, and -0.0 shows no sign.
TEST(GeneralText, ShortestFormWithFifteenDigits) {
    const struct {
        double value;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {95.5, "95.5"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {13800138000, "13800138000"},
        {123456789012345, "123456789012345"},
        {110101199001011000.0, "1.10101199001011E+17"},
        {1e-05, "1E-05"},
        {0.0001, "0.0001"},
        {-7, "-7"},
        {1e15, "1E+15"},
        {999999999999999, "999999999999999"},
        {14.754317602356753, "14.7543176023568"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormats::GeneralText(c.value), QString::fromLatin1(c.expected)) << c.expected;
}

// Rounding is half away from zero on the decimal value: 2.675, stored just below that, still gives
// 2.68, and -2.5 under 0 gives -3. Each trailing comma divides by 1000, so #,##0, turns 1234567
// into 1234.567 and shows 1,235, while 0.0,, gives 1.2. Digit placeholders never cut digits, as
// 20140001 under 000000 shows. An empty section shows nothing, as 0;; does for -5 and 0. _x leaves
// a blank the width of x and ? pads with a blank, while a * fill, [Red] and [$-804] add no text.
TEST(NumberFormat, NumberSections) {
    const Case cases[] = {
        {u"0.00", 95.5, u"95.50"},
        {u"000000", 123, u"000123"},
        {u"00", 7, u"07"},
        {u"000000", 0, u"000000"},
        {u"000000", 20140001, u"20140001"},
        {u"000000", -42, u"-000042"},
        {u"000", 2.5, u"003"},
        {u"000", 999999999999999, u"999999999999999"},
        {u"000", 1e16, u"10000000000000000"},
        {u"0000;(0000)", -7, u"(0007)"},
        {u"#.00", 0.5, u".50"},
        {u"#,##0", 0, u"0"},
        {u"#,##0.00", 1234567.891, u"1,234,567.89"},
        {u"#,##0.00", -1234.5, u"-1,234.50"},
        {u"0.00", 2.675, u"2.68"},
        {u"0.00", 89.125, u"89.13"},
        {u"0", 2.5, u"3"},
        {u"0", -2.5, u"-3"},
        {u"0.0", 87.456, u"87.5"},
        {u"#0.#", 1000, u"1000."},
        {u"0.00E+00", 1234.5678, u"1.23E+03"},
        {u"##0.0E+0", 1234.5678, u"1.2E+3"},
        {u"0.00E+00", 0.00012345, u"1.23E-04"},
        {u"\"第\"0\"名\"", 5, u"第5名"},
        {u"0.0\"分\"", 92.5, u"92.5分"},
        {u"\"¥\"#,##0.00", 1500, u"¥1,500.00"},
        {u"#,##0.00_);(#,##0.00)", 1234.5, u"1,234.50 "},
        {u"#,##0.00_);(#,##0.00)", -1234.5, u"(1,234.50)"},
        {u"#,##0.00;-#,##0.00;\"-\"", 0, u"-"},
        {u"0%", 0.256, u"26%"},
        {u"0.00%", 0.9125, u"91.25%"},
        {u"0;;", -5, u""},
        {u"0;;", 0, u""},
        {u"0;;", 5, u"5"},
        {u"@", 12.5, u"12.5"},
        {u"0.00_ ", 6779.07, u"6779.07 "},
        {u"[Red]0.0", -3.14, u"-3.1"},
        {u"[$¥-804]#,##0", 12345, u"¥12,345"},
        {u"[$-804]0.0", 1.25, u"1.3"},
        {u"#,##0,", 1234567, u"1,235"},
        {u"0.0,,", 1234567, u"1.2"},
        {u"General\"元\"", 5, u"5元"},
        {u"0.0#", 1.5, u"1.5"},
        {u"0.0?", 1.5, u"1.5 "},
        {u"\\$0", 3, u"$3"},
        {u"*-0", 3, u"3"},
        {u"0.000", 1e20, u"100000000000000000000.000"},
        {u"???", 5, u"  5"},
        {u"0.00", 0.005, u"0.01"},
        {u"0.00", 0.004, u"0.00"},
        {u"0.00", 1.0 / 3, u"0.33"},
        {u"#,##0", 999.5, u"1,000"},
        {u"\"$\"#,##0_);\\(\"$\"#,##0\\)", -12, u"($12)"},
    };
    // Each failure reports the code and the value that produced it.
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.code, c.value), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.code).toStdString() << " " << c.value;
}

// With "# ?/?" the denominator has one digit, and a value nearer a whole than any such fraction is
// carried: 0.95 lies 0.05 from 1 but about 0.061 from 8/9, so it shows as 1 followed by the
// fraction's width in blanks.
TEST(NumberFormat, Fractions) {
    const Case cases[] = {
        // A whole part with '#' shows nothing for zero; the blank after it stays.
        {u"# ?/?", 0.5, u" 1/2"},
        {u"# ?/?", 1.25, u"1 1/4"},
        {u"# ?/?", 0.333333, u" 1/3"},
        // The best fraction with one-digit denominators, carried into the whole part at 1.
        {u"# ?/?", 2.71828, u"2 5/7"},
        {u"# ?/?", 0.95, u"1    "},
        {u"# ?/?", 12.99, u"13    "},
        // Whole numbers, zero among them, keep the fraction's width in blanks.
        {u"# ?/?", 3, u"3    "},
        {u"# ?/?", 0, u"0    "},
        {u"# ?/?", 0.001, u"0    "},
        // One section: a negative number gets its sign in front of everything.
        {u"# ?/?", -0.5, u"- 1/2"},
        {u"# ?/?", -1.75, u"-1 3/4"},
        // More denominator digits, better fractions; '?' pads numerators on the left and
        // denominators on the right.
        {u"# ?\?/?\?", 0.5, u"  1/2 "},
        {u"# ?\?/?\?", 2.71828, u"2 51/71"},
        {u"# ?\?/?\?", 12.99, u"12 98/99"},
        {u"# ?\?/?\?", 5.0625, u"5  1/16"},
        {u"# ?\?\?/?\?\?", 3.14159265, u"3  16/113"},
        {u"# ?\?\?/?\?\?", 0.5, u"   1/2  "},
        // No whole part: improper fractions, whole numbers over 1.
        {u"?/?", 1.25, u"5/4"},
        {u"?/?", 3, u"3/1"},
        {u"?/?", 0, u"0/1"},
        {u"?\?/?\?", 0.5, u" 1/2 "},
        {u"?\?/?\?", 100.4, u"502/5 "},
        {u"0/0", 7, u"7/1"},
        // Written denominators: the numerator is rounded to them, and shown over them as they are.
        {u"?/8", 0.5, u"4/8"},
        {u"?/8", 0.3, u"2/8"},
        {u"# ?/8", 1.25, u"1 2/8"},
        {u"# ?/8", 1.99, u"2    "},
        {u"# ?/8", -2.125, u"-2 1/8"},
        {u"#/100", 0.25, u"25/100"},
        {u"#/100", 1.505, u"151/100"},
        {u"# ?\?/100", 1.05, u"1  5/100"},
        {u"# ?/16", 5.0625, u"5 1/16"},
        // A '0' whole part shows its zero; grouping and literals around the fraction stay.
        {u"0 ?/?", 0.5, u"0 1/2"},
        {u"#,##0 ?/?", 1234.5, u"1,234 1/2"},
        {u"\"约\"# ?/?\"斤\"", 2.5, u"约2 1/2斤"},
        {u"# ?/?;(# ?/?)", -1.5, u"(1 1/2)"},
        {u"# ?/?;-# ?/?;\"零\"", 0, u"零"},
        // Too large for exact fractions: the number's digits and a blank fraction.
        {u"# ?/?", 1e16, u"10000000000000000    "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.code, c.value), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.code).toStdString() << " " << c.value;
    // The built-in fraction ids.
    EXPECT_EQ(NumberFormat(NumberFormats::BuiltinCode(12, false)).FormatNumber(1.25, false), QStringLiteral("1 1/4"));
    EXPECT_EQ(NumberFormat(NumberFormats::BuiltinCode(13, false)).FormatNumber(0.5, false), QStringLiteral("  1/2 "));
}

// A section with a condition such as [>100] is not laid out: the whole code falls back to General,
// so 150 shows as 150, not 150.0.
TEST(NumberFormat, LayoutsNotMadeFallBackToGeneral) {
    const Case cases[] = {
        {u"[>100]0.0;0", 150, u"150"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.code, c.value), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.code).toStdString() << " " << c.value;
    // A literal slash with no placeholder after it is only a literal.
    EXPECT_EQ(Show(u"0\"/件\"", 3), QStringLiteral("3/件"));
}

TEST(NumberFormat, DateAndTimeSections) {
    // The whole part is the day serial and the fraction is the time of day, 54429 seconds over
    // 86400.
    const double moment = 41977 + (15 * 3600 + 7 * 60 + 9) / 86400.0;  // 2014-12-04 15:07:09, a Thursday
    // Seconds round to the nearest whole, so 0.99999537037, which is 23:59:59.6, becomes midnight
    // of serial 1, 1900/1/1. Serial 0 shows as day 00 of January 1900, and the 1900 system holds a
    // 29 February at 60, so 61 is 1 March. [h] and [mm] count elapsed hours or minutes past 24 or
    // 60, so 1.5 days is 36 hours. An mm before ss counts minutes rather than months, and [$-F800]
    // or [$-F400] replace the written layout with a long date or time.
    const Case cases[] = {
        {u"yyyy/m/d", moment, u"2014/12/4"},
        {u"yyyy\"年\"m\"月\"d\"日\"", moment, u"2014年12月4日"},
        {u"m/d/yyyy", moment, u"12/4/2014"},
        {u"yyyy-mm-dd", moment, u"2014-12-04"},
        {u"yyyy/m/d h:mm", moment, u"2014/12/4 15:07"},
        {u"h\"时\"mm\"分\"ss\"秒\"", moment, u"15时07分09秒"},
        {u"[DBNum1][$-804]yyyy\"年\"m\"月\"d\"日\"", moment, u"二〇一四年十二月四日"},
        {u"yy-mmm-dd ddd", moment, u"14-Dec-04 Thu"},
        {u"mmmm dddd", moment, u"December Thursday"},
        {u"mmmmm", moment, u"D"},
        {u"[$-804]mmm dddd ddd", moment, u"12月 星期四 周四"},
        {u"aaaa aaa", moment, u"星期四 四"},
        {u"h:mm AM/PM", moment, u"3:07 PM"},
        {u"hh:mm:ss A/P", 0.25, u"06:00:00 A"},
        {u"上午/下午h\"时\"mm\"分\"", moment, u"下午3时07分"},
        {u"h:mm AM/PM", 0, u"12:00 AM"},
        {u"[h]:mm:ss", 1.5, u"36:00:00"},
        {u"[mm]:ss", 0.5 / 24, u"30:00"},
        {u"mm:ss.00", 1.23456 / 86400, u"00:01.23"},
        {u"h:mm:ss", 0.99999537037, u"0:00:00"},   // 23:59:59.6 rolls over
        {u"yyyy/m/d", 0.99999537037, u"1900/1/1"},
        {u"yyyy-mm-dd", 0, u"1900-01-00"},
        {u"yyyy-mm-dd", 59, u"1900-02-28"},
        {u"yyyy-mm-dd", 60, u"1900-02-29"},
        {u"yyyy-mm-dd", 61, u"1900-03-01"},
        {u"[$-F800]dddd, mmmm dd, yyyy", 39304, u"2007年8月10日"},
        {u"[$-F400]h:mm:ss AM/PM", moment, u"15:07:09"},
        {u"d-mmm", 41977, u"4-Dec"},
        {u"mmss.0", 1.25 / 86400, u"0001.3"},
        {u"yyyy/m/d;@", 41977, u"2014/12/4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Show(c.code, c.value), QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.code).toStdString() << " " << c.value;
}

// In the 1904 system serial 0 is 1 January 1904, so the same serial falls 1462 days later than in
// the 1900 system: 43708 is 2019/8/31 in one and 2023/9/1 in the other.
TEST(NumberFormat, DateSystems) {
    EXPECT_EQ(Show(u"yyyy-mm-dd", 0, true), QStringLiteral("1904-01-01"));
    EXPECT_EQ(Show(u"yyyy/m/d", 43708, true), QStringLiteral("2023/9/1"));
    EXPECT_EQ(Show(u"yyyy/m/d", 43708, false), QStringLiteral("2019/8/31"));
    EXPECT_EQ(Show(u"dddd", 0, true), QStringLiteral("Friday"));
    EXPECT_EQ(Show(u"dddd", 1, false), QStringLiteral("Sunday"));
}

// FormatText uses a fourth section, or else a section holding @. A code with neither shows the
// text unchanged, an empty fourth section shows nothing, and each _ pair leaves one blank.
TEST(NumberFormat, TextSections) {
    const struct {
        const char16_t* code;
        const char16_t* text;
        const char16_t* expected;
    } cases[] = {
        {u"@", u"abc", u"abc"},
        {u"\"名：\"@", u"张三", u"名：张三"},
        {u"0.00", u"abc", u"abc"},
        {u"0;-0;0;\"[\"@\"]\"", u"x", u"[x]"},
        {u"0;-0;0;", u"x", u""},
        {u"0;-0;@", u"x", u"x"},
        {u"_(@_)", u"x", u" x "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberFormat(QString::fromUtf16(c.code)).FormatText(QString::fromUtf16(c.text)),
                  QString::fromUtf16(c.expected))
            << QString::fromUtf16(c.code).toStdString();
}

// Ids 14, 31, 57 and 58 resolve to the CJK date layouts written here, while id 5 yields a code
// only when the second argument is true. An empty code formats as General.
TEST(NumberFormat, BuiltinCodes) {
    EXPECT_EQ(NumberFormats::BuiltinCode(14, false), QStringLiteral("yyyy/m/d"));
    EXPECT_EQ(NumberFormats::BuiltinCode(31, false), QStringLiteral("yyyy\"年\"m\"月\"d\"日\""));
    EXPECT_TRUE(NumberFormats::BuiltinCode(5, false).isEmpty());
    EXPECT_FALSE(NumberFormats::BuiltinCode(5, true).isEmpty());
    EXPECT_EQ(NumberFormats::BuiltinCode(57, false), QStringLiteral("yyyy\"年\"m\"月\""));
    EXPECT_EQ(NumberFormats::BuiltinCode(58, false), QStringLiteral("m\"月\"d\"日\""));
    EXPECT_EQ(Show(u"General", 95.5), QStringLiteral("95.5"));
    EXPECT_EQ(Show(u"", 95.5), QStringLiteral("95.5"));
    EXPECT_TRUE(NumberFormat(QStringLiteral("GENERAL")).isGeneral());
    // Chinese office programs spell General their own way, alone or inside a section.
    EXPECT_TRUE(NumberFormat(QStringLiteral("G/通用格式")).isGeneral());
    EXPECT_EQ(Show(u"G/通用格式\"元\"", 12.5), QStringLiteral("12.5元"));
    // The negative section writes its own minus as \- and receives the number without its sign, so
    // -3 shows as -3 and not --3.
    EXPECT_EQ(Show(u"G/通用格式;[Red]\\-G/通用格式", -3), QStringLiteral("-3"));
}

