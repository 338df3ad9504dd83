/*
 * Moves the seven template texts between MainWindow's line edits and TemplateTexts, finding each
 * box anew by the name at the same index, so text i always goes with box name i.
 */
#include "templates/MainWindowTexts.h"

#include <QLineEdit>

#include "platform/TextBox.h"

const std::array<QString, TemplateTextCount>& MainWindowTextBoxes() {
    static const std::array<QString, TemplateTextCount> names = {
        QStringLiteral("编辑框_抬头2"), QStringLiteral("编辑框_署名"),  QStringLiteral("编辑框_主体1"),
        QStringLiteral("编辑框_主体2"), QStringLiteral("编辑框_主体3"), QStringLiteral("编辑框_主体4"),
        QStringLiteral("编辑框_主体5"),
    };
    return names;
}

namespace {
// The template windows are MainWindow's children and have boxes of the same names; only a box
// in MainWindow's own window counts.
QLineEdit* MainWindowBox(QWidget* mainWindow, const QString& name) {
    if (!mainWindow) return nullptr;
    // findChildren searches every descendant, so same-named boxes in the child template windows
    // are found too; comparing top-level windows keeps the first box in MainWindow's own window.
    for (QLineEdit* box : mainWindow->findChildren<QLineEdit*>(name))
        if (box->window() == mainWindow->window()) return box;
    return nullptr;
}
}  // namespace

TemplateTexts ReadMainWindowTexts(QWidget* mainWindow) {
    TemplateTexts texts;
    // A box not found leaves its text empty.
    for (int i = 0; i < TemplateTextCount; ++i)
        if (QLineEdit* box = MainWindowBox(mainWindow, MainWindowTextBoxes()[i])) texts[i] = box->text();
    return texts;
}

void WriteMainWindowTexts(QWidget* mainWindow, const TemplateTexts& texts) {
    for (int i = 0; i < TemplateTextCount; ++i)
        WriteBoxText(MainWindowBox(mainWindow, MainWindowTextBoxes()[i]), texts[i]);
}
