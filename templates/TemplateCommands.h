#pragma once
// MainWindow's two template buttons. Each opens its window modally and returns when it closes.

#include "app/ProgramState.h"
#include "app/Services.h"

class QWidget;

// 按钮_保存内容模板: TemplateNameWindow over `mainWindow`.
void SaveContentTemplate(QWidget* mainWindow, ProgramState& state, const Services& services);
// 按钮_选择内容模板: TemplateChooserWindow over `mainWindow`.
void ChooseContentTemplate(QWidget* mainWindow, ProgramState& state, const Services& services);
// Connects both buttons, found in `mainWindow` by name. `state` and `services` must outlive it.
void ConnectTemplateCommands(QWidget* mainWindow, ProgramState& state, const Services& services);
