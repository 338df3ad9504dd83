#pragma once
// Building the template windows' controls at the places their tables give.

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Places a window with its frame's top left corner at (left, top). The sizes were measured over a
// Windows frame (4-pixel borders, a 23-pixel caption); the client area keeps the size it had there,
// and the window manager's own frame goes around it.
void PlaceWindow(QWidget* window, int left, int top, int outerWidth, int outerHeight);

// One of a window's seven text rows: its label and box, at their places.
struct TextRow {
    const char16_t* label;
    const char16_t* caption;
    const char16_t* box;
    int labelY;
    int boxY;
    int boxHeight;
};

QLabel* AddLabel(QWidget* parent, const QString& name, const QString& text, int x, int y, int width, int height);
QLineEdit* AddBox(QWidget* parent, const QString& name, int x, int y, int width, int height);
QGroupBox* AddGroup(QWidget* parent, const QString& name, int x, int y, int width, int height);
// A button that a pressed Enter key does not set off: these windows give Enter no meaning.
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int x, int y, int width,
                       int height);
