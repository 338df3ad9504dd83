#include "ui/WindowPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "ui/AccessibleNames.h"

namespace {
const char* const PlacedProperty = "tessalyPlaced";

QMargins FrameOf(const QWidget* window) {
    if (!window || !window->isVisible()) return {};
    const QRect frame = window->frameGeometry();
    const QRect client = window->geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

QRect AvailableAround(const QWidget* over) {
    QScreen* screen = over ? over->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

bool Resizable(const QWidget* window) {
    return window->minimumSize() != window->maximumSize();
}

// Secondary windows: dialogs and owned windows, not menus, tool tips or the main window.
bool IsSecondaryWindow(const QWidget* widget) {
    if (!widget->isWindow() || qobject_cast<const QMainWindow*>(widget)) return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Dialog || type == Qt::Window;
}

class PlaceSecondaryWindows final : public QObject {
public:
    explicit PlaceSecondaryWindows(QMainWindow& window) : QObject(&window), window_(window) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!widget->isWindow() || widget->property(PlacedProperty).toBool()) return false;
        widget->setProperty(PlacedProperty, true);
        NameControlsForScreenReaders(widget);
        if (!IsSecondaryWindow(widget)) return false;
        PlaceOver(widget, &window_);
        // A window that settles its size while it is shown (a message box) is centred again.
        const QSize shownSize = widget->size();
        QPointer<QWidget> guarded(widget);
        QPointer<QMainWindow> over(&window_);
        QMetaObject::invokeMethod(
            this,
            [guarded, over, shownSize] {
                if (guarded && over && guarded->size() != shownSize) PlaceOver(guarded, over);
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    QMainWindow& window_;
};
}  // namespace

QRect CentredFrame(QSize size, QMargins frame, const QRect& over, const QRect& available, bool resizable) {
    if (resizable && available.isValid())
        size = size.boundedTo(available.size().shrunkBy(frame)).expandedTo(QSize(1, 1));
    const QSize outer = size.grownBy(frame);
    QPoint topLeft = over.center() - QPoint(outer.width() / 2, outer.height() / 2) + QPoint(1, 1);
    if (available.isValid()) {
        topLeft.setX(std::max(std::min(topLeft.x(), available.right() + 1 - outer.width()), available.left()));
        topLeft.setY(std::max(std::min(topLeft.y(), available.bottom() + 1 - outer.height()), available.top()));
    }
    return QRect(topLeft, outer);
}

QSize FittedClientSize(QSize full, QMargins frame, const QRect& available) {
    if (!available.isValid()) return full;
    return full.boundedTo(available.size().shrunkBy(frame));
}

void PlaceOver(QWidget* window, const QWidget* over) {
    const QRect available = AvailableAround(over);
    // Before a window is shown its frame is not known: the main window's is the best guess.
    QMargins frame = FrameOf(window);
    if (frame.isNull()) frame = FrameOf(over);
    const QRect overFrame = over ? over->frameGeometry() : available;
    const QRect placed = CentredFrame(window->size(), frame, overFrame, available, Resizable(window));
    window->resize(placed.size().shrunkBy(frame));
    // move() places a window's frame where the frame is known; a window made but not yet framed
    // by the window manager takes it as its client's place, and its title bar would go above
    // the screen: there the client goes inside the frame it is about to get.
    const bool frameKnown = window->frameGeometry() != window->geometry();
    window->move(frameKnown ? placed.topLeft() : placed.topLeft() + QPoint(frame.left(), frame.top()));
}

void ConnectWindowPlacement(QMainWindow& window) {
    qApp->installEventFilter(new PlaceSecondaryWindows(window));
}
