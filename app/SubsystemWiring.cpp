#include "app/SubsystemWiring.h"

#include "app/Program.h"
#include "ui/DataSources.h"
#include "ui/DesignCommands.h"
#include "ui/HelpMenu.h"
#include "ui/MainWindow.h"
#include "ui/PaperSizeRow.h"
#include "ui/PictureImport.h"
#include "ui/PrintCommands.h"
#include "ui/PrinterCalibrationWindow.h"
#include "ui/RecordStatus.h"
#include "ui/TemplateCommands.h"
#include "ui/WindowPlacement.h"

void WireSubsystems(Program& program) {
    ConnectPictureImport(program.Window());
    ConnectPaperSizes(program.Window());
    ConnectPrinting(program.Window());
    ConnectPrinterCalibration(program.Window());
    ConnectDataSources(program.Window());
    ConnectRecordStatus(program.Window());
    ConnectWindowPlacement(program.Window());
    ConnectHelpMenu(program.Window());
    ConnectTemplateCommands(program.Window(), program.State(), program.Services_());
    ConnectDesignCommands(program.Window());
}
