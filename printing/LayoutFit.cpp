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
Extent ExtentOf(const PlacedText& placed, const QFontMetricsF& metrics, int lineStep) {
    Extent extent;
    const QStringList lines = placed.Text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        if (line.isEmpty()) continue;
        extent.Any = true;
        extent.Right = std::max(extent.Right, placed.X + metrics.horizontalAdvance(line));
        extent.Bottom = std::max(extent.Bottom, placed.Y + static_cast<double>(i) * lineStep + metrics.height());
    }
    return extent;
}
}  // namespace

std::vector<TextPastEdge> TextsPastEdges(const CertificateLayout& layout, const QString& typeface, int typeSize) {
    std::vector<TextPastEdge> past;
    if (typeSize <= 0) return past;
    const QFontMetricsF metrics(CertificateRenderer::CanvasFont(typeface, typeSize));
    const int lineStep = static_cast<int>(std::ceil(metrics.height())) + 2;
    auto check = [&](const QString& what, const std::vector<const PlacedText*>& texts) {
        TextPastEdge edge{what};
        for (const PlacedText* text : texts) {
            const Extent extent = ExtentOf(*text, metrics, lineStep);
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
