#pragma once
// A caption written top to bottom, one character under the other.

#include <QWidget>

class VerticalLabel : public QWidget {
    Q_OBJECT
public:
    VerticalLabel(const QString& text, QWidget* parent = nullptr);
    QString Text() const { return text_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};
