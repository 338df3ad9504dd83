#include "app/SubsystemWiring.h"

#include "app/Program.h"
#include "ui/DataSources.h"
#include "ui/HelpMenu.h"
#include "ui/MainWindow.h"
#include "ui/PaperSizeRow.h"
#include "ui/PictureImport.h"
#include "ui/PrintCommands.h"
#include "ui/PrinterCalibrationWindow.h"
#include "ui/TemplateCommands.h"

void WireSubsystems(Program& program) {
    ConnectPictureImport(program.Window());
    ConnectPaperSizes(program.Window());
    ConnectPrinting(program.Window());
    ConnectPrinterCalibration(program.Window());
    ConnectDataSources(program.Window());
    ConnectHelpMenu(program.Window());
    ConnectTemplateCommands(program.Window(), program.State(), program.Services_());
}
