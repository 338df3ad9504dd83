/*
 * Keeps a white, premultiplied ARGB image whose size is the canvas size times the device pixel
 * ratio, and rebuilds it whenever the size or the ratio really changes. Every rebuild, clear or
 * paint ends by calling the change callback, if one is set.
 */
#include "certificate/Canvas.h"

#include <QPainter>

Canvas::Canvas(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    Allocate();
}

void Canvas::Allocate() {
    // With a ratio of 1.5, a 600 by 400 canvas gets a 900 by 600 buffer, and any fraction is
    // truncated. A new buffer discards whatever was drawn before.
    image_ = QImage(static_cast<int>(width_ * ratio_), static_cast<int>(height_ * ratio_),
                    QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio_);
    image_.fill(Qt::white);
    Changed();
}

void Canvas::SetCanvasSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // Both sizes are clamped before the comparison, so asking for 0 on a 1-pixel side keeps the
    // buffer.
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    Allocate();
}

void Canvas::SetDevicePixelRatio(qreal ratio) {
    if (ratio <= 0 || ratio == ratio_) return;
    ratio_ = ratio;
    Allocate();
}

void Canvas::Changed() {
    if (changed_) changed_();
}

void Canvas::ClearCanvas() {
    image_.fill(Qt::white);
    Changed();
}

void Canvas::Paint(const std::function<void(QPainter&)>& draw) {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter);
    // The painter is ended before the callback runs, so the callback sees the finished image.
    painter.end();
    Changed();
}
