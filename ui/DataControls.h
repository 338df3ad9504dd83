#pragma once
class MainWindow;

// Disables the import button, the previous and next buttons and the seven data-source boxes.
void DisableDataControls(MainWindow& window);
