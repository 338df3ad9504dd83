#include "app/SubsystemWiring.h"

#include "app/Program.h"
#include "certificate/PictureImport.h"
#include "printing/PaperSizes.h"

void WireSubsystems(Program& program) {
    ConnectPictureImport(program.Window());
    ConnectPaperSizes(program.Window());
}
