#pragma once
// The seven MainWindow texts that a template carries, found by their boxes' names.

#include "templates/TemplateStore.h"

class QWidget;

// `编辑框_抬头2`, `编辑框_署名`, `编辑框_主体1` … `编辑框_主体5`: the order of TemplateTexts.
const std::array<QString, TemplateTextCount>& MainWindowTextBoxes();

// Each text as its box holds it now, unchanged.
TemplateTexts ReadMainWindowTexts(QWidget* mainWindow);
// Writes the texts into the boxes in order; each write runs that box's change handling.
void WriteMainWindowTexts(QWidget* mainWindow, const TemplateTexts& texts);
