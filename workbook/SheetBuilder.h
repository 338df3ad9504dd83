#pragma once
// Collects a sheet's cell records while a reader walks the file, keeping the limits, and turns
// them into the indexed LoadedSheet at the end.
//
// Cells and texts are kept in fixed-size chunks while the file is read, not in vectors that
// double: a growing vector copies everything it holds each time and, at its last doubling,
// holds nearly twice what the sheet needs. At the end each is moved, chunk by chunk, into a
// vector of exactly its size. The chunks are pages of their own, given back to the system as
// soon as they are moved, and the vector's pages are only touched as it fills, so the memory in
// use stays about one chunk above the sheet itself, never twice it.

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

class SheetBuilder {
public:
    explicit SheetBuilder(const WorkbookLimits& limits);

    LoadedSheet& sheet() { return *sheet_; }
    WorkbookFailure failure() const { return failure_; }

    // Stores a text and gives its index; 0 for the empty text. Fails past the text limits.
    bool AddText(QString text, std::uint32_t& index);
    std::uint32_t textCount() const { return static_cast<std::uint32_t>(textCount_); }
    const QString& text(std::uint32_t index) const {
        return (*textChunks_[index >> ChunkBits])[index & (ChunkSize - 1)];
    }

    // A cell record at (row, column), 1-based, with the index of its displayed text (0 for none).
    // False, with failure() set, for an address outside the sheet or past the cell limit.
    bool AddCell(int row, int column, std::uint32_t text) {
        if (row < 1 || row > CellAddress::MaxRow || column < 1 || column > CellAddress::MaxColumn)
            return Fail(WorkbookFailure::Damaged);
        LoadedSheet& s = *sheet_;
        if (s.lastRow == 0) {
            s.firstRow = s.lastRow = row;
            s.firstColumn = s.lastColumn = column;
        } else {
            if (row < s.firstRow) s.firstRow = row;
            if (row > s.lastRow) s.lastRow = row;
            if (column < s.firstColumn) s.firstColumn = column;
            if (column > s.lastColumn) s.lastColumn = column;
        }
        const auto r = static_cast<std::uint32_t>(row);
        const auto c = static_cast<std::uint32_t>(column);
        if (ordered_) {
            if (r == lastRow_ && c == lastColumn_) {
                // The same address again: the later record wins.
                if (cellCount_ > 0) {
                    const LoadedSheet::Cell& last = cell(cellCount_ - 1);
                    if (last.row == r && last.column == c) --cellCount_;
                }
            } else if (r < lastRow_ || (r == lastRow_ && c < lastColumn_)) {
                ordered_ = false;  // sorted at the end; empty records are kept so they can override
            }
            lastRow_ = r;
            lastColumn_ = c;
        }
        if (text == 0 && ordered_) return true;
        if (static_cast<std::int64_t>(cellCount_) >= limits_.cells) return Fail(WorkbookFailure::TooLarge);
        if ((cellCount_ & (ChunkSize - 1)) == 0 && (cellCount_ >> ChunkBits) == cellChunks_.size())
            cellChunks_.push_back(std::make_unique<Chunk<LoadedSheet::Cell>>());
        cellChunks_[cellCount_ >> ChunkBits]->Construct(cellCount_ & (ChunkSize - 1), {r, c, text});
        ++cellCount_;
        return true;
    }

    // Cells with a text so far (records of the same address counted once while in order).
    std::size_t cellCount() const { return cellCount_; }

    // Sorts the cells into row-major order (the last record of an address wins) and indexes
    // the rows.
    std::shared_ptr<LoadedSheet> Finish();

private:
    static constexpr unsigned ChunkBits = 15;
    static constexpr std::size_t ChunkSize = std::size_t{1} << ChunkBits;

    // ChunkSize objects of T in pages of their own: constructed when stored, destroyed and the
    // pages unmapped at once when the chunk goes, whatever the allocator did with smaller blocks.
    template <typename T>
    class Chunk {
    public:
        Chunk();
        ~Chunk();
        Chunk(const Chunk&) = delete;
        Chunk& operator=(const Chunk&) = delete;
        T& operator[](std::size_t i) { return items_[i]; }
        const T& operator[](std::size_t i) const { return items_[i]; }
        void Construct(std::size_t i, T value) {
            new (items_ + i) T(std::move(value));
            constructed_ = i + 1;
        }

    private:
        T* items_;
        std::size_t constructed_ = 0;  // items are stored in order: [0, constructed_) live
    };

    LoadedSheet::Cell& cell(std::size_t i) { return (*cellChunks_[i >> ChunkBits])[i & (ChunkSize - 1)]; }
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
    std::vector<std::unique_ptr<Chunk<LoadedSheet::Cell>>> cellChunks_;
    std::size_t cellCount_ = 0;
    std::vector<std::unique_ptr<Chunk<QString>>> textChunks_;
    std::size_t textCount_ = 0;
};
