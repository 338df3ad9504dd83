/*
 * Turns the texts of number boxes into numbers and back, tolerating leading blanks, full-width
 * digits and trailing text. ReadLeadingNumber does all the parsing for IntegerValue and
 * NumberValue, which differ only in whether a fraction is read; Format and Stepped write a value
 * back as box text, and Truncated converts computed positions to integers.
 */
#include "certificate/Numbers.h"

#include <cmath>
#include <limits>

namespace {
// Full-width digits and signs become their ASCII forms; other characters stay.
char16_t Narrow(char16_t c) {
    // Full-width digits are contiguous, so the offset from ０ gives the digit: ３ becomes 3.
    if (c >= u'０' && c <= u'９') return static_cast<char16_t>(u'0' + (c - u'０'));
    if (c == u'＋') return u'+';
    if (c == u'－') return u'-';
    if (c == u'．') return u'.';
    return c;
}

bool IsBlank(char16_t c) {
    // U+3000 is the ideographic space, so leading full-width blanks are skipped too.
    return c == u' ' || c == u'\t' || c == u'\u3000';
}

// Reads [sign] digits [. digits] from the start of text; false when there are no digits.
bool ReadLeadingNumber(const QString& text, bool allowFraction, double& value) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && IsBlank(text[i].unicode())) ++i;
    bool negative = false;
    // A sign alone counts as no number: "-" or "-元" leaves digits false and the callers return 0.
    if (i < n && (Narrow(text[i].unicode()) == u'+' || Narrow(text[i].unicode()) == u'-')) {
        negative = Narrow(text[i].unicode()) == u'-';
        ++i;
    }
    double result = 0;
    bool digits = false;
    while (i < n) {
        const char16_t c = Narrow(text[i].unicode());
        if (c < u'0' || c > u'9') break;
        result = result * 10 + (c - u'0');
        digits = true;
        ++i;
    }
    // Without a fraction, reading stops at the point, so "12.9" gives 12 with no rounding. A
    // fraction needs no leading digits: ".5" reads 0.5.
    if (allowFraction && i < n && Narrow(text[i].unicode()) == u'.') {
        ++i;
        double scale = 0.1;
        while (i < n) {
            const char16_t c = Narrow(text[i].unicode());
            if (c < u'0' || c > u'9') break;
            result += (c - u'0') * scale;
            scale /= 10;
            digits = true;
            ++i;
        }
    }
    value = negative ? -result : result;
    return digits;
}
}  // namespace

namespace Numbers {
std::int32_t IntegerValue(const QString& text) {
    double value = 0;
    if (!ReadLeadingNumber(text, false, value)) return 0;
    // Digits accumulate in a double, so "99999999999" cannot wrap; it is clamped to 2147483647.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

double NumberValue(const QString& text) {
    double value = 0;
    return ReadLeadingNumber(text, true, value) ? value : 0.0;
}

QString Format(double value) {
    if (value == 0) return QStringLiteral("0");
    // Whole values below 1e13 print with no point or exponent: 19.0 gives "19", while 2.5 falls to
    // the 'g' form. The zero test above also turns -0 into "0".
    if (std::trunc(value) == value && std::fabs(value) < 1e13) return QString::number(static_cast<long long>(value));
    return QString::number(value, 'g', 13);
}

QString Stepped(const QString& text, int direction) {
    return Format(NumberValue(text) + (direction == 1 ? 1 : -1));
}

std::int32_t Truncated(double value) {
    // A NaN cast would be undefined, so it maps to 0; infinities clamp to the range ends.
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}
}  // namespace Numbers
