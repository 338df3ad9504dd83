/*
 * Runs the import dialog, then opens the chosen workbook through the spreadsheet automation
 * services. It reads the first sheet's used-range size and the last row with a value, then
 * collects each column's heading from the header row into Data.ColumnNames. RecordCount derives
 * the number of records from that last row and the header row. Every object reference kept in the
 * connection is released before being replaced. The source boxes are enabled again on each exit
 * after a path was chosen.
 */
#include "spreadsheet/SpreadsheetImport.h"

#include <QFileInfo>
#include <QWidget>

#include <algorithm>

#include "certificate/MainWindow.h"
#include "platform/MessageBoxes.h"
#include "platform/Numbers.h"
#include "platform/SpreadsheetServices.h"
#include "platform/workbook/CellAddress.h"
#include "spreadsheet/BindableFields.h"
#include "spreadsheet/ExcelImportWindow.h"

namespace {
namespace Sheets = SpreadsheetServices;

// Replaces one of the program's references, letting go of the old one first.
void Replace(ObjectRef& reference, ObjectRef next) {
    // Releasing first leaves each slot holding at most one reference.
    Sheets::ReleaseObject(reference);
    reference = std::move(next);
}

void EnableSourceBoxes(MainWindow& window) {
    for (const BindableFieldControls& field : BindableFieldTable)
        if (auto* box = window.Control<QWidget>(QString::fromUtf16(field.SourceBox))) box->setEnabled(true);
}
}  // namespace

int RecordCount(const MainWindow& window) {
    const DataTable& data = const_cast<MainWindow&>(window).State().Data;
    const qint64 header = Numbers::IntegerValue(data.HeaderRowText);
    // A header row at or below zero still numbers records from row header + 1; rows before the
    // sheet's first row are empty, so they count only up to the last row with a value.
    const qint64 records = data.LastValueRow - header;
    // Header 1 with last row 10 gives 9 records. Header -3 gives 13, clamped to 10. Header 12
    // gives -2, clamped to 0.
    return static_cast<int>(std::clamp<qint64>(records, 0, std::max(data.LastValueRow, 0)));
}

void ImportSpreadsheet(MainWindow& window) {
    ProgramState& state = window.State();
    DataTable& data = state.Data;
    SpreadsheetConnection& connection = state.Spreadsheet;
    const Services& services = window.Services_();

    {
        // The dialog edits data directly and is destroyed in its own scope before the import goes
        // on.
        ExcelImportWindow importWindow(data, services, &window);
        importWindow.exec();
    }
    if (data.WorkbookPath.isEmpty()) return;
    // Clearing before opening means a failed start or open leaves no headings from the earlier
    // workbook.
    data.ColumnNames.clear();

    if (!Sheets::StartApplication(connection.application)) {
        services.Messages->Information(&window, QStringLiteral("你电脑上没有安装EXCEL程序！"));
        EnableSourceBoxes(window);
        return;
    }
    // The application runs hidden.
    Sheets::SetApplicationVisible(connection.application, false);
    Sheets::AttachWorkbook(connection.workbook, connection.application);
    // A workbook that cannot be read is reported with its reason instead of a completed import.
    if (!Sheets::OpenWorkbook(connection.workbook, data.WorkbookPath)) {
        services.Messages->Information(&window, QStringLiteral("无法导入EXCEL表格“%1”：%2")
                                                    .arg(QFileInfo(data.WorkbookPath).fileName(),
                                                         connection.workbook.lastError));
        EnableSourceBoxes(window);
        return;
    }
    Sheets::ActivateWorkbook(connection.workbook);
    Sheets::ActivateSheet(connection.workbook);
    // Every read below comes from sheet 1.
    Sheets::SelectSheet(connection.workbook, 1);

    Replace(connection.sheet, Sheets::GetCurrentSheet(connection.workbook));
    Replace(connection.usedRange, Sheets::ReadObjectProperty(connection.sheet, QStringLiteral("UsedRange")));
    Replace(connection.rows, Sheets::ReadObjectProperty(connection.usedRange, QStringLiteral("Rows")));
    data.RowCount = static_cast<std::int32_t>(Sheets::ReadNumberProperty(connection.rows, QStringLiteral("Count")));
    Replace(connection.columns, Sheets::ReadObjectProperty(connection.usedRange, QStringLiteral("Columns")));
    data.ColumnCount =
        static_cast<std::int32_t>(Sheets::ReadNumberProperty(connection.columns, QStringLiteral("Count")));
    // RecordCount counts records up to this row.
    data.LastValueRow = Sheets::LastRowWithValue(connection.usedRange);

    for (int column = 1; column <= data.ColumnCount; ++column) {
        // The header row text is appended as written, so column 3 with header "2" reads "C2".
        const QString address = ColumnLetters(column) + data.HeaderRowText;
        Sheets::SetCellRange(connection.workbook, address, address);
        Replace(connection.cell, Sheets::GetCellRange(connection.workbook));
        data.ColumnNames << Sheets::ReadTextProperty(connection.cell, QStringLiteral("value"));
    }
    // The message follows only a completed read of the headings.
    services.Messages->Information(&window, QStringLiteral("EXCEL导入完成"));
    EnableSourceBoxes(window);
}
