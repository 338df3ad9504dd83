/*
 * Entry point. It tunes the heap and parses the arguments, then either prints help or version,
 * carries out a windowless run, or starts the window program. A run uses a plain QGuiApplication
 * and RunCommandLine. The window path builds GuardedApplication, the real services and one Program
 * over them.
 */
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "app/Application.h"
#include "app/CommandLine.h"
#include "app/HeapTuning.h"
#include "app/Program.h"
#include "app/RealServices.h"
#include "certificate/Fonts.h"
#include "ui/GuardedApplication.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

namespace {
// Starts at 1 because argv[0] is the program itself, which ParseCommandLine does not expect.
QStringList Arguments(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

QString RunDirectory(char** argv) {
    // Known before any application object exists only through the process itself.
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    // The link's target is the real executable even when it was started through a symbolic link.
    // Only when that cannot be read does argv[0]'s folder serve.
    const QString target = self.symLinkTarget();
    if (!target.isEmpty()) return QDir::cleanPath(QFileInfo(target).absolutePath());
    return QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(argv[0])).absolutePath());
}
}  // namespace

int main(int argc, char** argv) {
    TuneHeap();
    CommandLine command;
    QString error;
    if (!ParseCommandLine(Arguments(argc, argv), command, error)) {
        QTextStream(stderr) << QStringLiteral("tessaly: ") << error << Qt::endl
                            << QStringLiteral("用 tessaly --help 查看用法。") << Qt::endl;
        return ExitBadUsage;
    }
    if (command.Run == CommandLine::Mode::Help || command.Run == CommandLine::Mode::Version) {
        QTextStream(stdout) << (command.Run == CommandLine::Mode::Help ? CommandLineHelp()
                                                                       : VersionText() + QLatin1Char('\n'));
        return 0;
    }
    if (command.Run != CommandLine::Mode::Window) {
        // A run draws pages and shows nothing: it needs no display, and never opens a window.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        QGuiApplication app(argc, argv);
        InstallFontSubstitutions();
        QTextStream progress(stderr);
        return RunCommandLine(command, RunDirectory(argv), progress);
    }

    GuardedApplication app(argc, argv);
    PrepareApplication(app);
    RealServices real(QDir::cleanPath(QCoreApplication::applicationDirPath()));
    Program program(real.AsServices());
    app.OutOfMemory = [&program] {
        program.Services_().Messages->Information(&program.Window(), QString::fromUtf16(OutOfMemoryMessage));
    };
    program.Window().show();
    if (!command.Design.isEmpty())
        QTimer::singleShot(0, &program.Window(), [&program, design = command.Design] {
            program.Session_().OpenDesign(QFileInfo(design).absoluteFilePath());
        });
    return app.exec();
}
