#pragma once
#include <QString>

class MainWindow;

// 程序帮助: 版本及作者信息 opens the about window modally, 使用说明 shows the manual beside the
// program in the help viewer, owned by MainWindow.
void ConnectHelpMenu(MainWindow& window);

// The manual's path: the run directory followed by "/Tessaly说明书.chm".
QString HelpFileName(const QString& runDirectory);
