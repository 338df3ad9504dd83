#pragma once
// 打开方案…, 保存方案, 方案另存为… and 最近的方案 on the main window, the title bar that names the
// design and marks unsaved changes, and the question about them before the window goes.

#include <QString>

class MainWindow;

// Opens the design file into the window (after asking about unsaved changes of the one shown).
// A file that cannot be opened is reported and changes nothing; a roster that is missing is
// reported and the rest of the design opened. True when the design was opened.
bool OpenDesignFile(MainWindow& window, const QString& path);
void OpenDesign(MainWindow& window);    // 打开方案…
bool SaveDesign(MainWindow& window);    // 保存方案: as 方案另存为… while the window has no design yet
bool SaveDesignAs(MainWindow& window);  // 方案另存为…

// Whether a design was opened or saved and the window's work differs from it now.
bool HasUnsavedDesignChanges(MainWindow& window);

// Before the window goes: with unsaved changes to a design, asks 保存 / 不保存 / 取消. Returns
// NoChanges when there was nothing to ask, Proceed after 保存 (saved) or 不保存, Stay after 取消
// or a save that did not happen.
enum class LeaveDesign { NoChanges, Proceed, Stay };
LeaveDesign SettleUnsavedDesign(MainWindow& window);

// The title bar: the design's name with "*" while it has unsaved changes.
void UpdateDesignTitle(MainWindow& window);

void ConnectDesignCommands(MainWindow& window);
