/*
 * Moves a template's seven texts between a MainWindow's certificate model and a TemplateTexts
 * value, taking the model field of each text from the window's data-field table, so text i always
 * pairs with table entry i.
 */
#include "ui/MainWindowTexts.h"

#include "ui/MainWindow.h"

// Both loops index the text array and the data-field table by the same i, so the two counts must
// match.
static_assert(TemplateTextCount == BindableFieldCount, "a template holds one text per data field");

TemplateTexts ReadMainWindowTexts(const MainWindow* mainWindow) {
    TemplateTexts texts;
    // With no window, the default-built texts are returned.
    if (!mainWindow) return texts;
    const auto& fields = mainWindow->Controls().DataFields;
    for (int i = 0; i < TemplateTextCount; ++i)
        texts[i] = const_cast<MainWindow*>(mainWindow)->Model().Text(fields[i].TemplateField);
    return texts;
}

void WriteMainWindowTexts(MainWindow* mainWindow, const TemplateTexts& texts) {
    if (!mainWindow) return;
    // One edit: a single undo takes the whole template back.
    const auto& fields = mainWindow->Controls().DataFields;
    CertificateModel::FieldTexts writes;
    for (int i = 0; i < TemplateTextCount; ++i) writes.emplace_back(fields[i].TemplateField, texts[i]);
    mainWindow->Model().Edit(writes, QStringLiteral("应用模板"));
}
