#pragma once
// Writes small .xlsx workbooks for tests: one sheet of inline strings, each cell at its address.

#include <QString>
#include <map>
#include <utility>

struct TestSheet {
    QString Name = QStringLiteral("Sheet1");
    std::map<QString, QString> Cells;  // "b3" -> text; an empty text writes a styled empty cell
};

// Writes the workbook and returns true on success.
bool WriteTestXlsx(const QString& path, const TestSheet& sheet);
