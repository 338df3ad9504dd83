/*
 * Turns arrow clicks, held-arrow repeats, wheel turns and arrow keys in a watched line edit into
 * one Stepped(direction, times) signal. The widget changes no value itself, so whoever connects
 * applies the steps. The arrows never take the focus.
 */
#include "ui/SpinButton.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWheelEvent>

SpinButton::SpinButton(QWidget* parent) : QWidget(parent), up_(new QToolButton(this)), down_(new QToolButton(this)) {
    up_->setObjectName(QStringLiteral("up"));
    down_->setObjectName(QStringLiteral("down"));
    up_->setArrowType(Qt::UpArrow);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* arrow : {up_, down_}) {
        arrow->setAutoRepeat(true);
        arrow->setAutoRepeatDelay(400);
        arrow->setAutoRepeatInterval(60);
        arrow->setFocusPolicy(Qt::NoFocus);
        arrow->setIconSize(QSize(7, 7));
        arrow->installEventFilter(this);
    }
    // Each press sets the repeat count back to 0.
    connect(up_, &QToolButton::pressed, this, [this] { repeats_ = 0; });
    connect(down_, &QToolButton::pressed, this, [this] { repeats_ = 0; });
    connect(up_, &QToolButton::clicked, this, [this] { Held(up_, 1); });
    connect(down_, &QToolButton::clicked, this, [this] { Held(down_, -1); });
}

// Repeats 0–9 give 1 step, 10–29 give 5, and 30 or more give 20; repeat 12 gives 5.
int SpinButton::StepsAfterRepeats(int repeats) {
    if (repeats < 10) return 1;
    if (repeats < 30) return 5;
    return 20;
}

void SpinButton::Held(QToolButton* arrow, int direction) {
    // A click is one step; each repeat of a held arrow takes more as it goes on.
    const int times = arrow->isDown() ? StepsAfterRepeats(repeats_++) : 1;
    emit Stepped(direction, times);
}

void SpinButton::StepsBox(QLineEdit* box) {
    box->installEventFilter(this);
}

void SpinButton::Wheel(int angleDelta) {
    wheelRemainder_ += angleDelta;
    // Integer division keeps partial notches: 60 then 90 make 150, which is one notch with 30
    // carried. A total of -150 gives -1 notch and keeps -30.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    if (notches != 0) emit Stepped(notches > 0 ? 1 : -1, notches > 0 ? notches : -notches);
}

void SpinButton::wheelEvent(QWheelEvent* event) {
    Wheel(event->angleDelta().y());
    event->accept();
}

bool SpinButton::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        Wheel(static_cast<QWheelEvent*>(event)->angleDelta().y());
        // Wheel events over the arrows or the watched box are consumed here.
        return true;
    }
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit*>(watched)) {
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Up: emit Stepped(1, 1); return true;
        case Qt::Key_Down: emit Stepped(-1, 1); return true;
        case Qt::Key_PageUp: emit Stepped(1, 10); return true;
        case Qt::Key_PageDown: emit Stepped(-1, 10); return true;
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SpinButton::resizeEvent(QResizeEvent*) {
    // An odd height gives the lower arrow the extra pixel: 21 splits into 10 and 11.
    const int half = height() / 2;
    up_->setGeometry(0, 0, width(), half);
    down_->setGeometry(0, half, width(), height() - half);
}
