#include "app/HelpMenu.h"

#include <QAction>
#include <QString>

#include "app/AboutWindow.h"
#include "certificate/MainWindow.h"
#include "platform/HelpViewer.h"

QString HelpFileName(const QString& runDirectory) {
    return runDirectory + QStringLiteral("/Tessaly说明书.chm");
}

void ConnectHelpMenu(MainWindow& window) {
    if (auto* about = window.findChild<QAction*>(QStringLiteral("菜单项_版本及作者信息")))
        QObject::connect(about, &QAction::triggered, &window, [&window] { ShowAboutWindow(&window); });
    if (auto* manual = window.findChild<QAction*>(QStringLiteral("菜单项_使用说明")))
        QObject::connect(manual, &QAction::triggered, &window, [&window] {
            // Whether the file is there is the viewer's to find out and to say, in its own window.
            HelpViewer* viewer = window.Services_().Help;
            if (viewer != nullptr) viewer->ShowHelp(&window, HelpFileName(window.Services_().RunDirectory));
        });
}
