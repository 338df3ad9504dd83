#pragma once
// The main window's data controls as views of the session's records: 无数据源/外部数据, 导入EXCEL,
// the seven data-source boxes, 上一条/下一条, 程序功能 → 转到第…条 (Ctrl+G), 批量打印…'s
// availability, and the status bar naming the record the boxes show and the roster's file.
// Each control calls a command of the session and shows what the records model holds.

#include <QObject>

#include "certificate/CertificateFields.h"

class MainWindow;
class QAction;
class QLabel;
class Session;

class RecordControls final : public QObject {
    Q_OBJECT
public:
    explicit RecordControls(MainWindow& window);

    // 导入EXCEL: the import window, then the session's import.
    void ImportSpreadsheet();
    // 转到第…条: asks for the record's number.
    void AskForRecord();

private:
    void Show();
    void FillSourceList(BindableField field);

    MainWindow& window_;
    Session& session_;
    QLabel* record_ = nullptr;
    QLabel* roster_ = nullptr;
    QAction* goTo_ = nullptr;
};
