#pragma once
#include <QString>
#include <QStringList>

// The installed family that draws a typeface name: the Windows Chinese names (宋体, SimSun,
// 黑体, 微软雅黑 …) become Noto CJK families; other names are passed on unchanged.
QString ResolveTypeface(const QString& name);
// The families a typeface is drawn with, in order: the resolved family, then the families that
// hold the rare characters it lacks (Hanazono Mincho: every CJK extension up to F), so that
// every character draws and none becomes a box.
QStringList TypefaceFamilies(const QString& name);

// Registers the same mapping as Qt font substitutions, for the controls, and the rare-character
// families behind the controls' own family.
void InstallFontSubstitutions();
// The sans CJK family for the controls.
QString UserInterfaceFamily();
