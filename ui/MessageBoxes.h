#pragma once
// The program's message box: caption "信息：", no icon, modal. Tests hand in a scripted one.

#include <QString>

class QWidget;

// The answer to the question about unsaved changes.
enum class SaveAnswer { Save, Discard, Cancel };

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void Information(QWidget* parent, const QString& text) = 0;
    // True when the user answered OK.
    virtual bool Question(QWidget* parent, const QString& text) = 0;
    // 保存 / 不保存 / 取消.
    virtual SaveAnswer AskToSave(QWidget* parent, const QString& text) = 0;
};

class QtMessageBoxes final : public MessageBoxes {
public:
    void Information(QWidget* parent, const QString& text) override;
    bool Question(QWidget* parent, const QString& text) override;
    SaveAnswer AskToSave(QWidget* parent, const QString& text) override;
};
