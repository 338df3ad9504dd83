#include <QDir>

#include "app/Application.h"
#include "app/HeapTuning.h"
#include "app/Program.h"
#include "app/RealServices.h"
#include "ui/GuardedApplication.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

int main(int argc, char** argv) {
    TuneHeap();
    GuardedApplication app(argc, argv);
    PrepareApplication(app);
    RealServices real(QDir::cleanPath(QCoreApplication::applicationDirPath()));
    Program program(real.AsServices());
    app.OutOfMemory = [&program] {
        program.Services_().Messages->Information(&program.Window(), QString::fromUtf16(OutOfMemoryMessage));
    };
    program.Window().show();
    return app.exec();
}
