#pragma once
// The program's message box: caption "信息：", no icon, modal. Tests hand in a scripted one.

#include <QString>

class QWidget;

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // True when the user answered OK.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
};
