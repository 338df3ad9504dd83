#include "app/SubsystemWiring.h"

#include "app/HelpMenu.h"
#include "app/Program.h"
#include "certificate/MainWindow.h"
#include "certificate/PictureImport.h"
#include "printing/BatchPrint.h"
#include "printing/PaperSizes.h"
#include "printing/PrintCertificate.h"
#include "spreadsheet/DataSources.h"
#include "templates/TemplateCommands.h"

void WireSubsystems(Program& program) {
    ConnectPictureImport(program.Window());
    ConnectPaperSizes(program.Window());
    ConnectPrinting(program.Window());
    ConnectDataSources(program.Window());
    ConnectBatchPrint(program.Window());
    ConnectHelpMenu(program.Window());
    ConnectTemplateCommands(&program.Window(), program.State(), program.Services_());
}
