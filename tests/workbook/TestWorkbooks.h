/*
 * Thin wrappers over the loader and CellAddress: LoadBytes feeds test-built bytes to
 * LoadWorkbookBytes, by default with default limits, CellText turns an address such as "c3" into
 * row and column to read a sheet's text, and UsedRange prints the first and last cells as "a1:g3",
 * or "empty". DumpWithin runs workbook-dump under prlimit to cap its address space.
 */
#pragma once
// Helpers for the workbook tests: loading bytes the tests make, and reading cells back.

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <string>

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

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

// workbook-dump, the command-line view of the first sheet, under an address-space limit.
struct DumpRun {
    int exitCode = -1;
    QByteArray err;
};

inline DumpRun DumpWithin(std::int64_t bytes, const QString& workbook) {
    QProcess process;
    process.start(QStringLiteral("prlimit"), {QStringLiteral("--as=%1").arg(bytes),
                                              QStringLiteral(TESSALY_RUN_DIR "/../tools/workbook-dump"), workbook});
    process.waitForFinished(120000);
    // A crash reports -1 rather than an exit code; standard output is dropped and only standard
    // error kept.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardError()};
}
