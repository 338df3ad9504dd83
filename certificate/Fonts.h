#pragma once
#include <QString>

// The installed family that draws a typeface name: the Windows Chinese names (宋体, SimSun,
// 黑体, 微软雅黑 …) become Noto CJK families; other names are passed on unchanged.
QString ResolveTypeface(const QString& name);
// Registers the same mapping as Qt font substitutions, for the controls.
void InstallFontSubstitutions();
// The sans CJK family for the controls.
QString UserInterfaceFamily();
