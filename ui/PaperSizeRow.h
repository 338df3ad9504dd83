#pragma once
// The certificate paper row of the main window: `组合框_证书纸型` and the width and height boxes.

class MainWindow;

// Fills the list and the initial edit text, and connects the selection handler.
void ConnectPaperSizes(MainWindow& window);
