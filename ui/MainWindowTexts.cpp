#include "ui/MainWindowTexts.h"

#include <QLineEdit>

#include "ui/MainWindow.h"
#include "ui/TextBox.h"

static_assert(TemplateTextCount == BindableFieldCount, "a template holds one text per data field");

TemplateTexts ReadMainWindowTexts(const MainWindow* mainWindow) {
    TemplateTexts texts;
    if (!mainWindow) return texts;
    const auto& fields = mainWindow->Controls().DataFields;
    for (int i = 0; i < TemplateTextCount; ++i) texts[i] = fields[i].TemplateBox->text();
    return texts;
}

void WriteMainWindowTexts(MainWindow* mainWindow, const TemplateTexts& texts) {
    if (!mainWindow) return;
    const auto& fields = mainWindow->Controls().DataFields;
    for (int i = 0; i < TemplateTextCount; ++i) WriteBoxText(fields[i].TemplateBox, texts[i]);
}
