/*
 * Checks how Numbers reads a leading integer or number from text and how it formats doubles in
 * their shortest form.
 */
#include <gtest/gtest.h>

#include "certificate/Numbers.h"

TEST(Numbers, IntegerValueReadsTheLeadingInteger) {
    const struct {
        const char16_t* text;
        int expected;
    } cases[] = {
        {u"18", 18},     {u"  -7abc", -7}, {u"+3", 3},          {u"abc", 0},    {u"", 0},
        {u"１２", 12},   {u"－５", -5},    {u"12.9", 12},       {u"-", 0},      {u"\u3000 42", 42},
        {u"99999999999", 2147483647},      {u"-99999999999", -2147483647 - 1},
    };
    // The cases skip leading spaces, the ideographic one too, read full-width digits and signs,
    // stop at the first non-digit, give 0 where no digit comes first, and clamp overflow to the
    // int range.
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::IntegerValue(QString::fromUtf16(c.text)), c.expected) << QString::fromUtf16(c.text).toStdString();
}

TEST(Numbers, FormatGivesTheShortestFormWithThirteenDigits) {
    EXPECT_EQ(Numbers::Format(19), QStringLiteral("19"));
    EXPECT_EQ(Numbers::Format(0), QStringLiteral("0"));
    EXPECT_EQ(Numbers::Format(-1), QStringLiteral("-1"));
    EXPECT_EQ(Numbers::Format(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(Numbers::Format(Numbers::NumberValue(QStringLiteral("0")) - 1), QStringLiteral("-1"));
    EXPECT_DOUBLE_EQ(Numbers::NumberValue(QStringLiteral(" 12.5kg")), 12.5);
}
