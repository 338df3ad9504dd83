#pragma once
// 打印当前证书: the certificate on screen as one print job of one page.

class MainWindow;

void PrintCurrentCertificate(MainWindow& window);
