/*
 * Turns off the import button, both step buttons and every field's source box, skipping any
 * control the window does not have.
 */
#include "spreadsheet/DataControls.h"

#include <QWidget>

#include "certificate/MainWindow.h"
#include "spreadsheet/BindableFields.h"

void DisableDataControls(MainWindow& window) {
    for (const char16_t* name : {u"按钮_导入EXCLE", u"按钮_上一条", u"按钮_下一条"})
        if (auto* control = window.Control<QWidget>(QString::fromUtf16(name))) control->setEnabled(false);
    for (const BindableFieldControls& field : BindableFieldTable)
        if (auto* box = window.Control<QWidget>(QString::fromUtf16(field.SourceBox))) box->setEnabled(false);
}
