#include "ui/SpreadsheetImport.h"

#include <QFileInfo>

#include "ui/ExcelImportWindow.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"

namespace {
void EnableSourceBoxes(MainWindow& window) {
    for (const DataFieldControls& field : window.Controls().DataFields) field.SourceBox->setEnabled(true);
}
}  // namespace

void ImportSpreadsheet(MainWindow& window) {
    RecordsState& records = window.State().Records;
    DataTable& data = records.Data;
    const Services& services = window.Services_();

    {
        ExcelImportWindow importWindow(data, services, &window);
        importWindow.exec();
    }
    if (data.WorkbookPath.isEmpty()) return;
    data.ColumnNames.clear();

    // A workbook that cannot be read is reported with its reason instead of a completed import.
    QString reason;
    if (!OpenWorkbook(records, reason)) {
        services.Messages->Information(&window, QStringLiteral("无法导入EXCEL表格“%1”：%2")
                                                    .arg(QFileInfo(data.WorkbookPath).fileName(), reason));
        EnableSourceBoxes(window);
        return;
    }
    ReadTableShape(records);
    services.Messages->Information(&window, QStringLiteral("EXCEL导入完成"));
    EnableSourceBoxes(window);
}
