#pragma once
// Numbers as the boxes hold them.

#include <QString>
#include <cstdint>

namespace Numbers {
// The leading decimal integer: blanks skipped, optional sign, full-width digits and signs read
// as ASCII; 0 without one. Clamped to the 32-bit range.
std::int32_t IntegerValue(const QString& text);
// The leading decimal number read the same way, with an optional fraction.
double NumberValue(const QString& text);
// Shortest decimal form with up to 13 significant digits: "19", "0", "-1", "2.5".
QString Format(double value);
// The truncation every layout and page position is worked out with: toward zero, held to the
// 32-bit range so that absurd settings cannot overflow; 0 for a value that is not a number.
std::int32_t Truncated(double value);
// A read-only number box's text after one step of its spin button: up (direction 1) adds one,
// anything else takes one away; no bounds.
QString Stepped(const QString& text, int direction);
}  // namespace Numbers
