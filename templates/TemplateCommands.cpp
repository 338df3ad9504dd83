/*
 * Each button handler builds its dialog on the stack and runs it modally with exec, so a click
 * returns only once the dialog has closed and been destroyed.
 */
#include "templates/TemplateCommands.h"

#include <QPushButton>

#include "templates/TemplateChooserWindow.h"
#include "templates/TemplateNameWindow.h"

void SaveContentTemplate(QWidget* mainWindow, ProgramState& state, const Services& services) {
    TemplateNameWindow window(mainWindow, state, services, mainWindow);
    window.exec();
}

void ChooseContentTemplate(QWidget* mainWindow, ProgramState& state, const Services& services) {
    TemplateChooserWindow window(mainWindow, state, services, mainWindow);
    window.exec();
}

void ConnectTemplateCommands(QWidget* mainWindow, ProgramState& state, const Services& services) {
    // A button not found by name stays unconnected without a message; mainWindow as context ends
    // the connection along with it, and the lambdas keep state and services by reference.
    if (auto* save = mainWindow->findChild<QPushButton*>(QStringLiteral("按钮_保存内容模板")))
        QObject::connect(save, &QPushButton::clicked, mainWindow,
                         [mainWindow, &state, &services] { SaveContentTemplate(mainWindow, state, services); });
    if (auto* choose = mainWindow->findChild<QPushButton*>(QStringLiteral("按钮_选择内容模板")))
        QObject::connect(choose, &QPushButton::clicked, mainWindow,
                         [mainWindow, &state, &services] { ChooseContentTemplate(mainWindow, state, services); });
}
