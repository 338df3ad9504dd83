#pragma once
// A date as certificates write it: "2026年12月13日" in figures, "二〇二六年十二月十三日" in
// Chinese numerals, and the short forms "2026-12-13" and "2026.12.13".

#include <QDate>
#include <QString>
#include <QStringList>

namespace DateTexts {
QString InFigures(QDate date);          // 2026年12月13日
QString InChineseNumerals(QDate date);  // 二〇二六年十二月十三日
// Every form the date box offers, in that order, then 2026-12-13 and 2026.12.13.
QStringList All(QDate date);
}  // namespace DateTexts
