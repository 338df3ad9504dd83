#pragma once
// The spreadsheet application's automation operations, answered by our own workbook reader:
// the workbook's first sheet is loaded into memory once by OpenWorkbook and every later
// operation reads from there. No office suite is involved.

#include <QString>

#include <memory>

struct LoadedSheet;  // platform/workbook/Workbook.h

// An automation object the program can hold a reference to: a sheet, a range, or a range's
// rows or columns. Cheap to copy; it keeps its sheet alive.
struct AutomationObject {
    enum class Kind { Sheet, Range, Rows, Columns };
    Kind kind = Kind::Range;
    std::shared_ptr<const LoadedSheet> sheet;
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;  // 1-based, inclusive; 0 = empty
};
using ObjectRef = std::shared_ptr<AutomationObject>;

// `Excel程序1`: the (hidden) application.
struct SpreadsheetApplication {
    bool running = false;
};

// `Excel工作簿1`: the workbook holder with its current sheet and current cell range.
struct WorkbookHolder {
    SpreadsheetApplication* application = nullptr;
    std::shared_ptr<const LoadedSheet> workbookSheet;  // first sheet of the open workbook
    std::shared_ptr<const LoadedSheet> currentSheet;
    // Current cell range, 1-based and inclusive; 0 when none is set.
    int rangeRow = 0, rangeColumn = 0, rangeLastRow = 0, rangeLastColumn = 0;
    QString lastError;                   // why the last OpenWorkbook failed, for the user
};

// The connection and the program's five references.
struct SpreadsheetConnection {
    SpreadsheetApplication application;
    WorkbookHolder workbook;
    ObjectRef sheet, usedRange, rows, columns, cell;
};

// Every operation returns normally when it is refused (no application, no workbook, an unknown
// property, an address that is not a cell): it then yields no object, 0 or empty text and
// leaves the holder as it was.
namespace SpreadsheetServices {
bool StartApplication(SpreadsheetApplication& application);
void SetApplicationVisible(SpreadsheetApplication& application, bool visible);
void AttachWorkbook(WorkbookHolder& holder, SpreadsheetApplication& application);
// True when the workbook was read; otherwise holder.lastError says why and the holder keeps
// its previous state. Needs the holder attached to a running application.
bool OpenWorkbook(WorkbookHolder& holder, const QString& path);
void ActivateWorkbook(WorkbookHolder& holder);
void ActivateSheet(WorkbookHolder& holder);
void SelectSheet(WorkbookHolder& holder, int sheetNumber);
ObjectRef GetCurrentSheet(WorkbookHolder& holder);
// "UsedRange" of a sheet; "Rows" and "Columns" of a sheet or a range. An empty sheet's used
// range is empty (no rows, no columns).
ObjectRef ReadObjectProperty(const ObjectRef& object, const QString& name);
// "Count" (rows of Rows, columns of Columns, cells of a range), "Row" and "Column" (the first).
double ReadNumberProperty(const ObjectRef& object, const QString& name);
void SetCellRange(WorkbookHolder& holder, const QString& startAddress, const QString& endAddress);
ObjectRef GetCellRange(WorkbookHolder& holder);
// "Value" or "Text" of a range: the displayed text of its first cell; "Name" of a sheet.
QString ReadTextProperty(const ObjectRef& object, const QString& name);
// The last row of a range that holds a cell with a displayed value; 0 when none does. Formatted
// but empty rows at the bottom of a table are not records.
int LastRowWithValue(const ObjectRef& range);
void ReleaseObject(ObjectRef& object);
void ReleaseWorkbook(WorkbookHolder& holder);
void ReleaseApplication(SpreadsheetApplication& application);
}  // namespace SpreadsheetServices
