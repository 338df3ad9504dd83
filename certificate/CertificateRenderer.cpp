#include "certificate/CertificateRenderer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

#include "certificate/DrawnText.h"
#include "certificate/Fonts.h"

namespace {
struct PainterStateGuard {
    explicit PainterStateGuard(QPainter& painter) : Painter(painter) { painter.save(); }
    ~PainterStateGuard() { Painter.restore(); }
    QPainter& Painter;
};

bool Raster(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device && device->devType() == QInternal::Image;
}

// The device pixels a rectangle of the painter covers, held to what a print of SealPrintDotsPerInch
// needs on a device of a higher resolution.
QSize PixelsFor(const QPainter& painter, const QRectF& rect, bool limitToPrint) {
    QSizeF pixels = painter.deviceTransform().mapRect(rect).size();
    const QPaintDevice* device = painter.device();
    if (limitToPrint && !Raster(painter) && device && device->logicalDpiX() > SealPrintDotsPerInch)
        pixels *= SealPrintDotsPerInch / device->logicalDpiX();
    return {std::max(1, static_cast<int>(std::lround(pixels.width()))),
            std::max(1, static_cast<int>(std::lround(pixels.height())))};
}

const QRectF CanvasRect(0, 0, CertificateCanvasWidth, CertificateCanvasHeight);
}  // namespace

QFont CertificateRenderer::CanvasFont(const QString& typeface, int typeSize) {
    QFont font;
    font.setFamilies(TypefaceFamilies(typeface));
    // 96 pixels per inch: 18 pt is 24 px. Sizes of 0 or below draw nothing.
    if (typeSize > 0) font.setPixelSize(std::max(1, static_cast<int>(typeSize * 96.0 / 72.0 + 0.5)));
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

void CertificateRenderer::UseFont(const QString& typeface, int typeSize) {
    if (typeface == fontTypeface_ && typeSize == fontSize_) return;
    fontTypeface_ = typeface;
    fontSize_ = typeSize;
    font_ = CanvasFont(typeface, typeSize);
    shaped_.clear();
    laidOut_.clear();
    advances_.clear();
    inkRights_.clear();
    const QFontMetricsF metrics(font_);
    ascent_ = metrics.ascent();
    lineStep_ = static_cast<int>(std::ceil(metrics.height())) + 2;
}

namespace {
// The key of a text drawn condensed: each is drawn under one transform only, so that its shaping
// is never redone for another.
QString StretchKey(const QString& line, int stretch) {
    return stretch == 100 ? line : QString::number(stretch) + QChar(0x1F) + line;
}
}  // namespace

qreal CertificateRenderer::AdvanceOf(const QString& text) {
    auto found = advances_.constFind(text);
    if (found != advances_.constEnd()) return *found;
    if (advances_.size() >= 4096) advances_.clear();
    return *advances_.insert(text, QFontMetricsF(font_).horizontalAdvance(text));
}

qreal CertificateRenderer::InkRightOf(const QString& text) {
    auto found = inkRights_.constFind(text);
    if (found != inkRights_.constEnd()) return *found;
    if (inkRights_.size() >= 4096) inkRights_.clear();
    return *inkRights_.insert(text, QFontMetricsF(font_).tightBoundingRect(text).right());
}

const QStaticText& CertificateRenderer::Shaped(const QString& line, int stretch) {
    // Every change of a setting draws the same few texts again; shaping each once per font keeps
    // that cheap. The cache is bounded: a very long body simply starts it afresh.
    const QString key = StretchKey(line, stretch);
    auto found = shaped_.constFind(key);
    if (found != shaped_.constEnd()) return *found;
    if (shaped_.size() >= 4096) shaped_.clear();
    QStaticText text(line);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font_);
    return *shaped_.insert(key, text);
}

const QTextLayout& CertificateRenderer::LaidOut(const QString& line, int stretch) {
    const QString key = StretchKey(line, stretch);
    auto found = laidOut_.constFind(key);
    if (found != laidOut_.constEnd()) return **found;
    if (laidOut_.size() >= 4096) laidOut_.clear();
    auto layout = std::make_shared<QTextLayout>(line, font_);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine only = layout->createLine();
    only.setPosition(QPointF(0, 0));
    layout->endLayout();
    return **laidOut_.insert(key, std::move(layout));
}

void CertificateRenderer::DrawCell(QPainter& painter, const PlacedText& cell) {
    // A run is measured by its advance, which centring divides; a two-unit character by its ink,
    // which may pass its advance but must stay out of the next cell.
    // A pixel of the room is kept clear of ink, so that smoothed edges of neighbours never meet.
    const qreal extent = cell.Centred ? AdvanceOf(cell.Text) : InkRightOf(cell.Text);
    const qreal room = cell.Centred ? cell.Width : cell.Width - 1;
    int stretch = 100;
    if (extent > room && extent > 0 && room > 0)
        stretch = std::max(1, static_cast<int>(std::floor(100.0 * room / extent)));
    qreal x = cell.X;
    if (cell.Centred) x += (cell.Width - extent * stretch / 100.0) / 2;
    DrawText(painter, x, cell.Y, cell.Text, stretch);
}

