#include "workbook/SheetBuilder.h"

#include <algorithm>

SheetBuilder::SheetBuilder(const WorkbookLimits& limits) : limits_(limits), sheet_(std::make_shared<LoadedSheet>()) {
    sheet_->texts.push_back(QString());  // texts[0], the empty text
}

bool SheetBuilder::AddText(QString text, std::uint32_t& index) {
    if (text.isEmpty()) {
        index = 0;
        return true;
    }
    MappedArray<QString>& texts = sheet_->texts;
    if (static_cast<std::int64_t>(texts.size()) > limits_.cells) return Fail(WorkbookFailure::TooLarge);
    textUnits_ += text.size();
    if (textUnits_ > limits_.textUnits) return Fail(WorkbookFailure::TooLarge);
    // Texts are kept for the life of the sheet: none holds room it will never use.
    if (text.capacity() > text.size()) text.squeeze();
    index = static_cast<std::uint32_t>(texts.size());
    texts.push_back(std::move(text));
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
    s.texts.shrink_to_fit();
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
