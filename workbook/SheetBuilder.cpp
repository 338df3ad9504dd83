#include "workbook/SheetBuilder.h"

#include "workbook/CellAddress.h"

#include <algorithm>

SheetBuilder::SheetBuilder(const WorkbookLimits& limits) : limits_(limits), sheet_(std::make_shared<LoadedSheet>()) {
    sheet_->texts.emplace_back();
}

bool SheetBuilder::AddText(QString text, std::uint32_t& index) {
    if (text.isEmpty()) {
        index = 0;
        return true;
    }
    if (static_cast<std::int64_t>(sheet_->texts.size()) > limits_.cells) return Fail(WorkbookFailure::TooLarge);
    textUnits_ += text.size();
    if (textUnits_ > limits_.textUnits) return Fail(WorkbookFailure::TooLarge);
    index = static_cast<std::uint32_t>(sheet_->texts.size());
    sheet_->texts.push_back(std::move(text));
    return true;
}

bool SheetBuilder::AddCell(int row, int column, std::uint32_t text) {
    if (row < 1 || row > CellAddress::MaxRow || column < 1 || column > CellAddress::MaxColumn)
        return Fail(WorkbookFailure::Damaged);
    LoadedSheet& s = *sheet_;
    if (s.lastRow == 0) {
        s.firstRow = s.lastRow = row;
        s.firstColumn = s.lastColumn = column;
    } else {
        s.firstRow = std::min(s.firstRow, row);
        s.lastRow = std::max(s.lastRow, row);
        s.firstColumn = std::min(s.firstColumn, column);
        s.lastColumn = std::max(s.lastColumn, column);
    }
    const auto r = static_cast<std::uint32_t>(row);
    const auto c = static_cast<std::uint32_t>(column);
    if (ordered_) {
        if (r == lastRow_ && c == lastColumn_) {
            // The same address again: the later record wins.
            if (!s.cells.empty() && s.cells.back().row == r && s.cells.back().column == c) s.cells.pop_back();
        } else if (r < lastRow_ || (r == lastRow_ && c < lastColumn_)) {
            ordered_ = false;  // sorted at the end; empty records are kept so they can override
        }
        lastRow_ = r;
        lastColumn_ = c;
    }
    if (text == 0 && ordered_) return true;
    if (static_cast<std::int64_t>(s.cells.size()) >= limits_.cells) return Fail(WorkbookFailure::TooLarge);
    s.cells.push_back({static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column), text});
    return true;
}

std::shared_ptr<LoadedSheet> SheetBuilder::Finish() {
    LoadedSheet& s = *sheet_;
    auto& cells = s.cells;
    if (!ordered_) {
        std::stable_sort(cells.begin(), cells.end(), [](const LoadedSheet::Cell& a, const LoadedSheet::Cell& b) {
            return a.row != b.row ? a.row < b.row : a.column < b.column;
        });
        // The last record of an address wins; records without text then drop out.
        std::size_t out = 0;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i + 1 < cells.size() && cells[i + 1].row == cells[i].row && cells[i + 1].column == cells[i].column)
                continue;
            if (cells[i].text != 0) cells[out++] = cells[i];
        }
        cells.resize(out);
    }
    cells.shrink_to_fit();
    s.rowStarts.clear();
    if (!cells.empty()) {
        s.firstValueRow = static_cast<int>(cells.front().row);
        s.lastValueRow = static_cast<int>(cells.back().row);
        s.rowStarts.assign(static_cast<std::size_t>(s.lastValueRow - s.firstValueRow) + 2, 0);
        std::size_t i = 0;
        for (int row = s.firstValueRow; row <= s.lastValueRow; ++row) {
            s.rowStarts[static_cast<std::size_t>(row - s.firstValueRow)] = static_cast<std::uint32_t>(i);
            while (i < cells.size() && cells[i].row == static_cast<std::uint32_t>(row)) ++i;
        }
        s.rowStarts.back() = static_cast<std::uint32_t>(cells.size());
    } else {
        s.firstValueRow = s.lastValueRow = 0;
    }
    return std::move(sheet_);
}
