#pragma once
#include <QString>

class HelpViewer;
class QAction;
class QWidget;

// 程序帮助: 版本及作者信息 opens the about window modally over `window`, 使用说明 shows the manual
// of the run directory in the help viewer.
void ConnectHelpMenu(QAction* about, QAction* manual, QWidget* window, HelpViewer* viewer, const QString& runDirectory);

// The manual's path: the run directory followed by "/Tessaly说明书.chm".
QString HelpFileName(const QString& runDirectory);
