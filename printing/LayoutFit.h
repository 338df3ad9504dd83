#pragma once
// Whether the texts of a layout stay on the certificate: a long name or a long body piece from a
// spreadsheet runs past the right or the bottom edge of the canvas, and so past the paper.

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

#include "certificate/Layout.h"

class QFontMetricsF;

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

// The same for many layouts in one font: the font is looked up once, not once a certificate.
class TextsPastEdgesInFont {
public:
    TextsPastEdgesInFont(const QString& typeface, int typeSize);
    ~TextsPastEdgesInFont();
    std::vector<TextPastEdge> Of(const CertificateLayout& layout) const;

private:
    double AdvanceOf(const QString& line) const;

    std::unique_ptr<QFontMetricsF> metrics_;  // none for a type size that draws nothing
    int lineStep_ = 0;
    // A roster repeats its body pieces and events on every record: each line is shaped once.
    mutable QHash<QString, double> advances_;
};

// "抬头超出证书右边" …, one line each.
QString DescribeTextsPastEdges(const std::vector<TextPastEdge>& texts);
