#pragma once
// Collects a sheet's cell records while a reader walks the file, keeping the limits, and turns
// them into the indexed LoadedSheet at the end.

#include "workbook/Workbook.h"

#include <cstdint>
#include <memory>

class SheetBuilder {
public:
    explicit SheetBuilder(const WorkbookLimits& limits);

    LoadedSheet& sheet() { return *sheet_; }
    WorkbookFailure failure() const { return failure_; }

    // Stores a text and gives its index; 0 for the empty text. Fails past the text limits.
    bool AddText(QString text, std::uint32_t& index);
    std::uint32_t textCount() const { return static_cast<std::uint32_t>(sheet_->texts.size()); }
    const QString& text(std::uint32_t index) const { return sheet_->texts[index]; }

    // A cell record at (row, column), 1-based, with the index of its displayed text (0 for none).
    // False, with failure() set, for an address outside the sheet or past the cell limit.
    bool AddCell(int row, int column, std::uint32_t text);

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
    std::int64_t textUnits_ = 0;
    bool ordered_ = true;
    std::uint32_t lastRow_ = 0, lastColumn_ = 0;
};
