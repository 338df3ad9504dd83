/*
 * Turns a typeface name into the families that draw it: Windows Chinese names map to one of two
 * Noto CJK families, depending on whether the style has serifs, and the two Hanazono families
 * follow any family as fallbacks for rare characters. InstallFontSubstitutions puts the same table
 * into Qt's substitution list, so the controls resolve names the same way.
 */
#include "certificate/Fonts.h"

#include <QFont>

#include <utility>

namespace {
const QString SerifFamily = QStringLiteral("Noto Serif CJK SC");
const QString SansFamily = QStringLiteral("Noto Sans CJK SC");
// Hanazono Mincho A holds the basic block and extension A, B the extensions B to F.
const QStringList RareCharacterFamilies{QStringLiteral("HanaMinA"), QStringLiteral("HanaMinB")};

// Song and Fang Song styles have serifs; the rest are closest to the sans.
const std::pair<const char16_t*, bool> WindowsChineseFamilies[] = {
    {u"宋体", true},      {u"SimSun", true},      {u"新宋体", true},   {u"NSimSun", true},
    {u"仿宋", true},      {u"FangSong", true},    {u"仿宋_GB2312", true}, {u"华文宋体", true},
    {u"华文仿宋", true},  {u"楷体", true},        {u"KaiTi", true},    {u"楷体_GB2312", true},
    {u"华文楷体", true},  {u"黑体", false},       {u"SimHei", false},  {u"微软雅黑", false},
    {u"Microsoft YaHei", false}, {u"华文黑体", false}, {u"等线", false}, {u"DengXian", false},
    {u"幼圆", false},     {u"YouYuan", false},    {u"隶书", true},     {u"LiSu", true},
};
}  // namespace

QString ResolveTypeface(const QString& name) {
    // The match ignores case, so "simsun" finds SimSun; a name not in the table, such as "Arial",
    // comes back as it was given.
    for (const auto& [windowsName, serif] : WindowsChineseFamilies)
        if (name.compare(QString::fromUtf16(windowsName), Qt::CaseInsensitive) == 0)
            return serif ? SerifFamily : SansFamily;
    return name;
}

QStringList TypefaceFamilies(const QString& name) {
    return QStringList{ResolveTypeface(name)} + RareCharacterFamilies;
}

void InstallFontSubstitutions() {
    for (const auto& [windowsName, serif] : WindowsChineseFamilies)
        QFont::insertSubstitution(QString::fromUtf16(windowsName), serif ? SerifFamily : SansFamily);
    // Each Noto family gets both Hanazono families as substitutions, with HanaMinA listed before
    // HanaMinB.
    for (const QString& family : {SerifFamily, SansFamily}) QFont::insertSubstitutions(family, RareCharacterFamilies);
}

QString UserInterfaceFamily() {
    return SansFamily;
}
