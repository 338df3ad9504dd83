#pragma once
// The seven MainWindow texts that a template carries: `编辑框_抬头2`, `编辑框_署名`,
// `编辑框_主体1` … `编辑框_主体5`, the template boxes of the data-field table in its order.

#include "templates/TemplateStore.h"

class MainWindow;

// Each text as its box holds it now, unchanged.
TemplateTexts ReadMainWindowTexts(const MainWindow* mainWindow);
// Writes the texts into the boxes in order; each write runs that box's change handling.
void WriteMainWindowTexts(MainWindow* mainWindow, const TemplateTexts& texts);
