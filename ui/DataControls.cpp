/*
 * Turns off the data controls by reaching through the window's control set; the radio buttons and
 * every other control keep their state.
 */
#include "ui/DataControls.h"

#include <QPushButton>

#include "ui/MainWindow.h"
#include "ui/PopupComboBox.h"

void DisableDataControls(MainWindow& window) {
    const MainWindowControls& controls = window.Controls();
    for (QPushButton* button : {controls.ImportWorkbook, controls.PreviousRecord, controls.NextRecord})
        button->setEnabled(false);
    for (const DataFieldControls& field : controls.DataFields) field.SourceBox->setEnabled(false);
}
