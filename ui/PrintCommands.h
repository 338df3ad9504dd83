#pragma once
// 打印当前证书 and 自动批量打印 on the main window.

class MainWindow;

// The certificate on screen as one print job of one page. False when the certificate's size
// cannot print (too small, or larger than the paper), which no other record would change, or the
// job did not get out at its end ("打印失败：" and why); the user is told either.
bool PrintCurrentCertificate(MainWindow& window);
// One certificate per record, each shown in the boxes and printed with its own print dialog. A
// refused size or a job that did not get out ends the run; the latter is said naming its record
// ("打印第 k 条“…”时出错：打印失败：…") and the records not printed.
void PrintAllRecords(MainWindow& window);
// Connects `按钮_打印证书`, `按钮_自动批量打印` and 程序功能 → 批量打印….
void ConnectPrinting(MainWindow& window);
