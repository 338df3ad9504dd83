#include "ui/SpreadsheetImport.h"

#include <QAction>
#include <QFileInfo>
#include <QPushButton>

#include <memory>

#include "records/Rebinding.h"
#include "ui/DataSources.h"
#include "ui/ExcelImportWindow.h"
#include "ui/RecordStatus.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"

namespace {
void EnableSourceBoxes(MainWindow& window) {
    for (const DataFieldControls& field : window.Controls().DataFields) field.SourceBox->setEnabled(true);
}

// The fields still bound after an import start again at its first record, as a first binding
// does, so that no bound box goes on showing the earlier roster; a kept signature stays as it
// is, as on every record step.
void ShowFirstRecord(MainWindow& window) {
    RecordsState& records = window.State().Records;
    const MainWindowControls& controls = window.Controls();
    const int count = RecordCount(records.Data);
    bool anyBound = false;
    // A sheet without records has no record 1: the heading stands in the box, as choosing the
    // column shows it.
    CertificateModel::FieldTexts headings;
    for (const DataFieldControls& field : controls.DataFields) {
        const FieldDataSource& source = records.Fields[field.Field];
        if (!source.IsBound) continue;
        anyBound = true;
        if (count == 0 && field.Field != SignatureField)
            headings.emplace_back(field.BoxField, records.Data.ColumnNames.value(source.ColumnNumber - 1));
    }
    if (!headings.empty()) window.Model().Write(headings);
    records.CurrentRecord = 0;
    ShowRecord(window, 1);
    const bool canStep = anyBound && count > 0;
    controls.PreviousRecord->setEnabled(canStep);
    controls.NextRecord->setEnabled(canStep);
    window.RedrawBoth();
}
}  // namespace

void ImportSpreadsheet(MainWindow& window) {
    RecordsState& records = window.State().Records;
    DataTable& data = records.Data;
    const Services& services = window.Services_();
    // A workbook that cannot be read leaves the earlier import whole, its sheet included, so that
    // the bound fields' values, the record count and the workbook's path still belong together.
    const DataTable earlier = data;
    std::shared_ptr<const LoadedSheet> earlierSheet = records.Sheet;

    {
        ExcelImportWindow importWindow(data, services, &window);
        importWindow.exec();
    }
    if (data.WorkbookPath.isEmpty()) return;
    data.ColumnNames.clear();

    // A workbook that cannot be read is reported with its reason instead of a completed import.
    QString reason;
    if (!OpenWorkbook(records, reason)) {
        const QString fileName = QFileInfo(data.WorkbookPath).fileName();
        data = earlier;
        records.Sheet = std::move(earlierSheet);
        services.Messages->Information(&window, QStringLiteral("无法导入表格文件“%1”：%2").arg(fileName, reason));
        EnableSourceBoxes(window);
        return;
    }
    earlierSheet.reset();
    ReadTableShape(records);
    const QStringList missing = RebindByHeading(records.Fields, earlier.ColumnNames, data.ColumnNames);
    ReadBoundColumns(records);
    ShowFirstRecord(window);
    services.Messages->Information(&window, QStringLiteral("EXCEL导入完成"));
    if (!missing.isEmpty())
        services.Messages->Information(
            &window, QStringLiteral("新表格中没有以下列，已取消绑定：%1").arg(missing.join(QStringLiteral("、"))));
    EnableSourceBoxes(window);
    window.Controls().BatchPrint->setEnabled(true);
    ShowRecordStatus(window);
}

void ShowImportedRoster(MainWindow& window) {
    ShowFirstRecord(window);
    EnableSourceBoxes(window);
    window.Controls().BatchPrint->setEnabled(true);
}
