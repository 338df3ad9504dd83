#pragma once
// 打印当前证书 and 自动批量打印 on the main window.

class MainWindow;

// The certificate on screen as one print job of one page. False when the certificate's size
// cannot print (too small, or larger than the paper), which no other record would change.
bool PrintCurrentCertificate(MainWindow& window);
// One certificate per record, each shown in the boxes and printed with its own print dialog.
void PrintAllRecords(MainWindow& window);
// Connects `按钮_打印证书` and `按钮_自动批量打印`.
void ConnectPrinting(MainWindow& window);
