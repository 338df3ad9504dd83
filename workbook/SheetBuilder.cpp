#include "workbook/SheetBuilder.h"

#include <algorithm>
#include <cstring>

SheetBuilder::SheetBuilder(const WorkbookLimits& limits) : limits_(limits), sheet_(std::make_shared<LoadedSheet>()) {
    // Text 0, the empty text, and where the next one starts.
    sheet_->textUnits_.append(QChar(0));
    sheet_->textStarts_.push_back(0);
    sheet_->textStarts_.push_back(1);
}

// Reserved at most, whatever the input's size: 32 MB of texts, 24 MB of cells.
constexpr std::int64_t MaxReservedUnits = std::int64_t{16} << 20;
constexpr std::int64_t MaxReservedCells = std::int64_t{2} << 20;

void SheetBuilder::Reserve(qsizetype textUnits, std::size_t cells) {
    LoadedSheet& s = *sheet_;
    // Room only: resizing leaves the new units unwritten (see AddText).
    const auto room = static_cast<qsizetype>(std::min<std::int64_t>({textUnits, limits_.textUnits, MaxReservedUnits})) + 1;
    if (room > s.textUnits_.size()) s.textUnits_.resize(room);
    s.cells_.reserve(static_cast<std::size_t>(std::min<std::int64_t>({static_cast<std::int64_t>(cells), limits_.cells, MaxReservedCells})));
    s.textStarts_.reserve(s.cells_.capacity() + 2);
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
    // While the sheet is built, the block's size is its room and textStarts_.back() is how much
    // of it is used; Finish cuts it to that. A resize for each text cost more than its copy.
    const qsizetype at = s.textStarts_.back();
    const qsizetype needed = at + text.size() + 1;
    if (needed > s.textUnits_.size()) s.textUnits_.resize(std::max(needed, s.textUnits_.size() + s.textUnits_.size() / 2 + 1024));
    char16_t* units = reinterpret_cast<char16_t*>(s.textUnits_.data()) + at;
    std::memcpy(units, text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    units[text.size()] = u'\0';
    s.textStarts_.push_back(static_cast<std::uint32_t>(needed));
    return true;
}

std::shared_ptr<LoadedSheet> SheetBuilder::Finish() {
    LoadedSheet& s = *sheet_;
    auto& cells = s.cells_;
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
    // Room left over is given back when it is more than a quarter: not worth a copy otherwise.
    if (cells.capacity() - cells.size() > cells.size() / 4) cells.shrink_to_fit();
    if (s.textStarts_.capacity() - s.textStarts_.size() > s.textStarts_.size() / 4) s.textStarts_.shrink_to_fit();
    s.textUnits_.truncate(s.textStarts_.back());
    if (s.textUnits_.capacity() - s.textUnits_.size() > s.textUnits_.size() / 4) s.textUnits_.squeeze();
    s.rowStarts_.clear();
    if (!cells.empty()) {
        s.firstValueRow_ = static_cast<int>(cells.front().row);
        s.lastValueRow_ = static_cast<int>(cells.back().row);
        s.rowStarts_.assign(static_cast<std::size_t>(s.lastValueRow_ - s.firstValueRow_) + 2, 0);
        std::size_t i = 0;
        for (int row = s.firstValueRow_; row <= s.lastValueRow_; ++row) {
            s.rowStarts_[static_cast<std::size_t>(row - s.firstValueRow_)] = static_cast<std::uint32_t>(i);
            while (i < cells.size() && cells[i].row == static_cast<std::uint32_t>(row)) ++i;
        }
        s.rowStarts_.back() = static_cast<std::uint32_t>(cells.size());
    } else {
        s.firstValueRow_ = s.lastValueRow_ = 0;
    }
    return std::move(sheet_);
}
