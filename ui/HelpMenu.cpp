#include "ui/HelpMenu.h"

#include <QAction>
#include <QString>

#include "ui/AboutWindow.h"
#include "ui/MainWindow.h"
#include "ui/HelpViewer.h"

QString HelpFileName(const QString& runDirectory) {
    return runDirectory + QStringLiteral("/Tessaly说明书.chm");
}

void ConnectHelpMenu(MainWindow& window) {
    QObject::connect(window.Controls().About, &QAction::triggered, &window, [&window] { ShowAboutWindow(&window); });
    QObject::connect(window.Controls().Manual, &QAction::triggered, &window, [&window] {
        // Whether the file is there is the viewer's to find out and to say, in its own window.
        HelpViewer* viewer = window.Services_().Help;
        if (viewer != nullptr) viewer->ShowHelp(&window, HelpFileName(window.Services_().RunDirectory));
    });
}
