#pragma once
// Where windows open, so that every one fits the screen it is on: each secondary window opens
// centred on the main window and no larger than the screen's available area (a window of fixed
// size that cannot fit keeps its size and shows its top-left corner, title bar and all); the
// main window itself is made no larger than the screen, its content scrolling inside it.

#include <QMargins>
#include <QRect>
#include <QSize>

class QMainWindow;
class QWidget;

// The frame geometry a window of client size `size` (frame `frame` around it) takes centred on
// `over` within `available`. A resizable window shrinks to fit; any window is moved inside the
// available area as far as its size allows, its top-left corner kept on screen first.
QRect CentredFrame(QSize size, QMargins frame, const QRect& over, const QRect& available, bool resizable);

// The main window's client size for a screen: its full size, or less where the screen is smaller.
QSize FittedClientSize(QSize full, QMargins frame, const QRect& available);

// Places `window` centred on `over` within the available area of the screen `over` is on.
void PlaceOver(QWidget* window, const QWidget* over);

// Makes every secondary window that opens while the main window lives open centred on it.
void ConnectWindowPlacement(QMainWindow& window);
