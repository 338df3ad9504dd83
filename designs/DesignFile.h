#pragma once
// A design on disk (*.tessaly): a ZIP archive holding design.json and the picture files exactly
// as the user imported them. design.json starts with its format version; a reader takes any
// file of its own major version (unknown keys are ignored) and refuses a newer one. The keys are
// listed in the README. A roster beside the design, or in a folder below it, is kept by a path
// relative to the design, so the two can be moved together.

#include <QString>

#include "designs/Design.h"

// The format this program writes: a newer major version is refused, a newer minor one read.
constexpr int DesignFormatMajor = 1;
constexpr int DesignFormatMinor = 0;

// The file name filter of the design dialogs.
QString DesignFileFilter();

// Reads a design. False with the reason in words for the user when the file cannot be read, is
// no design, is damaged, is of a newer format, or holds a picture that cannot be decoded; then
// `design` is left as it was. The roster's path comes back absolute; whether that file exists is
// not looked at here.
bool ReadDesign(const QString& path, Design& design, QString& failure);

// Writes the design under a temporary name in the target's folder and renames it over the
// target (files/SafeFile), so a failure leaves the old file whole. A link as the target is
// refused.
bool WriteDesign(const QString& path, const Design& design, QString& failure);

// The design's name as the title bar shows it: the file name without ".tessaly".
QString DesignName(const QString& path);
