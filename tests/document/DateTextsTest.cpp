// Dates as certificates write them.
#include <gtest/gtest.h>

#include "certificate/DateTexts.h"

// Figures drop leading zeros from month and day; numerals spell each year digit alone, with 〇 for
// zero, but write month and day as counted numbers, so 10 is 十 and 20 is 二十.
TEST(DateTexts, FiguresAndChineseNumerals) {
    const struct {
        QDate date;
        const char16_t* figures;
        const char16_t* numerals;
    } cases[] = {
        {QDate(2026, 12, 13), u"2026年12月13日", u"二〇二六年十二月十三日"},
        {QDate(2014, 12, 4), u"2014年12月4日", u"二〇一四年十二月四日"},
        {QDate(2020, 10, 20), u"2020年10月20日", u"二〇二〇年十月二十日"},
        {QDate(2031, 1, 31), u"2031年1月31日", u"二〇三一年一月三十一日"},
        {QDate(2009, 11, 10), u"2009年11月10日", u"二〇〇九年十一月十日"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DateTexts::InFigures(c.date), QString::fromUtf16(c.figures));
        EXPECT_EQ(DateTexts::InChineseNumerals(c.date), QString::fromUtf16(c.numerals));
    }
    // All returns four forms in this order, and the last two pad month and day to two digits.
    EXPECT_EQ(DateTexts::All(QDate(2026, 12, 3)),
              (QStringList{QStringLiteral("2026年12月3日"), QStringLiteral("二〇二六年十二月三日"),
                           QStringLiteral("2026-12-03"), QStringLiteral("2026.12.03")}));
}
