#pragma once
// The seven MainWindow texts that a template carries: `编辑框_抬头2`, `编辑框_署名`,
// `编辑框_主体1` … `编辑框_主体5`, the template boxes of the data-field table in its order.

#include "templates/TemplateStore.h"

class MainWindow;

// Each text as the certificate holds it now (and its box shows it), unchanged.
TemplateTexts ReadMainWindowTexts(const MainWindow* mainWindow);
// Puts the texts into the certificate as one edit; the boxes and the preview follow.
void WriteMainWindowTexts(MainWindow* mainWindow, const TemplateTexts& texts);
