// The rules the windows apply, as plain functions over plain values.
#include <gtest/gtest.h>

#include "certificate/Numbers.h"
#include "certificate/PrintGeometry.h"
#include "records/Records.h"
#include "templates/TemplateStore.h"

// These cases put the lower edge between 10 and 11 in width and between 15 and 16 in height. Zero
// and negative sizes are refused, and a size ten times larger is still printable.
TEST(Rules, PrintableCertificateSize) {
    const struct {
        int width, height;
        bool printable;
    } cases[] = {{245, 170, true}, {11, 16, true},  {10, 170, false}, {245, 15, false}, {0, 0, false},
                 {-245, 170, false}, {245, -1, false}, {2970, 2100, true}};
    for (const auto& c : cases)
        EXPECT_EQ(PrintableCertificateSize(c.width, c.height), c.printable) << c.width << " x " << c.height;
}

// Per these cases, every direction other than 1 steps down, text that is empty or not a number
// counts as 0, and full-width digits are read. Stepping up from int's maximum gives 2147483648,
// with no wrap.
TEST(Rules, SpinStepping) {
    const struct {
        const char16_t* before;
        int direction;
        const char16_t* after;
    } cases[] = {{u"18", 1, u"19"},   {u"0", -1, u"-1"},    {u"-1", 1, u"0"},     {u"120", 0, u"119"},
                 {u"120", 2, u"119"}, {u"2.5", 1, u"3.5"},  {u"", 1, u"1"},       {u"abc", -1, u"-1"},
                 {u"１８", 1, u"19"},  {u"2147483647", 1, u"2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(Numbers::Stepped(QString::fromUtf16(c.before), c.direction), QString::fromUtf16(c.after))
            << QString::fromUtf16(c.before).toStdString() << " " << c.direction;
}

// Only the leading digits are kept, with leading zeros dropped. A minus sign survives only
// directly before them, so "--3" and "3-" both give 3. Zero clears the field, and larger values
// are clamped to int's range.
TEST(Rules, HeaderRowNumber) {
    const struct {
        const char16_t* typed;
        const char16_t* kept;
    } cases[] = {{u"1", u"1"},          {u"0", u""},           {u"", u""},
                 {u"007", u"7"},        {u"-3", u"-3"},        {u"--3", u"3"},
                 {u"3-", u"3"},         {u"12abc", u"12"},     {u"abc", u""},
                 {u"99999999999", u"2147483647"}, {u"-99999999999", u"-2147483648"}};
    for (const auto& c : cases)
        EXPECT_EQ(NormaliseHeaderRowText(QString::fromUtf16(c.typed)), QString::fromUtf16(c.kept))
            << QString::fromUtf16(c.typed).toStdString();
}

// Ordinary and full-width spaces are removed anywhere in the name. A byte-order mark, zero-width
// spaces and tabs or line breaks are stripped only at the ends, while a tab or zero-width space
// inside the name stays.
TEST(Rules, SavedTemplateName) {
    const struct {
        const char16_t* typed;
        const char16_t* saved;
    } cases[] = {{u"运动会", u"运动会"}, {u" 跳绳 专用 ", u"跳绳专用"}, {u"　全角　", u"全角"}, {u"   ", u""},
                 {u"a'b", u"a'b"},     {u"tab\there", u"tab\there"},
                 {u"\ufeff运动会", u"运动会"}, {u"运动会\u200b", u"运动会"}, {u"\t跳绳\r\n", u"跳绳"},
                 {u"跳\u200b绳", u"跳\u200b绳"}};
    for (const auto& c : cases)
        EXPECT_EQ(SavedTemplateName(QString::fromUtf16(c.typed)), QString::fromUtf16(c.saved));
}
