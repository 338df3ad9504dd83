/*
 * Keeps the roster's shape and the bound columns' values, both read from the loaded first sheet.
 * The usual order is OpenWorkbook to load the sheet, then ReadTableShape for its size, last value
 * row and header names, then ReadBoundColumns to fill each field's values. ReleaseWorkbook drops
 * the sheet. The record count, and so the length of every Values list, follows from the header row
 * text and LastValueRow.
 */
#include "records/Records.h"

#include <algorithm>
#include <limits>

#include "certificate/Numbers.h"
#include "workbook/Workbook.h"

QString NormaliseHeaderRowText(const QString& text) {
    qint64 value = 0;
    bool negative = false;
    for (QChar c : text) {
        if (c == QLatin1Char('-')) {
            // A minus sign toggles the sign only while the value is still 0: "--7" gives 7 and
            // "-7" gives -7.
            negative = value == 0 ? !negative : negative;
            continue;
        }
        if (!c.isDigit()) break;
        // Capping at the int32 maximum + 1 lets "-2147483648" keep its full size; the clamp below
        // then fits positive values back into int32.
        value = std::min<qint64>(value * 10 + c.digitValue(), qint64(std::numeric_limits<qint32>::max()) + 1);
    }
    if (negative) value = -value;
    value = std::clamp<qint64>(value, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
    // Zero, and text with no digits at all, both give the empty text.
    return value == 0 ? QString() : QString::number(value);
}

int RecordCount(const DataTable& data) {
    const qint64 header = Numbers::IntegerValue(data.HeaderRowText);
    // A header row at or below zero still numbers records from row header + 1; rows before the
    // sheet's first row are empty, so they count only up to the last row with a value.
    const qint64 records = data.LastValueRow - header;
    // Header 2 and LastValueRow 30 give 28 records. Header -5 and LastValueRow 10 give 15, clamped
    // to 10. LastValueRow 0 gives 0.
    return static_cast<int>(std::clamp<qint64>(records, 0, std::max(data.LastValueRow, 0)));
}

bool OpenWorkbook(RecordsState& state, QString& reason) {
    // The old sheet is dropped first, so a failed load leaves no sheet held.
    state.Sheet.reset();
    WorkbookLoad load = LoadWorkbook(state.Data.WorkbookPath);
    if (!load.sheet) {
        reason = load.reason;
        return false;
    }
    state.Sheet = std::move(load.sheet);
    return true;
}

void ReadTableShape(RecordsState& state) {
    DataTable& data = state.Data;
    data.ColumnNames.clear();
    data.RowCount = data.ColumnCount = data.LastValueRow = 0;
    if (!state.Sheet) return;
    const LoadedSheet& sheet = *state.Sheet;
    data.RowCount = sheet.rowCount();
    data.ColumnCount = sheet.columnCount();
    // A last value row before the sheet's first row is taken as 0, so RecordCount then gives 0.
    data.LastValueRow = sheet.lastValueRow() >= sheet.firstRow() ? sheet.lastValueRow() : 0;
    const qint64 header = Numbers::IntegerValue(data.HeaderRowText);
    const int headerRow = header >= 1 && header <= std::numeric_limits<int>::max() ? static_cast<int>(header) : 0;
    data.ColumnNames.reserve(data.ColumnCount);
    for (int column = 1; column <= data.ColumnCount; ++column) data.ColumnNames << sheet.Text(headerRow, column);
}

void ReadBoundColumns(RecordsState& state) {
    // Every Values list is cleared first, so an unbound field or a missing sheet keeps no values
    // from an earlier read.
    for (FieldDataSource& source : state.Fields) source.Values.clear();
    if (!state.Sheet) return;
    const LoadedSheet& sheet = *state.Sheet;
    const qint64 header = Numbers::IntegerValue(state.Data.HeaderRowText);
    const int records = RecordCount(state.Data);
    for (FieldDataSource& source : state.Fields) {
        // The test is the column number, not IsBound: a field with column 0 stays without values.
        if (source.ColumnNumber <= 0) continue;
        source.Values.reserve(records);
        for (int record = 1; record <= records; ++record) {
            const qint64 row = header + record;
            // Rows outside 1 to the int maximum give empty text, so each list still holds exactly
            // RecordCount entries.
            source.Values << (row >= 1 && row <= std::numeric_limits<int>::max()
                                  ? sheet.Text(static_cast<int>(row), source.ColumnNumber)
                                  : QString());
        }
    }
}

void ReleaseWorkbook(RecordsState& state) {
    state.Sheet.reset();
}