void CertificateRenderer::DrawText(QPainter& painter, qreal x, int y, const QString& text, int stretch) {
    if (text.isEmpty()) return;
    // Condensed by the painter, not by a font's width: a family with a condensed face of its own
    // would give that face, whose width has nothing to do with the percentage asked.
    std::optional<PainterStateGuard> condensed;
    if (stretch != 100) {
        condensed.emplace(painter);
        painter.translate(x, 0);
        painter.scale(stretch / 100.0, 1);
        x = 0;
    }
    int top = y;
    qsizetype start = 0;
    // A line break (CR LF or LF) starts the next line at the same x, a line height plus 2 lower.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == QLatin1Char('\r')) --lineEnd;
        // A line wholly below the canvas shows nothing, and neither do those after it.
        if (top >= CertificateCanvasHeight) break;
        if (lineEnd > start && top + lineStep_ > 0) {
            const QString line = text.mid(start, lineEnd - start);
            if (Raster(painter))
                painter.drawStaticText(QPointF(x, top), Shaped(line, stretch));
            else if (const QTextLayout& laidOut = LaidOut(line, stretch);
                     x + laidOut.lineAt(0).naturalTextWidth() > 0) {
                laidOut.draw(&painter, QPointF(x, top + ascent_ - laidOut.lineAt(0).ascent()));
                if (drawn_) drawn_->Note(laidOut);
            }
        }
        if (end == text.size()) break;
        start = end + 1;
        top += lineStep_;
    }
}

void CertificateRenderer::DrawTexts(QPainter& painter, const CertificateLayout& layout, const QString& typeface,
                                    int typeSize) {
    if (typeSize <= 0) return;
    UseFont(typeface, typeSize);
    painter.save();
    painter.setFont(font_);
    painter.setPen(Qt::black);
    // Texts wholly outside the canvas are not drawn at all: the clip would hide them, but a
    // PDF's text layer would still hold them.
    auto draw = [&](const PlacedText& placed) {
        if (placed.Text.isEmpty() || placed.X >= CertificateCanvasWidth || placed.Y >= CertificateCanvasHeight) return;
        DrawText(painter, placed.X, placed.Y, placed.Text);
    };
    draw(layout.Salutation);
    for (const PlacedText& cell : layout.BodyCells) {
        if (cell.Width <= 0)
            draw(cell);
        else if (!cell.Text.isEmpty() && cell.X < CertificateCanvasWidth && cell.Y < CertificateCanvasHeight)
            DrawCell(painter, cell);
    }
    draw(layout.Signature);
    draw(layout.Date);
    painter.restore();
}

void CertificateRenderer::DrawSeal(QPainter& painter, const CertificateDocument& document, const QRectF& square) {
    if (document.SealImage.IsEmpty() || square.width() <= 0 || square.height() <= 0) return;
    QSize pixels = PixelsFor(painter, square, true);
    // A printer or PDF page gets a seal with fewer pixels than its square at its own size: scaling
    // it up first adds nothing the page's own scaling would not. The preview gets it scaled to its
    // pixels once, so that a redraw only copies it.
    if (!Raster(painter)) {
        const QSize own = document.SealImage.Decoded(SealPictureSize).size();
        if (pixels.width() >= own.width() || pixels.height() >= own.height()) pixels = own;
    }
    const QImage seal = document.SealImage.WhiteLeftOut(SealPictureSize, pixels);
    if (!seal.isNull()) painter.drawImage(square, seal);
}

void CertificateRenderer::DrawBackground(QPainter& painter, const CertificateDocument& document, const QRectF& paper,
                                         PageBackground background) {
    if (background == PageBackground::None || document.BackgroundImage.IsEmpty() || paper.isEmpty()) return;
    // On screen the picture is decoded no larger than the pixels shown (a JPEG's inverse DCT
    // scaled down, never the whole scan in memory) and scaled once to them; on a page it goes at
    // its own resolution, and the PDF or the printer scales it.
    const QSize shown = Raster(painter) ? PixelsFor(painter, paper, false) : QSize();
    const QImage picture = Raster(painter)
                               ? document.BackgroundImage.Opaque(shown.boundedTo(BackgroundPictureSize), shown)
                               : document.BackgroundImage.Decoded(BackgroundPictureSize);
    if (picture.isNull()) return;
    painter.save();
    if (background == PageBackground::Faint) painter.setOpacity(0.35);
    painter.drawImage(paper, picture);
    painter.restore();
}

void CertificateRenderer::PaintPage(QPainter& painter, const PagePlan& plan) {
    const CertificateDocument& document = plan.Document;
    const CertificateLayout& layout = plan.Layout;
    const PagePlacement& placement = plan.Placement;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    DrawBackground(painter, document, placement.Certificate, plan.Background);
    if (placement.Canvas.width() > 0 && placement.Canvas.height() > 0) {
        painter.setTransform(CanvasToOutput(placement.Canvas), true);
        // A device no larger than the canvas (the preview, the print canvas) clips by itself.
        const QPaintDevice* device = painter.device();
        const bool deviceWithinCanvas = device && painter.worldTransform().isInvertible() &&
                                        CanvasRect.adjusted(-0.5, -0.5, 0.5, 0.5)
                                            .contains(painter.worldTransform().inverted().mapRect(
                                                QRectF(0, 0, device->width() / device->devicePixelRatioF(),
                                                       device->height() / device->devicePixelRatioF())));
        if (!deviceWithinCanvas) painter.setClipRect(CanvasRect, Qt::IntersectClip);
        const int diameter = document.SealDiameter;
        if (diameter > 0)
            DrawSeal(painter, document, QRectF(layout.Result.SealLeft, layout.Result.SealTop, diameter, diameter));
        DrawTexts(painter, layout, document.Settings.Typeface, document.Settings.TypeSize);
    }
    painter.restore();
}
