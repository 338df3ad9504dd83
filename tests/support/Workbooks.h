#pragma once
// Workbooks imported and bound through the real main window, as a user does it.

#include <QString>
#include <QStringList>
#include <vector>

#include "records/Records.h"
#include "tests/support-session/XlsxWriter.h"

class MainWindow;
class ScriptedFileDialogs;

// Column names in row 1, then one row per entry of `rows` (rows[i][k] in column k + 1).
TestSheet SheetOf(const QStringList& columns, const std::vector<QStringList>& rows);

// 外部数据, 导入EXCEL, 选择 (the file dialog answers with `path`), the header row, 确定.
void ImportThroughWindow(MainWindow& window, ScriptedFileDialogs& dialogs, const QString& path,
                         const QString& headerRow = QStringLiteral("1"));

// Drops the field's data-source box down (which fills it) and picks column `column` (1-based).
void ChooseColumn(MainWindow& window, BindableField field, int column);
