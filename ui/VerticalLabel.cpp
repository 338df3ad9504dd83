#include "ui/VerticalLabel.h"

#include <QPainter>

VerticalLabel::VerticalLabel(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {}

void VerticalLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const qsizetype count = std::max<qsizetype>(text_.size(), 1);
    // The characters share the height evenly, so the caption always fits its box.
    const int step = height() / static_cast<int>(count);
    for (qsizetype i = 0; i < text_.size(); ++i)
        painter.drawText(QRect(0, static_cast<int>(i) * step, width(), step), Qt::AlignCenter, QString(text_[i]));
}
