#pragma once
// What outlives a single event handler. Created empty at start, owned by the application object
// and handed to handlers by reference; no globals, so a test can create many programs in turn.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

#include "platform/SpreadsheetServices.h"

// Where the last text pass put the text origin and the seal square, in canvas pixels.
struct LayoutResult {
    std::int32_t TextLeft = 0;
    std::int32_t TextTop = 0;
    std::int32_t SealLeft = 0;
    std::int32_t SealTop = 0;
};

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

// The seven bindable fields, in the order every data routine visits them.
enum BindableField { SalutationNameField, SignatureField, Body1Field, Body2Field, Body3Field, Body4Field, Body5Field };
constexpr int BindableFieldCount = 7;

struct ProgramState {
    // Certificate composition
    LayoutResult Layout;
    std::int32_t SealDiameter = 0;
    QByteArray SealImage;        // the seal picture file's bytes, possibly empty
    QByteArray BackgroundImage;  // capture of the preview at its own size

    // Spreadsheet data
    DataTable Data;
    std::array<FieldDataSource, BindableFieldCount> Fields;
    std::int32_t CurrentRecord = 0;
    SpreadsheetConnection Spreadsheet;

    // Templates
    QString SelectedTemplateName;
    bool TemplateChanged = false;
};
