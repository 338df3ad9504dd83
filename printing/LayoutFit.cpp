#include "printing/LayoutFit.h"

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "certificate/CertificateRenderer.h"

namespace {
struct Extent {
    double Right = 0;
    double Bottom = 0;
    bool Any = false;
};

// Where a placed text ends, line by line as the renderer draws it: a line break starts the next
// line a line height plus 2 lower.
template <typename Right>
Extent ExtentOf(const PlacedText& placed, const Right& rightOf, double height, int lineStep) {
    Extent extent;
    const QStringList lines = placed.Text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        while (!line.isEmpty() && line.back().isSpace()) line.chop(1);
        if (line.isEmpty()) continue;
        extent.Any = true;
        double right = rightOf(line);
        // A body cell is condensed to its room, and a run centred in it.
        if (placed.Width > 0 && right > placed.Width) right = placed.Width;
        const double left = placed.Width > 0 && placed.Centred ? placed.X + (placed.Width - right) / 2 : placed.X;
        extent.Right = std::max(extent.Right, left + right);
        extent.Bottom = std::max(extent.Bottom, placed.Y + static_cast<double>(i) * lineStep + height);
    }
    return extent;
}

CertificateLayout LayOutAt(const CertificateDocument& document, int typeSize) {
    return LayOutCertificate(document.Settings, CertificateCanvasWidth, CertificateCanvasHeight, typeSize, typeSize,
                             document.SealDiameter);
}
}  // namespace

TextsPastEdgesInFont::TextsPastEdgesInFont(const QString& typeface, int typeSize) {
    if (typeSize <= 0) return;
    metrics_ = std::make_unique<QFontMetricsF>(CertificateRenderer::CanvasFont(typeface, typeSize));
    lineStep_ = static_cast<int>(std::ceil(metrics_->height())) + 2;
}

TextsPastEdgesInFont::~TextsPastEdgesInFont() = default;

double TextsPastEdgesInFont::RightOf(const QString& line) const {
    auto found = rights_.constFind(line);
    if (found != rights_.constEnd()) return *found;
    if (rights_.size() >= 65536) rights_.clear();
    // A glyph's ink may reach past its advance (an italic, a wide Latin face): no ink may pass.
    return *rights_.insert(line,
                           std::max(metrics_->horizontalAdvance(line), metrics_->tightBoundingRect(line).right()));
}

std::vector<TextPastEdge> TextsPastEdgesInFont::Of(const CertificateLayout& layout, int contentWidth) const {
    std::vector<TextPastEdge> past;
    if (!metrics_) return past;
    const auto rightOf = [this](const QString& line) { return RightOf(line); };
    auto check = [&](const QString& what, const std::vector<const PlacedText*>& texts, double bodyRight) {
        TextPastEdge edge{what};
        for (const PlacedText* text : texts) {
            const Extent extent = ExtentOf(*text, rightOf, metrics_->height(), lineStep_);
            if (!extent.Any) continue;
            edge.Right = edge.Right || extent.Right > CertificateCanvasWidth;
            edge.Bottom = edge.Bottom || extent.Bottom > CertificateCanvasHeight;
            edge.BodyRight = edge.BodyRight || extent.Right > bodyRight;
        }
        if (edge.Right || edge.Bottom || edge.BodyRight) past.push_back(edge);
    };
    const double noBodyEdge = INFINITY;
    // The salutation heads the body: it ends where the body's lines may end.
    check(QStringLiteral("抬头"), {&layout.Salutation}, static_cast<double>(layout.Result.TextLeft) + contentWidth);
    std::vector<const PlacedText*> cells;
    cells.reserve(layout.BodyCells.size());
    for (const PlacedText& cell : layout.BodyCells) cells.push_back(&cell);
    check(QStringLiteral("主体内容"), cells, noBodyEdge);
    check(QStringLiteral("落款署名"), {&layout.Signature}, noBodyEdge);
    check(QStringLiteral("落款日期"), {&layout.Date}, noBodyEdge);
    return past;
}

