/*
 * Answers spreadsheet automation calls from a sheet held in memory. StartApplication marks an
 * application running, AttachWorkbook points a holder at it, and OpenWorkbook loads the first
 * sheet into the holder; holder calls check that connection first. Objects handed out are fresh
 * AutomationObjects that share the loaded sheet and carry only a kind and a 1-based inclusive
 * rectangle, so their properties are answered from those bounds and the sheet's data. The holder's
 * current range is a separate rectangle, written by SetCellRange and read back by GetCellRange.
 */
#include "platform/SpreadsheetServices.h"

#include "platform/workbook/CellAddress.h"
#include "platform/workbook/Workbook.h"

#include <QLatin1StringView>

namespace {
// Matching ignores case, so "usedrange" is answered like "UsedRange".
bool Is(const QString& name, QLatin1StringView expected) {
    // Most callers spell the name as documented; that costs one exact comparison.
    return name == expected || name.compare(expected, Qt::CaseInsensitive) == 0;
}

// The holder answers only while it works in a running application.
bool Connected(const WorkbookHolder& holder) {
    // AttachWorkbook sets application and StartApplication sets running. ReleaseApplication clears
    // running, which disconnects every holder attached to that application.
    return holder.application && holder.application->running;
}

ObjectRef MakeObject(AutomationObject::Kind kind, const std::shared_ptr<const LoadedSheet>& sheet, int firstRow,
                     int firstColumn, int lastRow, int lastColumn) {
    // Every call makes a new object; only the sheet is shared, which keeps the sheet alive after
    // the holder lets it go.
    auto object = std::make_shared<AutomationObject>();
    object->kind = kind;
    object->sheet = sheet;
    object->firstRow = firstRow;
    object->firstColumn = firstColumn;
    object->lastRow = lastRow;
    object->lastColumn = lastColumn;
    return object;
}

ObjectRef Reshaped(const AutomationObject& range, AutomationObject::Kind kind) {
    return MakeObject(kind, range.sheet, range.firstRow, range.firstColumn, range.lastRow, range.lastColumn);
}

int Span(int first, int last) {
    // Example: 2 to 5 gives 4. A first of 0 (an empty rectangle) or an inverted pair gives 0.
    return (first <= 0 || last < first) ? 0 : last - first + 1;
}
}  // namespace

