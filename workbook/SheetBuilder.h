#pragma once
// Collects a sheet's cell records while a reader walks the file, keeping the limits, and turns
// them into the indexed LoadedSheet at the end.

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"
#include "workbook/WorkbookFormats.h"

#include <cstdint>
#include <memory>
#include <vector>

class SheetBuilder {
public:
    explicit SheetBuilder(const WorkbookLimits& limits);

    void SetName(const QString& name) { sheet_->name_ = name; }
    void SetState(const QString& state) { sheet_->state_ = state; }
    void SetDate1904(bool date1904) { sheet_->date1904_ = date1904; }
    bool date1904() const { return sheet_->date1904_; }
    WorkbookFailure failure() const { return failure_; }
    // The reason that names the failure's cause, when a reader gave one; else empty.
    const QString& reason() const { return reason_; }
    // Ends the sheet with this failure and its reason; always false, for the readers' returns.
    bool Refuse(WorkbookFailure failure, const QString& reason) {
        if (failure_ == WorkbookFailure::None) reason_ = reason;
        return Fail(failure);
    }
    // False, refusing the sheet, when the text of the cell at (row, column) is longer than a
    // spreadsheet program's cell holds.
    bool TextFitsCell(int row, int column, QStringView text) {
        return text.size() <= limits_.cellUnits ||
               Refuse(WorkbookFailure::TooLarge, CellTooLongReason(row, column, limits_.cellUnits, text));
    }

    // Room for about this many text units and cells, from the size of what is already read, so
    // that a large sheet's arrays are not copied again and again as they grow. Kept within the
    // limits.
    void Reserve(qsizetype textUnits, std::size_t cells);

    // Stores a text and gives its index; 0 for the empty text. Fails past the text limits.
    bool AddText(QStringView text, std::uint32_t& index);
    std::uint32_t textCount() const { return static_cast<std::uint32_t>(sheet_->textCount()); }
    // A text stored before; the view holds only until the next AddText.
    QStringView text(std::uint32_t index) const { return sheet_->TextViewAt(index); }

    // A cell record at (row, column), 1-based, with the index of its displayed text (0 for none).
    // False, with failure() set, for an address outside the sheet or past the cell limit. Inline
    // in the readers' loops: it runs once a cell.
    [[gnu::always_inline]] bool AddCell(int row, int column, std::uint32_t text) {
        if (row < 1 || row > CellAddress::MaxRow || column < 1 || column > CellAddress::MaxColumn)
            return Fail(WorkbookFailure::Damaged);
        LoadedSheet& s = *sheet_;
        if (s.lastRow_ == 0) {
            s.firstRow_ = s.lastRow_ = row;
            s.firstColumn_ = s.lastColumn_ = column;
        } else {
            if (row < s.firstRow_) s.firstRow_ = row;
            if (row > s.lastRow_) s.lastRow_ = row;
            if (column < s.firstColumn_) s.firstColumn_ = column;
            if (column > s.lastColumn_) s.lastColumn_ = column;
        }
        const auto r = static_cast<std::uint32_t>(row);
        const auto c = static_cast<std::uint32_t>(column);
        if (ordered_) {
            if (r == lastRow_ && c == lastColumn_) {
                // The same address again: the later record wins.
                if (!s.cells_.empty()) {
                    const LoadedSheet::Cell& last = s.cells_.back();
                    if (last.row == r && last.column == c) s.cells_.pop_back();
                }
            } else if (r < lastRow_ || (r == lastRow_ && c < lastColumn_)) {
                ordered_ = false;  // sorted at the end; empty records are kept so they can override
            }
            lastRow_ = r;
            lastColumn_ = c;
        }
        if (text == 0 && ordered_) return true;
        if (static_cast<std::int64_t>(s.cells_.size()) >= limits_.cells) return Fail(WorkbookFailure::TooLarge);
        s.cells_.push_back({r, c, text});
        return true;
    }

    // Cells with a text so far (records of the same address counted once while in order).
    std::size_t cellCount() const { return sheet_->cells_.size(); }

    // Sorts the cells into row-major order (the last record of an address wins) and indexes
    // the rows.
    std::shared_ptr<LoadedSheet> Finish();

private:
    bool Fail(WorkbookFailure failure) {
        if (failure_ == WorkbookFailure::None) failure_ = failure;
        return false;
    }

    WorkbookLimits limits_;
    std::shared_ptr<LoadedSheet> sheet_;
    WorkbookFailure failure_ = WorkbookFailure::None;
    QString reason_;
    std::int64_t textUnits_ = 0;
    bool ordered_ = true;
    std::uint32_t lastRow_ = 0, lastColumn_ = 0;
};
