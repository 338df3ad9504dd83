/*
 * Helpers that create Qt controls at fixed pixel places, each named with setObjectName and owned
 * by its parent, and that size a window from its outer measurements.
 */
#include "ui/TemplateWindowControls.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
// For an outer size of 595 by 338, PlaceWindow fixes the client area at 587 by 307.
constexpr int FrameWidth = 2 * 4;
constexpr int FrameHeight = 2 * 4 + 23;
}  // namespace

void PlaceWindow(QWidget* window, int left, int top, int outerWidth, int outerHeight) {
    // setFixedSize also sets minimum and maximum to this size, so the window cannot be resized.
    window->setFixedSize(outerWidth - FrameWidth, outerHeight - FrameHeight);
    window->move(left, top);
}

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int width, int height) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setGeometry(x, y, width, height);
    return label;
}

QLineEdit* AddBox(QWidget* parent, const QString& name, int x, int y, int width, int height) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setGeometry(x, y, width, height);
    box->setTextMargins(0, 0, 0, 0);
    return box;
}

QGroupBox* AddGroup(QWidget* parent, const QString& name, int x, int y, int width, int height) {
    auto* group = new QGroupBox(parent);
    group->setObjectName(name);
    group->setGeometry(x, y, width, height);
    return group;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                       int height) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(x, y, width, height);
    // A button later given setDefault(true) still takes Enter in a dialog; auto-default stays off
    // for all others.
    button->setAutoDefault(false);
    return button;
}
