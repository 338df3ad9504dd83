#pragma once
// A spin button beside a read-only number box: two arrows that report 1 (up) or -1 (down) with
// the number of steps. Held down, an arrow repeats and speeds up; the mouse wheel over the box or
// the arrows, and Up/Down/PageUp/PageDown while the box has the focus, step it too.

#include <QWidget>

class QLineEdit;
class QToolButton;

class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);
    QToolButton* UpArrow() const { return up_; }
    QToolButton* DownArrow() const { return down_; }
    // The box this spin button steps: its wheel and keys step it as well.
    void StepsBox(QLineEdit* box);

    // Steps per repeat of a held arrow, after `repeats` repeats: 1, then 5, then 20.
    static int StepsAfterRepeats(int repeats);

signals:
    void Stepped(int direction, int times);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Held(QToolButton* arrow, int direction);
    // Whole wheel notches in the accumulated delta; the rest is kept for the next event.
    void Wheel(int angleDelta);

    QToolButton* up_;
    QToolButton* down_;
    int repeats_ = 0;
    int wheelRemainder_ = 0;
};
