#include "certificate/Canvas.h"

#include <QBuffer>
#include <QPainter>

#include "pictures/Pictures.h"

Canvas::Canvas(int width, int height) : width_(std::max(width, 1)), height_(std::max(height, 1)) {
    Allocate();
}

void Canvas::Allocate() {
    image_ = QImage(static_cast<int>(width_ * ratio_), static_cast<int>(height_ * ratio_),
                    QImage::Format_ARGB32_Premultiplied);
    image_.setDevicePixelRatio(ratio_);
    image_.fill(Qt::white);
    if (!background_.isNull()) background_ = background_.scaled(image_.size());
    Changed();
}

void Canvas::SetCanvasSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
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
    if (background_.isNull()) {
        image_.fill(Qt::white);
    } else {
        QPainter painter(&image_);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(0, 0, width_, height_), background_);
    }
    Changed();
}

void Canvas::Paint(const std::function<void(QPainter&)>& draw) {
    QPainter painter(&image_);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    draw(painter);
    painter.end();
    Changed();
}

void Canvas::DrawPicture(const QImage& picture, int x, int y, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0) return;
    const QImage scaled = picture.convertToFormat(QImage::Format_ARGB32).scaled(
        static_cast<int>(width * ratio_), static_cast<int>(height * ratio_), Qt::IgnoreAspectRatio,
        Qt::SmoothTransformation);
    QPainter painter(&image_);
    painter.drawImage(QRectF(x, y, width, height), scaled);
    painter.end();
    Changed();
}

QByteArray Canvas::CapturePicture() const {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage capture = image_.convertToFormat(QImage::Format_RGB32);
    if (ratio_ != 1) capture = capture.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    capture.save(&buffer, "BMP");
    return bytes;
}

void Canvas::SetBackgroundPicture(const QByteArray& bytes) {
    const QImage picture = LoadPicture(bytes);
    background_ = picture.isNull() ? QImage()
                                   : picture.scaled(image_.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                         .convertToFormat(image_.format());
}
