/*
 * Shows a Canvas in a widget: its buffer takes the primary screen's pixel ratio, each canvas
 * change schedules a repaint, and painting draws the canvas image over white.
 */
#include "ui/CanvasWidget.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

CanvasWidget::CanvasWidget(int width, int height, QWidget* parent) : QWidget(parent), canvas_(width, height) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) canvas_.SetDevicePixelRatio(screen->devicePixelRatio());
    canvas_.SetChanged([this] { update(); });
}

void CanvasWidget::SetCanvasSize(int width, int height) {
    canvas_.SetCanvasSize(width, height);
    update();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The widget is marked opaque, so the exposed area is cleared here instead.
    painter.fillRect(event->rect(), Qt::white);
    painter.drawImage(QPointF(0, 0), canvas_.Image());
}
