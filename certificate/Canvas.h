#pragma once
// A drawing surface with a persistent pixel buffer: what is drawn stays until it is drawn again and
// stays readable while nothing shows it. Its size is in canvas pixels (96 per inch); the buffer
// holds devicePixelRatio times as many, so that a high-DPI screen shows it sharp.

#include <QImage>
#include <functional>

class QPainter;

class Canvas {
public:
    Canvas(int width, int height);

    int GetCanvasWidth() const { return width_; }
    int GetCanvasHeight() const { return height_; }
    void SetCanvasSize(int width, int height);
    void SetDevicePixelRatio(qreal ratio);

    // The type size of the texts last drawn on it.
    int GetTypeSize() const { return typeSize_; }
    void SetTypeSize(int points) { typeSize_ = points; }

    // The whole canvas white.
    void ClearCanvas();
    // Draws on the canvas with a painter whose coordinates are canvas pixels.
    void Paint(const std::function<void(QPainter&)>& draw);

    const QImage& Image() const { return image_; }
    // Called after every change, e.g. to repaint the control that shows the canvas.
    void SetChanged(std::function<void()> changed) { changed_ = std::move(changed); }

private:
    void Allocate();
    void Changed();

    int width_;
    int height_;
    qreal ratio_ = 1;
    QImage image_;
    int typeSize_ = 0;
    std::function<void()> changed_;
};
