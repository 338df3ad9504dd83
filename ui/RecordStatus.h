#pragma once
// Where the clerk is in the roster: the main window's status bar names the record on screen, how
// many there are and whose it is, and 程序功能 → 转到第…条 (Ctrl+G) jumps to a record. Printing
// the certificate on screen while a box still holds a column heading asks first.

#include <QString>

class MainWindow;

// The status bar's record text for the window's state: "第 3 / 30 条：王磊", "表格中没有记录（只有
// 标题行）" for a sheet with a header row only, empty without data.
QString RecordStatusText(MainWindow& window);
// Writes the record text and the roster's file name into the status bar.
void ShowRecordStatus(MainWindow& window);
// The record the bound boxes show: CurrentRecord, or record 1 right after a binding; 0 when no
// bound field shows a record.
int ShownRecord(MainWindow& window);
// Moves to record `record` (1 to the record count) as 上一条/下一条 would, and redraws.
void GoToRecord(MainWindow& window, int record);
// The boxes that still show their column's heading instead of a record's value, e.g. "姓名"
// in 抬头称呼 after binding a sheet without records; empty when there is none. On a non-empty
// answer printing asks first.
QString HeadingsStillShown(MainWindow& window);
// Adds the status bar and the 转到第…条 menu item.
void ConnectRecordStatus(MainWindow& window);
