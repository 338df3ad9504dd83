#pragma once
// The messages a clerk's command says and the questions it asks: caption "信息：", no icon,
// modal. The window hands in the real message boxes, tests a scripted set that records each text
// and answers as told. `parent` is the window a box opens over; the session only passes it on.

#include <QString>
#include <functional>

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
    // A question whose two buttons say what they do; true for `accept`. Told apart from
    // Question only by the captions.
    virtual bool Choose(QWidget* parent, const QString& text, const QString& accept, const QString& reject) {
        (void)accept;
        (void)reject;
        return Question(parent, text);
    }
};

// The question a print job asks when its printer's stored correction cannot be read: 不校准继续打印
// or 取消.
std::function<bool(const QString& message)> AskAboutUnreadableCalibration(MessageBoxes& messages, QWidget* parent);
