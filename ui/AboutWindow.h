#pragma once
// 版本及作者信息: the program's name and version, who makes it and where to report problems.

#include <QDialog>

class AboutWindow final : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* owner);
};

// Opens the about window modally over owner and waits until it is closed.
void ShowAboutWindow(QWidget* owner);
