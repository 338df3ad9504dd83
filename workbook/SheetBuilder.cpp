#include "workbook/SheetBuilder.h"

#include <algorithm>
#include <cstring>

SheetBuilder::SheetBuilder(const WorkbookLimits& limits) : limits_(limits), sheet_(std::make_shared<LoadedSheet>()) {
    // Text 0, the empty text, and where the next one starts.
    sheet_->textUnits.append(QChar(0));
    sheet_->textStarts.push_back(0);
    sheet_->textStarts.push_back(1);
}

bool SheetBuilder::AddText(QStringView text, std::uint32_t& index) {
    if (text.isEmpty()) {
        index = 0;
        return true;
    }
    LoadedSheet& s = *sheet_;
    if (static_cast<std::int64_t>(s.textCount()) > limits_.cells) return Fail(WorkbookFailure::TooLarge);
    textUnits_ += text.size();
    if (textUnits_ > limits_.textUnits) return Fail(WorkbookFailure::TooLarge);
    index = static_cast<std::uint32_t>(s.textCount());
    const qsizetype needed = s.textUnits.size() + text.size() + 1;
    // Grown by half again, and then written in place with its NUL: a resize within the room
    // leaves the new units for us to fill, where two appends would cost more than the copy.
    if (needed > s.textUnits.capacity())
        s.textUnits.reserve(std::max(needed, s.textUnits.capacity() + s.textUnits.capacity() / 2 + 1024));
    const qsizetype at = s.textUnits.size();
    s.textUnits.resize(needed);
    char16_t* units = reinterpret_cast<char16_t*>(s.textUnits.data()) + at;
    std::memcpy(units, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    units[text.size()] = u'\0';
    s.textStarts.push_back(static_cast<std::uint32_t>(needed));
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
    s.textStarts.shrink_to_fit();
    s.textUnits.squeeze();
    s.rowStarts.clear();
    if (!cells.empty()) {
        s.firstValueRow = static_cast<int>(cells.front().row);
        s.lastValueRow = static_cast<int>(cells.back().row);
        s.rowStarts.assign(static_cast<std::size_t>(s.lastValueRow - s.firstValueRow) + 2, 0);
        if (ordered_) {
            // A row's start is that of the first row noted at or after it. A row noted may have
            // lost its cells since (a later empty record of the same address): its start is then
            // the next row's, as it should be.
            std::size_t k = 0;
            for (int row = s.firstValueRow; row <= s.lastValueRow; ++row) {
                while (k < rowFirstCells_.size() && rowFirstCells_[k].row < static_cast<std::uint32_t>(row)) ++k;
                s.rowStarts[static_cast<std::size_t>(row - s.firstValueRow)] =
                    k < rowFirstCells_.size() ? rowFirstCells_[k].firstCell : static_cast<std::uint32_t>(cells.size());
            }
        } else {
            std::size_t i = 0;
            for (int row = s.firstValueRow; row <= s.lastValueRow; ++row) {
                s.rowStarts[static_cast<std::size_t>(row - s.firstValueRow)] = static_cast<std::uint32_t>(i);
                while (i < cells.size() && cells[i].row == static_cast<std::uint32_t>(row)) ++i;
            }
        }
        s.rowStarts.back() = static_cast<std::uint32_t>(cells.size());
        rowFirstCells_ = {};
    } else {
        s.firstValueRow = s.lastValueRow = 0;
    }
    return std::move(sheet_);
}
