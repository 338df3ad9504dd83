#include "certificate/CertificateRenderer.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>

#include <cmath>

#include "certificate/Fonts.h"
#include "pictures/Pictures.h"

namespace {
bool Raster(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device && device->devType() == QInternal::Image;
}

// The white of the seal's ground is left out: pure white only, as the seal is keyed on screen.
void LeaveOutWhite(QImage& image) {
    for (int row = 0; row < image.height(); ++row) {
        auto* pixels = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < image.width(); ++column)
            if ((pixels[column] & 0xFFFFFF) == 0xFFFFFF) pixels[column] = 0;
    }
}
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
    const QFontMetricsF metrics(font_);
    ascent_ = metrics.ascent();
    lineStep_ = static_cast<int>(std::ceil(metrics.height())) + 2;
}

const QStaticText& CertificateRenderer::Shaped(const QString& line) {
    // Every change of a setting draws the same few texts again; shaping each once per font keeps
    // that cheap. The cache is bounded: a very long body simply starts it afresh.
    auto found = shaped_.constFind(line);
    if (found != shaped_.constEnd()) return *found;
    if (shaped_.size() >= 4096) shaped_.clear();
    QStaticText text(line);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    text.prepare(QTransform(), font_);
    return *shaped_.insert(line, text);
}

void CertificateRenderer::DrawText(QPainter& painter, int x, int y, const QString& text) {
    if (text.isEmpty()) return;
    int top = y;
    qsizetype start = 0;
    // A line break (CR LF or LF) starts the next line at the same x, a line height plus 2 lower.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), start);
        if (end < 0) end = text.size();
        qsizetype lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == QLatin1Char('\r')) --lineEnd;
        if (lineEnd > start) {
            const QString line = text.mid(start, lineEnd - start);
            if (Raster(painter))
                painter.drawStaticText(QPointF(x, top), Shaped(line));
            else
                painter.drawText(QPointF(x, top + ascent_), line);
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
    // Texts wholly outside the device are skipped; the device clips the rest.
    QRectF visible;
    if (const QPaintDevice* device = painter.device(); device && painter.worldTransform().isInvertible())
        visible = painter.worldTransform().inverted().mapRect(
            QRectF(0, 0, device->width() / device->devicePixelRatioF(), device->height() / device->devicePixelRatioF()));
    auto draw = [&](const PlacedText& placed) {
        if (placed.Text.isEmpty()) return;
        if (!visible.isEmpty() && !placed.Text.contains(QLatin1Char('\n')) &&
            (placed.Y >= visible.bottom() || placed.X >= visible.right() || placed.Y + lineStep_ <= visible.top()))
            return;
        DrawText(painter, placed.X, placed.Y, placed.Text);
    };
    draw(layout.Salutation);
    for (const PlacedText& cell : layout.BodyCells) draw(cell);
    draw(layout.Signature);
    draw(layout.Date);
    painter.restore();
}

QImage CertificateRenderer::DecodedSeal(const QByteArray& sealBytes) {
    if (!sealDecodedValid_ || sealBytes != sealBytes_) {
        sealBytes_ = sealBytes;
        sealDecoded_ = LoadPictureFor(sealBytes, SealPictureSize).picture;
        sealDecodedValid_ = true;
        sealKeyed_ = QImage();
    }
    return sealDecoded_;
}

QImage CertificateRenderer::KeyedSeal(const QByteArray& sealBytes, QSize pixels) {
    DecodedSeal(sealBytes);
    if (sealDecoded_.isNull() || pixels.isEmpty()) return {};
    if (sealKeyed_.size() != pixels) {
        sealKeyed_ = sealDecoded_.convertToFormat(QImage::Format_ARGB32)
                         .scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        LeaveOutWhite(sealKeyed_);
    }
    return sealKeyed_;
}

void CertificateRenderer::DrawSeal(QPainter& painter, const QByteArray& sealBytes, const QRectF& square) {
    if (sealBytes.isEmpty() || square.width() <= 0 || square.height() <= 0) return;
    // The square in device pixels; on paper no more than a 600-per-inch print needs.
    QSizeF pixels = painter.deviceTransform().mapRect(square).size();
    const QPaintDevice* device = painter.device();
    if (!Raster(painter) && device && device->logicalDpiX() > SealPrintDotsPerInch)
        pixels *= SealPrintDotsPerInch / device->logicalDpiX();
    const QSize size(std::max(1, static_cast<int>(std::lround(pixels.width()))),
                     std::max(1, static_cast<int>(std::lround(pixels.height()))));
    const QImage seal = KeyedSeal(sealBytes, size);
    if (seal.isNull()) return;
    painter.drawImage(square, seal);
}

void CertificateRenderer::DrawBackground(QPainter& painter, const QByteArray& backgroundBytes, const QRectF& canvas) {
    if (!backgroundDecodedValid_ || backgroundBytes != backgroundBytes_) {
        backgroundBytes_ = backgroundBytes;
        backgroundDecoded_ = LoadPictureFor(backgroundBytes, PreviewPictureSize).picture;
        backgroundDecodedValid_ = true;
        backgroundScaled_ = QImage();
    }
    if (backgroundDecoded_.isNull()) return;
    const QSize pixels = painter.deviceTransform().mapRect(canvas).size().toSize();
    if (pixels.isEmpty()) return;
    if (backgroundScaled_.size() != pixels)
        backgroundScaled_ = backgroundDecoded_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_RGB32);
    painter.drawImage(canvas, backgroundScaled_);
}

void CertificateRenderer::RenderCertificate(QPainter& painter, const CertificateDocument& document,
                                            const CertificateLayout& layout, bool withBackground) {
    const QRectF canvas(0, 0, CertificateCanvasWidth, CertificateCanvasHeight);
    if (withBackground && !document.BackgroundImage.isEmpty())
        DrawBackground(painter, document.BackgroundImage, canvas);
    const int diameter = document.SealDiameter;
    if (diameter > 0)
        DrawSeal(painter, document.SealImage,
                 QRectF(layout.Result.SealLeft, layout.Result.SealTop, diameter, diameter));
    DrawTexts(painter, layout, document.Settings.Typeface, document.Settings.TypeSize);
}
