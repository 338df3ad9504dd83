#pragma once
// Drawing one certificate on a canvas from MainWindow's current settings.

class MainWindow;
class Canvas;

// Clear, texts, seal, and the texts once more over the seal.
void RenderCertificate(MainWindow& window, Canvas& canvas);
// The text pass: salutation, body grid, signature and date; leaves LayoutResult in ProgramState.
void DrawTexts(MainWindow& window, Canvas& canvas);
// The seal at the position the last text pass computed, its pure white left out.
void DrawSeal(MainWindow& window, Canvas& canvas);