namespace SpreadsheetServices {

bool StartApplication(SpreadsheetApplication& application) {
    // The reader is part of the program, so starting it cannot fail; a previous one is let go.
    application = SpreadsheetApplication{};
    application.running = true;
    return true;
}

void SetApplicationVisible(SpreadsheetApplication&, bool) {
    // There is no window to show.
}

void AttachWorkbook(WorkbookHolder& holder, SpreadsheetApplication& application) {
    // Resetting drops the holder's sheets, current range and last error. The holder keeps a raw
    // pointer, so the application must outlive its use.
    holder = WorkbookHolder{};
    holder.application = &application;
}

bool OpenWorkbook(WorkbookHolder& holder, const QString& path) {
    if (!Connected(holder)) {
        holder.lastError = QStringLiteral("表格程序未启动");
        return false;
    }
    // On failure the holder's sheets and range stay as they were; only lastError changes.
    const WorkbookLoad load = LoadWorkbook(path);
    if (!load.sheet) {
        holder.lastError = load.reason;
        return false;
    }
    holder.workbookSheet = load.sheet;
    holder.currentSheet = load.sheet;
    // The current range is cleared, so GetCellRange yields nothing until SetCellRange is called
    // again.
    holder.rangeRow = holder.rangeColumn = holder.rangeLastRow = holder.rangeLastColumn = 0;
    holder.lastError.clear();
    return true;
}

void ActivateWorkbook(WorkbookHolder&) {}

void ActivateSheet(WorkbookHolder&) {}

void SelectSheet(WorkbookHolder& holder, int sheetNumber) {
    // Only the first sheet is loaded; asking for another is refused.
    if (!Connected(holder) || sheetNumber != 1 || !holder.workbookSheet) return;
    holder.currentSheet = holder.workbookSheet;
}

ObjectRef GetCurrentSheet(WorkbookHolder& holder) {
    if (!Connected(holder) || !holder.currentSheet) return nullptr;
    // A sheet spans the whole grid, so its Rows and Columns count CellAddress::MaxRow and
    // MaxColumn; UsedRange gives the loaded bounds instead.
    return MakeObject(AutomationObject::Kind::Sheet, holder.currentSheet, 1, 1, CellAddress::MaxRow,
                      CellAddress::MaxColumn);
}

ObjectRef ReadObjectProperty(const ObjectRef& object, const QString& name) {
    if (!object || !object->sheet) return nullptr;
    const AutomationObject& o = *object;
    if (Is(name, QLatin1StringView("UsedRange"))) {
        // UsedRange is answered only for a sheet; ranges and row or column sets get no object.
        if (o.kind != AutomationObject::Kind::Sheet) return nullptr;
        const LoadedSheet& sheet = *o.sheet;
        return MakeObject(AutomationObject::Kind::Range, o.sheet, sheet.firstRow, sheet.firstColumn, sheet.lastRow,
                          sheet.lastColumn);
    }
    // Rows and Columns keep the rectangle and change only the kind, whatever the object's kind.
    if (Is(name, QLatin1StringView("Rows"))) return Reshaped(o, AutomationObject::Kind::Rows);
    if (Is(name, QLatin1StringView("Columns"))) return Reshaped(o, AutomationObject::Kind::Columns);
    return nullptr;
}

double ReadNumberProperty(const ObjectRef& object, const QString& name) {
    if (!object) return 0;
    const AutomationObject& o = *object;
    // Example: a range B2:D5 has 4 rows and 3 columns, so its Count is 12, its Row 2 and its
    // Column 2; its Rows object has a Count of 4.
    const int rows = Span(o.firstRow, o.lastRow);
    const int columns = Span(o.firstColumn, o.lastColumn);
    if (Is(name, QLatin1StringView("Count"))) {
        switch (o.kind) {
            case AutomationObject::Kind::Rows: return rows;
            case AutomationObject::Kind::Columns: return columns;
            // The product is taken in double, so the cell count of a large range cannot overflow
            // int.
            case AutomationObject::Kind::Range: return static_cast<double>(rows) * columns;
            case AutomationObject::Kind::Sheet: return 0;
        }
    }
    // An empty rectangle gives 0 for Row and Column rather than its first index.
    if (Is(name, QLatin1StringView("Row"))) return rows > 0 ? o.firstRow : 0;
    if (Is(name, QLatin1StringView("Column"))) return columns > 0 ? o.firstColumn : 0;
    return 0;
}

void SetCellRange(WorkbookHolder& holder, const QString& startAddress, const QString& endAddress) {
    if (!Connected(holder) || !holder.currentSheet) return;
    const CellAddress::Cell start = CellAddress::Parse(QStringView(startAddress));
    if (!start.valid()) return;
    CellAddress::Cell end = start;
    // Equal address texts are parsed once. A different end must parse too, or the range is left
    // unchanged.
    if (endAddress != startAddress) {
        end = CellAddress::Parse(QStringView(endAddress));
        if (!end.valid()) return;
    }
    // The corners are normalised, so ("D5", "B2") sets the same range as ("B2", "D5").
    holder.rangeRow = std::min(start.row, end.row);
    holder.rangeColumn = std::min(start.column, end.column);
    holder.rangeLastRow = std::max(start.row, end.row);
    holder.rangeLastColumn = std::max(start.column, end.column);
}

ObjectRef GetCellRange(WorkbookHolder& holder) {
    // rangeRow is 0 until a SetCellRange succeeds, and it returns to 0 after OpenWorkbook or
    // ReleaseWorkbook.
    if (!Connected(holder) || !holder.currentSheet || holder.rangeRow == 0) return nullptr;
    return MakeObject(AutomationObject::Kind::Range, holder.currentSheet, holder.rangeRow, holder.rangeColumn,
                      holder.rangeLastRow, holder.rangeLastColumn);
}

QString ReadTextProperty(const ObjectRef& object, const QString& name) {
    if (!object || !object->sheet) return {};
    const AutomationObject& o = *object;
    if (o.kind == AutomationObject::Kind::Sheet) {
        // A sheet answers only Name; ranges and row or column sets answer Value and Text.
        if (Is(name, QLatin1StringView("Name"))) return o.sheet->name;
        return {};
    }
    if (Is(name, QLatin1StringView("value")) || Is(name, QLatin1StringView("Text"))) {
        // An empty rectangle has no first cell and yields empty text.
        if (o.firstRow <= 0 || o.firstColumn <= 0) return {};
        return o.sheet->Text(o.firstRow, o.firstColumn);
    }
    return {};
}

int LastRowWithValue(const ObjectRef& range) {
    if (!range || !range->sheet) return 0;
    // The range is clipped to the sheet's last row with a value. Rows 1 to 1000 with values up to
    // row 37 give 37; a range starting at row 50 gives 0.
    const int last = std::min(range->lastRow, range->sheet->lastValueRow);
    return last >= range->firstRow ? last : 0;
}

void ReleaseObject(ObjectRef& object) {
    // Only this reference is dropped; the sheet lives on while other objects or the holder share
    // it.
    object.reset();
}

void ReleaseWorkbook(WorkbookHolder& holder) {
    // The application pointer and lastError stay, so OpenWorkbook can be called again without
    // AttachWorkbook.
    holder.workbookSheet.reset();
    holder.currentSheet.reset();
    holder.rangeRow = holder.rangeColumn = holder.rangeLastRow = holder.rangeLastColumn = 0;
}

void ReleaseApplication(SpreadsheetApplication& application) {
    // Objects already handed out keep their sheet and still answer property reads, which check no
    // connection.
    application.running = false;
}

}  // namespace SpreadsheetServices