std::vector<TextPastEdge> TextsPastEdges(const CertificateLayout& layout, const CertificateSettings& settings) {
    return TextsPastEdgesInFont(settings.Typeface, settings.TypeSize).Of(layout, settings.ContentWidth);
}

QString DescribeTextsPastEdges(const std::vector<TextPastEdge>& texts) {
    QStringList lines;
    for (const TextPastEdge& text : texts) {
        if (!text.Right && !text.Bottom) {
            lines << QStringLiteral("%1超出内容宽度").arg(text.What);
            continue;
        }
        const QString edges = text.Right && text.Bottom ? QStringLiteral("右边和下边")
                              : text.Right              ? QStringLiteral("右边")
                                                        : QStringLiteral("下边");
        lines << QStringLiteral("%1超出证书%2").arg(text.What, edges);
    }
    return lines.join(QStringLiteral("，"));
}

int ShrinkFloor(int typeSize) {
    if (typeSize <= 0) return typeSize;
    return std::max(1, (typeSize * ShrinkFloorPercent + 99) / 100);
}

TextFitting::TextFitting() = default;
TextFitting::~TextFitting() = default;

std::vector<TextPastEdge> TextFitting::PastEdgesAt(const CertificateDocument& document, int typeSize,
                                                   CertificateLayout* layout) {
    const CertificateSettings& settings = document.Settings;
    std::unique_ptr<TextsPastEdgesInFont>& font = fonts_[{settings.Typeface, typeSize}];
    if (!font) font = std::make_unique<TextsPastEdgesInFont>(settings.Typeface, typeSize);
    CertificateLayout laidOut = LayOutAt(document, typeSize);
    ++layoutsMade_;
    std::vector<TextPastEdge> past = font->Of(laidOut, settings.ContentWidth);
    if (layout) *layout = std::move(laidOut);
    return past;
}

std::vector<TextPastEdge> TextFitting::PastEdges(const CertificateDocument& document, CertificateLayout* layout) {
    return PastEdgesAt(document, document.Settings.TypeSize, layout);
}

namespace {
// Whether every text in `smaller` is past no edge it was not already past in `chosen`.
bool PastNoFurther(const std::vector<TextPastEdge>& smaller, const std::vector<TextPastEdge>& chosen) {
    return std::all_of(smaller.begin(), smaller.end(), [&chosen](const TextPastEdge& text) {
        return std::any_of(chosen.begin(), chosen.end(), [&text](const TextPastEdge& before) {
            return before.What == text.What && (before.Right || !text.Right) && (before.Bottom || !text.Bottom) &&
                   (before.BodyRight || !text.BodyRight);
        });
    });
}
}  // namespace

CertificateFit TextFitting::Fit(const CertificateDocument& document) {
    CertificateFit fit;
    const int chosen = document.Settings.TypeSize;
    CertificateLayout chosenLayout;
    fit.Past = PastEdgesAt(document, chosen, &chosenLayout);
    fit.FittedSize = chosen;
    fit.FittedLayout = chosenLayout;
    if (fit.Past.empty()) return fit;
    fit.PastWhenFitted = fit.Past;
    // Each size is laid out afresh (a smaller one puts more cells on a line and the lines closer),
    // going down from the chosen size: the first that fits is the largest that does.
    for (int size = chosen - 1; size >= ShrinkFloor(chosen); --size) {
        fit.FittedSize = size;
        fit.PastWhenFitted = PastEdgesAt(document, size, &fit.FittedLayout);
        if (fit.PastWhenFitted.empty()) return fit;
    }
    // Nothing fits. The floor helps only where it passes no edge the chosen size does not: a
    // smaller size can also put the body on lines it had none at (a body narrower than a cell),
    // pushing the signature off the page. Then the record keeps its size and prints as previewed.
    if (!PastNoFurther(fit.PastWhenFitted, fit.Past)) {
        fit.FittedSize = chosen;
        fit.PastWhenFitted = fit.Past;
        fit.FittedLayout = std::move(chosenLayout);
    }
    return fit;
}

CertificateDocument ShrunkToFit(CertificateDocument document, const CertificateFit& fit) {
    if (fit.FittedSize > 0) document.Settings.TypeSize = fit.FittedSize;
    return document;
}
