#pragma once
// 导入EXCEL: collects the workbook path and the header row number. Created anew at each opening.

#include <QDialog>

#include "records/Records.h"
#include "ui/Services.h"
#include "ui/FileDialogs.h"

class QLineEdit;

class ExcelImportWindow : public QDialog {
    Q_OBJECT
public:
    ExcelImportWindow(DataTable& data, const Services& services, QWidget* parent = nullptr);

    void Choose();   // 选择
    void Confirm();  // 确定

private:
    // The header row box holds a plain 32-bit integer, 0 written as empty text.
    void NormaliseRowNumber();

    DataTable& data_;
    Services services_;
    OpenFileDialog dialog_;  // `通用对话框1`
    QLineEdit* path_;
    QLineEdit* row_;
};
