#pragma once
// The settings panel's buttons that act on the certificate as a whole: 导入证书样图, 导入印章 and
// the typeface list, 保存内容模板 and 选择内容模板, 打印当前证书, 自动批量打印, and 程序功能 →
// 批量打印… and 打印校准…. Each opens what a clerk chooses from (a file dialog, a template or
// batch window) and leaves the command itself to the session.

#include <QObject>

class MainWindow;
class Session;

class CertificateCommands final : public QObject {
    Q_OBJECT
public:
    explicit CertificateCommands(MainWindow& window);

    void ImportSamplePicture();
    void ImportSeal();
    void FillTypefaceList();
    void SaveContentTemplate();
    void ChooseContentTemplate();
    void ShowBatchPrintWindow();
    void ShowPrinterCalibration();

private:
    MainWindow& window_;
    Session& session_;
};
