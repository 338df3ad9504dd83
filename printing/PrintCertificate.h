#pragma once
// 打印当前证书: the certificate on screen as one print job of one page.

class MainWindow;

// The seal and the canvas picture leave out pixels of colour -copyMode: white, RGB(255, 255, 255).
constexpr long long WhiteTransparentCopyMode = -16777215;

// Paper kind and orientation every job's print dialog starts with.
constexpr int PrintPaperKindA4 = 2;
constexpr int PrintOrientationLandscape = 1;

void PrintCurrentCertificate(MainWindow& window);
// Connects `按钮_打印证书`.
void ConnectPrinting(MainWindow& window);
