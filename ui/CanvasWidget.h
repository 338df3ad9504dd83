#pragma once
// A control showing a canvas. The preview `画板1` is one; the print canvas `画板2` is one that is
// never shown. The canvas's buffer follows the screen's device pixel ratio, so that the preview
// is drawn sharp on a high-DPI screen.

#include <QWidget>

#include "certificate/Canvas.h"

class CanvasWidget : public QWidget {
    Q_OBJECT
public:
    CanvasWidget(int width, int height, QWidget* parent = nullptr);
    Canvas& Surface() { return canvas_; }
    const Canvas& Surface() const { return canvas_; }
    // Adopts a new buffer size (the widget keeps its own geometry).
    void SetCanvasSize(int width, int height);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Canvas canvas_;
};
