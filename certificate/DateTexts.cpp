#include "certificate/DateTexts.h"

namespace DateTexts {
namespace {
const QChar Digits[] = {u'〇', u'一', u'二', u'三', u'四', u'五', u'六', u'七', u'八', u'九'};

// A year is read digit by digit: 二〇二六.
QString YearInNumerals(int year) {
    QString text;
    for (const QChar digit : QString::number(year)) text += digit.isDigit() ? Digits[digit.digitValue()] : digit;
    return text;
}

// A month or day as a number: 十, 十三, 二十, 三十一.
QString CountInNumerals(int value) {
    if (value < 10) return QString(Digits[value]);
    QString text;
    if (value >= 20) text += Digits[value / 10];
    text += u'十';
    if (value % 10 != 0) text += Digits[value % 10];
    return text;
}
}  // namespace

QString InFigures(QDate date) {
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

QString InChineseNumerals(QDate date) {
    return YearInNumerals(date.year()) + u'年' + CountInNumerals(date.month()) + u'月' + CountInNumerals(date.day()) +
           u'日';
}

QStringList All(QDate date) {
    return {InFigures(date), InChineseNumerals(date), date.toString(QStringLiteral("yyyy-MM-dd")),
            date.toString(QStringLiteral("yyyy.MM.dd"))};
}
}  // namespace DateTexts
