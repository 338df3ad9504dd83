#include <QApplication>
#include <QDir>

#include "app/Application.h"
#include "app/Program.h"
#include "app/RealServices.h"
#include "ui/MainWindow.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PrepareApplication(app);
    RealServices real(QDir::cleanPath(QCoreApplication::applicationDirPath()));
    Program program(real.AsServices());
    program.Window().show();
    return app.exec();
}
