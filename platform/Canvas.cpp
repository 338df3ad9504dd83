/*
 * Keeps every drawing in one premultiplied ARGB image that persists while the widget is hidden.
 * Each drawing call first calls Changed so that the owning widget repaints, and CanvasWidget
 * paints that image at its top-left over white. UpdateFont turns the typeface and size into font_
 * and empties the cache of shaped lines that WriteTextAt draws from. A background picture is kept
 * scaled to the canvas, and ClearCanvas restores it.
 */
#include "platform/Canvas.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include "platform/Fonts.h"
#include "platform/Pictures.h"

Canvas::Canvas(int width, int height) : image_(width, height, QImage::Format_ARGB32_Premultiplied) {
    image_.fill(backgroundColour_);
    UpdateFont();
}

void Canvas::SetCanvasSize(int width, int height) {
    if (width == image_.width() && height == image_.height()) return;
    // Sides below 1 become 1. The new buffer starts as the plain background colour; the background
    // picture is rescaled but not drawn until ClearCanvas.
    image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_ARGB32_Premultiplied);
    image_.fill(backgroundColour_);
    Changed();
    if (!background_.isNull()) background_ = background_.scaled(image_.size());
}

void Canvas::Changed() {
    if (owner_) owner_->update();
}

void Canvas::ClearCanvas() {
    Changed();
    if (background_.isNull()) {
        image_.fill(backgroundColour_);
        return;
    }
    QPainter painter(&image_);
    // Source composition copies the background's pixels, alpha included, instead of blending them
    // over the old drawing.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, background_);
}

void Canvas::SetTypeface(const QString& name) {
    typeface_ = name;
    UpdateFont();
}

void Canvas::SetTypeSize(int points) {
    typeSize_ = points;
    UpdateFont();
}

void Canvas::SetTextColour(unsigned colour) {
    // The low byte is red: 0x0000FF gives pure red and 0xFF0000 pure blue.
    textColour_ = QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

void Canvas::UpdateFont() {
    QFont font(ResolveTypeface(typeface_));
    // 96 pixels per inch: 18 pt is 24 px. Sizes of 0 or below draw nothing (see WriteTextAt).
    if (typeSize_ > 0) font.setPixelSize(std::max(1, static_cast<int>(typeSize_ * 96.0 / 72.0 + 0.5)));
    font.setStyleStrategy(QFont::PreferAntialias);
    // lineStep_ is 0 only before the first call, so the constructor computes the metrics even when
    // the new font equals the default one.
    if (font == font_ && lineStep_ != 0) return;
    font_ = font;
    laidOut_.clear();
    const QFontMetrics metrics(font_);
    ascent_ = metrics.ascent();
    lineStep_ = metrics.height() + 2;
}

const QStaticText& Canvas::LaidOut(const QString& line) {
    // Every change of a setting draws the same few texts eight times; shaping each text once per
    // font keeps that cheap. The cache is bounded: a very long body simply starts it afresh.
    auto found = laidOut_.constFind(line);
    if (found != laidOut_.constEnd()) return *found;
    // The returned reference points into the hash; WriteTextAt uses it at once, before another
    // insertion or clear can move it.
    if (laidOut_.size() >= 4096) laidOut_.clear();
    QStaticText text(line);
    text.setTextFormat(Qt::PlainText);
    text.setPerformanceHint(QStaticText::AggressiveCaching);
    // The layout is shaped with font_, so it holds only while font_ is unchanged, which is why
    // UpdateFont empties the cache.
    text.prepare(QTransform(), font_);
    return *laidOut_.insert(line, text);
}

void Canvas::WriteTextAt(int x, int y, const QString& text) {
    if (text.isEmpty() || typeSize_ <= 0) return;
    // Text that lies wholly below, above or right of the canvas would be clipped; skip it.
    if (y >= image_.height() || x >= image_.width()) return;
    // Only single-line text can be skipped by its top line; with line breaks, later lines may
    // still reach the canvas.
    if (!text.contains(QLatin1Char('\n')) && y + lineStep_ <= 0) return;
    Changed();
    QPainter painter(&image_);
    painter.setFont(font_);
    painter.setPen(textColour_);
    QString normalised = text;
    // A Windows line end counts as one break, not a break plus an empty line.
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    int top = y;
    for (const QString& line : normalised.split(QLatin1Char('\n'))) {
        // Empty lines still advance by lineStep_ but draw nothing; lines outside the canvas are
        // skipped one by one.
        if (!line.isEmpty() && top < image_.height() && top + lineStep_ > 0)
            painter.drawStaticText(QPoint(x, top), LaidOut(line));
        top += lineStep_;
    }
}

void Canvas::DrawPicture(const QImage& picture, int x, int y, int width, int height, std::optional<QRgb> transparent) {
    if (picture.isNull() || width <= 0 || height <= 0) return;
    Changed();
    // Non-premultiplied ARGB32 lets a pixel's RGB be compared with the key directly.
    QImage scaled = picture.convertToFormat(QImage::Format_ARGB32);
    if (scaled.size() != QSize(width, height))
        scaled = scaled.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&image_);
    if (transparent) {
        // Alpha is ignored on both sides. A matching pixel becomes 0, fully transparent, so the
        // default SourceOver blending leaves the canvas showing there.
        const QRgb key = *transparent & 0xFFFFFF;
        for (int row = 0; row < scaled.height(); ++row) {
            auto* pixels = reinterpret_cast<QRgb*>(scaled.scanLine(row));
            for (int column = 0; column < scaled.width(); ++column)
                if ((pixels[column] & 0xFFFFFF) == key) pixels[column] = 0;
        }
    } else {
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.drawImage(x, y, scaled);
}

QByteArray Canvas::CapturePicture() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The BMP is saved from RGB32, so the capture carries no alpha.
    image_.convertToFormat(QImage::Format_RGB32).save(&buffer, "BMP");
    return bytes;
}

void Canvas::SetBackgroundPicture(const QByteArray& bytes) {
    const QImage picture = LoadPicture(bytes);
    // Undecodable bytes clear the background picture. One that decodes is stretched to the current
    // canvas size, ignoring its aspect, and converted to the canvas format.
    background_ = picture.isNull() ? QImage() : picture.scaled(image_.size()).convertToFormat(image_.format());
}

CanvasWidget::CanvasWidget(int width, int height, QWidget* parent) : QWidget(parent), canvas_(width, height) {
    // The paint event fills its whole area itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.SetOwner(this);
}

void CanvasWidget::SetCanvasSize(int width, int height) {
    canvas_.SetCanvasSize(width, height);
    update();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The white fill covers any part of the widget outside the canvas image.
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(0, 0, canvas_.Image());
}
