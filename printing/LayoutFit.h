#pragma once
// Whether the texts of a layout stay on the certificate: a long name or a long body piece from a
// spreadsheet runs past the right or the bottom edge of the canvas, and so past the paper.

#include <QString>

#include <vector>

#include "certificate/Layout.h"

struct TextPastEdge {
    QString What;  // "抬头", "主体内容", "落款署名", "落款日期"
    bool Right = false;
    bool Bottom = false;
    friend bool operator==(const TextPastEdge&, const TextPastEdge&) = default;
};

// The texts that end past the canvas's right edge (their last glyph's advance) or bottom edge
// (their last line's descent), measured in the font the renderer draws them with. Blanks at the
// end of a text draw nothing and do not count.
std::vector<TextPastEdge> TextsPastEdges(const CertificateLayout& layout, const QString& typeface, int typeSize);

// "抬头超出证书右边" …, one line each.
QString DescribeTextsPastEdges(const std::vector<TextPastEdge>& texts);
