#pragma once
// The first sheet of a workbook (.xlsx/.xlsm, .xls, .ods, or .csv/.txt text), loaded into memory once: its name, its
// used range and the text a spreadsheet program shows for each cell. Everything after loading
// is answered from here.

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <span>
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
    std::int64_t cellUnits = 32'767;                       // UTF-16 units of one cell's text, what a
                                                           // spreadsheet program's cell holds
};

class SheetBuilder;

class LoadedSheet {
public:
    struct Cell {
        std::uint32_t row;
        std::uint32_t column;
        std::uint32_t text;  // index of its text (see TextAt)
    };

    const QString& name() const { return name_; }
    const QString& state() const { return state_; }  // visible | hidden | veryHidden
    bool date1904() const { return date1904_; }
    // The bounding box of every cell record of the sheet, with or without a value; 0 when the
    // sheet has none. Declared dimensions are not trusted.
    int firstRow() const { return firstRow_; }
    int firstColumn() const { return firstColumn_; }
    int lastRow() const { return lastRow_; }
    int lastColumn() const { return lastColumn_; }
    // The last row holding a cell whose text is not empty; 0 when there is none.
    int lastValueRow() const { return lastValueRow_; }

    bool isEmpty() const { return lastRow_ == 0; }
    int rowCount() const { return lastRow_ == 0 ? 0 : lastRow_ - firstRow_ + 1; }
    int columnCount() const { return lastColumn_ == 0 ? 0 : lastColumn_ - firstColumn_ + 1; }

    // Cells whose text is not empty, in row-major order.
    std::span<const Cell> cells() const { return cells_; }
    std::size_t textCount() const { return textStarts_.empty() ? 0 : textStarts_.size() - 1; }
    // Text `index` as a QString sharing the sheet's block of texts: no copy is made, and the text
    // stays valid after the sheet is gone.
    QString TextAt(std::uint32_t index) const;
    QStringView TextViewAt(std::uint32_t index) const {
        return QStringView(textUnits_.constData() + textStarts_[index], TextLength(index));
    }
    // The displayed text of a cell; empty for a cell without one or outside the sheet.
    QString Text(int row, int column) const;

private:
    friend class SheetBuilder;

    qsizetype TextLength(std::uint32_t index) const {
        return static_cast<qsizetype>(textStarts_[index + 1] - textStarts_[index]) - 1;
    }

    QString name_;
    QString state_ = QStringLiteral("visible");
    bool date1904_ = false;
    int firstRow_ = 0, firstColumn_ = 0, lastRow_ = 0, lastColumn_ = 0;
    int lastValueRow_ = 0;
    std::vector<Cell> cells_;
    // The texts of the cells, one block for them all: text i is the units from textStarts_[i],
    // followed by a NUL that ends it, and text i + 1 starts after that NUL, at textStarts_[i + 1]
    // (the last entry is where the block ends). Text 0 is the empty text. One block instead of a
    // QString each: a sheet has hundreds of thousands of short texts, and an allocation each cost
    // more than reading them.
    QString textUnits_;
    std::vector<std::uint32_t> textStarts_;
    // For row firstValueRow_ + k, its cells are cells_[rowStarts_[k] .. rowStarts_[k + 1]).
    int firstValueRow_ = 0;
    std::vector<std::uint32_t> rowStarts_;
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
