#pragma once
// The first sheet of a workbook (.xlsx/.xlsm, .xls, .ods, or .csv/.txt text), loaded into memory once: its name, its
// used range and the text a spreadsheet program shows for each cell. Everything after loading
// is answered from here.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <vector>

// Why a workbook could not be loaded.
enum class WorkbookFailure {
    None,
    Unreadable,   // the file cannot be opened or read
    NotWorkbook,  // the bytes are not a spreadsheet workbook
    WpsFormat,    // a WPS spreadsheet in its own format (.et), which is not read
    Damaged,      // a workbook, but broken or truncated
    Encrypted,    // password-protected
    TooLarge,     // past the limits below
    OutOfMemory,  // the machine could not give the memory the workbook needs
};

// What loading may use at most; past any of these the workbook is refused, not truncated.
struct WorkbookLimits {
    std::int64_t fileBytes = std::int64_t{512} << 20;      // the file itself
    std::int64_t inflatedBytes = std::int64_t{768} << 20;  // all parts of an .xlsx, as inflated
    std::int64_t partBytes = std::int64_t{64} << 20;       // a part read whole (workbook, styles, rels)
    std::int64_t cells = 5'000'000;                        // cells with a text, and shared strings
    std::int64_t textUnits = std::int64_t{160} << 20;      // UTF-16 units of all texts together
};

struct LoadedSheet {
    struct Cell {
        std::uint32_t row;
        std::uint32_t column;
        std::uint32_t text;  // index into texts
    };

    QString name;
    QString state = QStringLiteral("visible");  // visible | hidden | veryHidden
    bool date1904 = false;
    // The bounding box of every cell record of the sheet, with or without a value; 0 when the
    // sheet has none. Declared dimensions are not trusted.
    int firstRow = 0, firstColumn = 0, lastRow = 0, lastColumn = 0;
    // The last row holding a cell whose text is not empty; 0 when there is none.
    int lastValueRow = 0;

    // Cells whose text is not empty, in row-major order.
    std::vector<Cell> cells;
    // The texts of the cells, one block for them all: text i is the units from textStarts[i],
    // followed by a NUL that ends it, and text i + 1 starts after that NUL, at textStarts[i + 1]
    // (the last entry is where the block ends). Text 0 is the empty text. One block instead of a
    // QString each: a sheet has hundreds of thousands of short texts, and an allocation each cost
    // more than reading them.
    QString textUnits;
    std::vector<std::uint32_t> textStarts;
    // For row firstValueRow + k, its cells are cells[rowStarts[k] .. rowStarts[k + 1]).
    int firstValueRow = 0;
    std::vector<std::uint32_t> rowStarts;

    bool isEmpty() const { return lastRow == 0; }
    int rowCount() const { return lastRow == 0 ? 0 : lastRow - firstRow + 1; }
    int columnCount() const { return lastColumn == 0 ? 0 : lastColumn - firstColumn + 1; }
    std::size_t textCount() const { return textStarts.empty() ? 0 : textStarts.size() - 1; }
    // Text `index` as a QString sharing the block: no copy is made, and the text stays valid after
    // the sheet is gone (the block lives as long as any text taken from it).
    QString TextAt(std::uint32_t index) const;
    QStringView TextViewAt(std::uint32_t index) const {
        return QStringView(textUnits.constData() + textStarts[index], TextLength(index));
    }
    // The displayed text of a cell; empty for a cell without one or outside the sheet.
    QString Text(int row, int column) const;

private:
    qsizetype TextLength(std::uint32_t index) const {
        return static_cast<qsizetype>(textStarts[index + 1] - textStarts[index]) - 1;
    }
};

// The kind of file a sheet was read from, or was to be read from: it names the format in the
// reasons given to the user.
enum class SheetFormat {
    Excel,          // .xlsx / .xlsm / .xls
    Ods,            // OpenDocument spreadsheet
    DelimitedText,  // .csv / .txt
    Unknown,        // none of these
};

struct WorkbookLoad {
    std::shared_ptr<const LoadedSheet> sheet;  // null on failure
    WorkbookFailure failure = WorkbookFailure::None;
    QString reason;  // for the user, in Chinese; empty on success
    SheetFormat format = SheetFormat::Excel;
};

WorkbookLoad LoadWorkbook(const QString& path, const WorkbookLimits& limits = {});
// The same for bytes already in memory (the format is told by the bytes, not by a name).
WorkbookLoad LoadWorkbookBytes(const QByteArray& bytes, const WorkbookLimits& limits = {});
// The user-facing text of a failure, naming the format where it matters.
QString WorkbookFailureText(WorkbookFailure failure, SheetFormat format = SheetFormat::Excel);
