#include "ui/HelpMenu.h"

#include <QAction>
#include <QString>

#include "ui/AboutWindow.h"
#include "ui/HelpViewer.h"

QString HelpFileName(const QString& runDirectory) {
    return runDirectory + QStringLiteral("/Tessaly说明书.chm");
}

void ConnectHelpMenu(QAction* about, QAction* manual, QWidget* window, HelpViewer* viewer,
                     const QString& runDirectory) {
    QObject::connect(about, &QAction::triggered, window, [window] { ShowAboutWindow(window); });
    QObject::connect(manual, &QAction::triggered, window, [window, viewer, runDirectory] {
        // Whether the file is there is the viewer's to find out and to say, in its own window.
        if (viewer != nullptr) viewer->ShowHelp(window, HelpFileName(runDirectory));
    });
}
