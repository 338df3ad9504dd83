#include "workbook/SheetBuilder.h"

#include <algorithm>

SheetBuilder::SheetBuilder(const WorkbookLimits& limits) : limits_(limits), sheet_(std::make_shared<LoadedSheet>()) {
    // Text 0, the empty text.
    sheet_->textStarts.push_back(0);
    sheet_->textUnits.append(QChar(0));
}

bool SheetBuilder::AddText(QStringView text, std::uint32_t& index) {
    if (text.isEmpty()) {
        index = 0;
        return true;
    }
    LoadedSheet& s = *sheet_;
    if (static_cast<std::int64_t>(s.textStarts.size()) > limits_.cells) return Fail(WorkbookFailure::TooLarge);
    textUnits_ += text.size();
    if (textUnits_ > limits_.textUnits) return Fail(WorkbookFailure::TooLarge);
    index = static_cast<std::uint32_t>(s.textStarts.size());
    s.textStarts.push_back(static_cast<std::uint32_t>(s.textUnits.size()));
    s.textUnits.append(text);
    s.textUnits.append(QChar(0));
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
        cells.truncate(out);
    }
    cells.shrink_to_fit();
    s.textStarts.shrink_to_fit();
    s.textUnits.squeeze();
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
