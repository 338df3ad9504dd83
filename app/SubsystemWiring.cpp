/*
 * Attaches the subsystems to the program's MainWindow. Command, record and design handlers are
 * created over the window, and window placement and the help menu are connected.
 */
#include "app/SubsystemWiring.h"

#include "app/Program.h"
#include "ui/CertificateCommands.h"
#include "ui/DesignMenu.h"
#include "ui/HelpMenu.h"
#include "ui/MainWindow.h"
#include "ui/RecordControls.h"
#include "ui/WindowPlacement.h"

void WireSubsystems(Program& program) {
    MainWindow& window = program.Window();
    new CertificateCommands(window);
    new RecordControls(window);
    ConnectWindowPlacement(window);
    ConnectHelpMenu(window.Controls().About, window.Controls().Manual, &window, program.Services_().Help,
                    program.Services_().RunDirectory);
    new DesignMenu(window);
}
