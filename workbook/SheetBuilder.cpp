#include "workbook/SheetBuilder.h"

#include <algorithm>

#include <sys/mman.h>

template <typename T>
SheetBuilder::Chunk<T>::Chunk() {
    void* pages = mmap(nullptr, ChunkSize * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (pages == MAP_FAILED) throw std::bad_alloc();
    items_ = static_cast<T*>(pages);
}

template <typename T>
SheetBuilder::Chunk<T>::~Chunk() {
    std::destroy_n(items_, constructed_);
    munmap(items_, ChunkSize * sizeof(T));
}

template class SheetBuilder::Chunk<LoadedSheet::Cell>;

namespace {
// Has the system map the pages of the part of a vector about to be filled in one go, rather than
// one fault at a time as the copy reaches them; a chunk's worth at a time, after the chunk before
// it has gone, so that the memory in use does not grow. Only a hint: where the system cannot,
// nothing changes.
template <typename T>
void PopulateNext(std::vector<T>& v, std::size_t count) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = 4096;
    const auto begin = (reinterpret_cast<std::uintptr_t>(v.data() + v.size()) + page - 1) & ~(page - 1);
    const auto end = reinterpret_cast<std::uintptr_t>(v.data() + v.size() + count) & ~(page - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)v;
    (void)count;
#endif
}
}  // namespace
template class SheetBuilder::Chunk<QString>;

SheetBuilder::SheetBuilder(const WorkbookLimits& limits) : limits_(limits), sheet_(std::make_shared<LoadedSheet>()) {
    textChunks_.push_back(std::make_unique<Chunk<QString>>());
    textChunks_[0]->Construct(0, QString());
    textCount_ = 1;  // texts[0], the empty text
}

bool SheetBuilder::AddText(QString text, std::uint32_t& index) {
    if (text.isEmpty()) {
        index = 0;
        return true;
    }
    if (static_cast<std::int64_t>(textCount_) > limits_.cells) return Fail(WorkbookFailure::TooLarge);
    textUnits_ += text.size();
    if (textUnits_ > limits_.textUnits) return Fail(WorkbookFailure::TooLarge);
    // Texts are kept for the life of the sheet: none holds room it will never use.
    if (text.capacity() > text.size()) text.squeeze();
    if ((textCount_ & (ChunkSize - 1)) == 0) textChunks_.push_back(std::make_unique<Chunk<QString>>());
    index = static_cast<std::uint32_t>(textCount_);
    textChunks_[textCount_ >> ChunkBits]->Construct(textCount_ & (ChunkSize - 1), std::move(text));
    ++textCount_;
    return true;
}

std::shared_ptr<LoadedSheet> SheetBuilder::Finish() {
    LoadedSheet& s = *sheet_;

    auto& texts = s.texts;
    texts.clear();
    texts.reserve(textCount_);
    for (std::size_t chunk = 0; chunk < textChunks_.size(); ++chunk) {
        const std::size_t count = std::min(ChunkSize, textCount_ - chunk * ChunkSize);
        Chunk<QString>& from = *textChunks_[chunk];
        PopulateNext(texts, count);
        for (std::size_t i = 0; i < count; ++i) texts.push_back(std::move(from[i]));
        textChunks_[chunk].reset();
    }
    textChunks_.clear();

    auto& cells = s.cells;
    cells.clear();
    cells.reserve(cellCount_);
    for (std::size_t chunk = 0; chunk < cellChunks_.size(); ++chunk) {
        const std::size_t count = std::min(ChunkSize, cellCount_ - std::min(cellCount_, chunk * ChunkSize));
        const Chunk<LoadedSheet::Cell>& from = *cellChunks_[chunk];
        PopulateNext(cells, count);
        cells.insert(cells.end(), &from[0], &from[0] + count);
        cellChunks_[chunk].reset();
    }
    cellChunks_.clear();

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
        cells.shrink_to_fit();
    }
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
