#pragma once
class MainWindow;

// 自动批量打印: one certificate per record, each shown in the fields and on the preview first.
void PrintAllRecords(MainWindow& window);
void ConnectBatchPrint(MainWindow& window);
