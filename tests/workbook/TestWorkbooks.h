#pragma once
// Helpers for the workbook tests: loading bytes the tests make, and reading cells back.

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

#include <QByteArray>
#include <QString>

#include <string>

inline QByteArray Bytes(const std::string& data) {
    return QByteArray(data.data(), static_cast<qsizetype>(data.size()));
}

inline WorkbookLoad LoadBytes(const std::string& data, const WorkbookLimits& limits = {}) {
    return LoadWorkbookBytes(Bytes(data), limits);
}

inline QString CellText(const LoadedSheet& sheet, const char* address) {
    const CellAddress::Cell cell = CellAddress::Parse(std::string_view(address));
    return sheet.Text(cell.row, cell.column);
}

inline std::string UsedRange(const LoadedSheet& sheet) {
    if (sheet.isEmpty()) return "empty";
    return CellAddress::Format(sheet.firstRow(), sheet.firstColumn()).toStdString() + ":" +
           CellAddress::Format(sheet.lastRow(), sheet.lastColumn()).toStdString();
}
