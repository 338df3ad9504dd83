#pragma once
// MainWindow's two template buttons. Each opens its window modally and returns when it closes.

#include "ui/ProgramState.h"
#include "ui/Services.h"

class MainWindow;

// 按钮_保存内容模板: TemplateNameWindow over the main window.
void SaveContentTemplate(MainWindow& mainWindow, ProgramState& state, const Services& services);
// 按钮_选择内容模板: TemplateChooserWindow over the main window.
void ChooseContentTemplate(MainWindow& mainWindow, ProgramState& state, const Services& services);
// Connects both buttons. `state` and `services` must outlive the window.
void ConnectTemplateCommands(MainWindow& mainWindow, ProgramState& state, const Services& services);
