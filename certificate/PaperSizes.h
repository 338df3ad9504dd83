#pragma once
// The customary certificate paper sizes offered by `组合框_证书纸型`.

#include <QString>

#include <optional>

struct PaperSize {
    const char16_t* ItemText;
    int WidthMm;
    int HeightMm;
};

inline constexpr PaperSize PaperSizeTable[] = {
    {u"16开 245*170 mm", 245, 170},  {u"16开长 225*180 mm", 225, 180}, {u"10开 289*210 mm", 289, 210},
    {u"8开 345*240 mm", 345, 240},   {u"大8开 415*298 mm", 415, 298}, {u"小方形 375*195 mm", 375, 195},
    {u"大方形 435*225 mm", 435, 225}, {u"B5 257*182 mm", 257, 182},    {u"A5 210*148 mm", 210, 148},
    {u"A4 297*210 mm", 297, 210},
};

// The row whose item text is exactly `itemText`.
std::optional<PaperSize> FindPaperSize(const QString& itemText);
