#pragma once
// The imported table, the binding of certificate fields to its columns and the stepping through
// its records. The first sheet of the workbook is loaded once by the import; bound columns are
// read straight from its cells.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>

#include "certificate/CertificateFields.h"

class LoadedSheet;

// The last confirmed import: the workbook, its header row and what was read of its first sheet.
struct DataTable {
    QString WorkbookPath;
    QString HeaderRowText;
    QStringList ColumnNames;  // entry k-1 belongs to column k
    std::int32_t RowCount = 0;
    std::int32_t ColumnCount = 0;
    // Last row of the used range that holds a value; records never run past it.
    std::int32_t LastValueRow = 0;
};

// One bindable certificate field and the column it takes its text from.
struct FieldDataSource {
    std::int32_t IsBound = 0;
    std::int32_t ColumnNumber = 0;
    QStringList Values;  // entry i-1 is record i
};

struct RecordsState {
    DataTable Data;
    std::array<FieldDataSource, BindableFieldCount> Fields;
    std::int32_t CurrentRecord = 0;
    // The loaded first sheet while the workbook is held open; null once it is released.
    std::shared_ptr<const LoadedSheet> Sheet;
};

// The header row box's text as a plain 32-bit integer, 0 written as the empty text: leading
// minus signs toggle the sign, the digits up to the first other character count.
QString NormaliseHeaderRowText(const QString& text);

// Records of the last import: the rows after the header up to the last row holding a value.
int RecordCount(const DataTable& data);

// Loads the first sheet of data.WorkbookPath into state.Sheet; false with the reason for the
// user when it cannot be read (state.Sheet is then empty).
bool OpenWorkbook(RecordsState& state, QString& reason);
// The used range's size, its last row with a value and the header row's names, from state.Sheet.
void ReadTableShape(RecordsState& state);
// Rebuilds the Values of every field that has a column, from state.Sheet.
void ReadBoundColumns(RecordsState& state);
// Lets the loaded sheet go.
void ReleaseWorkbook(RecordsState& state);
