#include "printing/LayoutFit.h"

#include <QFontMetricsF>
#include <QStringList>

#include <cmath>

#include "certificate/CertificateDocument.h"
#include "certificate/CertificateRenderer.h"

namespace {
struct Extent {
    double Right = 0;
    double Bottom = 0;
    bool Any = false;
};

// Where a placed text ends, line by line as the renderer draws it: a line break starts the next
// line a line height plus 2 lower.
template <typename Advance>
Extent ExtentOf(const PlacedText& placed, const Advance& advanceOf, double height, int lineStep) {
    Extent extent;
    const QStringList lines = placed.Text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        if (line.isEmpty()) continue;
        extent.Any = true;
        double advance = advanceOf(line);
        // A body cell is condensed to its room, and a run centred in it.
        if (placed.Width > 0 && advance > placed.Width) advance = placed.Width;
        const double left = placed.Width > 0 && placed.Centred ? placed.X + (placed.Width - advance) / 2 : placed.X;
        extent.Right = std::max(extent.Right, left + advance);
        extent.Bottom = std::max(extent.Bottom, placed.Y + static_cast<double>(i) * lineStep + height);
    }
    return extent;
}
}  // namespace

TextsPastEdgesInFont::TextsPastEdgesInFont(const QString& typeface, int typeSize) {
    if (typeSize <= 0) return;
    metrics_ = std::make_unique<QFontMetricsF>(CertificateRenderer::CanvasFont(typeface, typeSize));
    lineStep_ = static_cast<int>(std::ceil(metrics_->height())) + 2;
}

TextsPastEdgesInFont::~TextsPastEdgesInFont() = default;

double TextsPastEdgesInFont::AdvanceOf(const QString& line) const {
    auto found = advances_.constFind(line);
    if (found != advances_.constEnd()) return *found;
    if (advances_.size() >= 65536) advances_.clear();
    return *advances_.insert(line, metrics_->horizontalAdvance(line));
}

std::vector<TextPastEdge> TextsPastEdgesInFont::Of(const CertificateLayout& layout) const {
    std::vector<TextPastEdge> past;
    if (!metrics_) return past;
    auto check = [&](const QString& what, const std::vector<const PlacedText*>& texts) {
        TextPastEdge edge{what};
        for (const PlacedText* text : texts) {
            const Extent extent =
                ExtentOf(*text, [this](const QString& line) { return AdvanceOf(line); }, metrics_->height(), lineStep_);
            if (!extent.Any) continue;
            edge.Right = edge.Right || extent.Right > CertificateCanvasWidth;
            edge.Bottom = edge.Bottom || extent.Bottom > CertificateCanvasHeight;
        }
        if (edge.Right || edge.Bottom) past.push_back(edge);
    };
    check(QStringLiteral("抬头"), {&layout.Salutation});
    std::vector<const PlacedText*> cells;
    cells.reserve(layout.BodyCells.size());
    for (const PlacedText& cell : layout.BodyCells) cells.push_back(&cell);
    check(QStringLiteral("主体内容"), cells);
    check(QStringLiteral("落款署名"), {&layout.Signature});
    check(QStringLiteral("落款日期"), {&layout.Date});
    return past;
}

std::vector<TextPastEdge> TextsPastEdges(const CertificateLayout& layout, const QString& typeface, int typeSize) {
    return TextsPastEdgesInFont(typeface, typeSize).Of(layout);
}

QString DescribeTextsPastEdges(const std::vector<TextPastEdge>& texts) {
    QStringList lines;
    for (const TextPastEdge& text : texts) {
        const QString edges = text.Right && text.Bottom ? QStringLiteral("右边和下边")
                              : text.Right              ? QStringLiteral("右边")
                                                        : QStringLiteral("下边");
        lines << QStringLiteral("%1超出证书%2").arg(text.What, edges);
    }
    return lines.join(QStringLiteral("，"));
}
