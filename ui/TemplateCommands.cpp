/*
 * Opens the two template windows from MainWindow's buttons: each click builds its window on the
 * stack, parented to the main window, and exec() blocks until the window closes, after which it is
 * destroyed.
 */
#include "ui/TemplateCommands.h"

#include <QPushButton>

#include "ui/MainWindow.h"
#include "ui/TemplateChooserWindow.h"
#include "ui/TemplateNameWindow.h"

void SaveContentTemplate(MainWindow& mainWindow, ProgramState& state, const Services& services) {
    TemplateNameWindow window(&mainWindow, state, services, &mainWindow);
    window.exec();
}

void ChooseContentTemplate(MainWindow& mainWindow, ProgramState& state, const Services& services) {
    TemplateChooserWindow window(&mainWindow, state, services, &mainWindow);
    window.exec();
}

void ConnectTemplateCommands(MainWindow& mainWindow, ProgramState& state, const Services& services) {
    // The lambdas hold only references, and with &mainWindow as context each connection ends when
    // the main window is destroyed.
    QObject::connect(mainWindow.Controls().SaveTemplate, &QPushButton::clicked, &mainWindow,
                     [&mainWindow, &state, &services] { SaveContentTemplate(mainWindow, state, services); });
    QObject::connect(mainWindow.Controls().ChooseTemplate, &QPushButton::clicked, &mainWindow,
                     [&mainWindow, &state, &services] { ChooseContentTemplate(mainWindow, state, services); });
}
