#pragma once
// An array of a sheet's cells or texts in pages of its own, grown where it lies.
//
// A vector that grows copies everything it holds each time and, at its last doubling, holds
// nearly twice what the sheet needs; collecting in chunks and copying them into a vector of
// exactly the size at the end still writes every item twice. Here the pages are mapped for the
// array alone and grown with mremap: the system moves the pages themselves, never their bytes,
// so an item is written once, where it stays, and only the pages holding items are ever
// touched. Pages are mapped in ahead of the items a run at a time (one call instead of one
// fault a page).
//
// For types whose objects may be moved as bytes (the cell records, QString); items are only
// added at the end.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include <sys/mman.h>

template <typename T>
class MappedArray {
public:
    MappedArray() = default;
    ~MappedArray() { Release(); }
    MappedArray(const MappedArray&) = delete;
    MappedArray& operator=(const MappedArray&) = delete;
    MappedArray(MappedArray&& other) noexcept { Take(other); }
    MappedArray& operator=(MappedArray&& other) noexcept {
        if (this != &other) {
            Release();
            Take(other);
        }
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T* data() { return items_; }
    const T* data() const { return items_; }
    T* begin() { return items_; }
    T* end() { return items_ + size_; }
    const T* begin() const { return items_; }
    const T* end() const { return items_ + size_; }
    T& operator[](std::size_t i) { return items_[i]; }
    const T& operator[](std::size_t i) const { return items_[i]; }
    T& front() { return items_[0]; }
    const T& front() const { return items_[0]; }
    T& back() { return items_[size_ - 1]; }
    const T& back() const { return items_[size_ - 1]; }

    // Inline wherever an item is added (once a cell), growing and mapping in out of line.
    [[gnu::always_inline]] void push_back(T value) {
        if (__builtin_expect(size_ == capacity_, 0)) Grow();
        if (__builtin_expect((size_ + 1) * sizeof(T) > populated_, 0)) Populate();
        new (items_ + size_) T(std::move(value));
        ++size_;
    }

    // Drops the last items.
    void pop_back() { std::destroy_at(items_ + --size_); }
    void truncate(std::size_t count) {
        if (count >= size_) return;
        std::destroy(items_ + count, items_ + size_);
        size_ = count;
    }
    // Gives back the pages past the last item.
    void shrink_to_fit() {
        const std::size_t wanted = RoundToPages(size_ * sizeof(T));
        if (wanted >= bytes_) return;
        if (wanted == 0) {
            Release();
            return;
        }
        void* moved = mremap(items_, bytes_, wanted, 0);
        if (moved == MAP_FAILED) return;  // the pages stay; nothing is lost
        bytes_ = wanted;
        capacity_ = bytes_ / sizeof(T);
        populated_ = std::min(populated_, bytes_);
    }

private:
    static constexpr std::size_t Page = 4096;
    static constexpr std::size_t FirstBytes = 64 * 1024;
    static constexpr std::size_t PopulateBytes = 256 * 1024;
    static constexpr std::size_t HugePage = 2 * 1024 * 1024;
    // Smaller arrays keep to small pages: a huge page mostly unused would hold more than it saves.
    static constexpr std::size_t HugeFromBytes = HugePage;

    static std::size_t RoundToPages(std::size_t bytes) { return (bytes + Page - 1) & ~(Page - 1); }

    [[gnu::noinline]] void Grow() {
        std::size_t wanted = bytes_ == 0 ? FirstBytes : RoundToPages(bytes_ + bytes_ / 2);
        // Whole huge pages from then on, so that every one past the items is in the mapping.
        if (wanted >= HugeFromBytes) wanted = (wanted + HugePage - 1) & ~(HugePage - 1);
        void* pages = MAP_FAILED;
        if (bytes_ == 0) {
            pages = mmap(nullptr, wanted, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        } else {
            if (wanted >= HugeFromBytes) pages = MoveToHugePageBoundary(wanted);
            if (pages == MAP_FAILED) pages = mremap(items_, bytes_, wanted, MREMAP_MAYMOVE);
        }
        if (pages == MAP_FAILED) throw std::bad_alloc();
        items_ = static_cast<T*>(pages);
        bytes_ = wanted;
        capacity_ = bytes_ / sizeof(T);
    }

    // Moves the pages to a place of `wanted` bytes that starts on a huge-page boundary and asks
    // for huge pages there. The system gives huge pages only to whole aligned 2 MiB ranges, which
    // a place chosen by mremap seldom has; with them the pages still to come are mapped in 2 MiB
    // at a time: one fault instead of 512 (and under a hypervisor, which backs each page of the
    // guest on first touch, one of its faults instead of 512 too). MAP_FAILED where it cannot;
    // the array then grows the ordinary way.
    void* MoveToHugePageBoundary(std::size_t wanted) {
        const std::size_t spaceBytes = wanted + HugePage;
        void* space = mmap(nullptr, spaceBytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (space == MAP_FAILED) return MAP_FAILED;
        const auto spaceStart = reinterpret_cast<std::uintptr_t>(space);
        const std::uintptr_t start = (spaceStart + HugePage - 1) & ~(HugePage - 1);
        // Into the middle of the space, replacing that part of it: the array stays one mapping.
        void* moved = mremap(items_, bytes_, wanted, MREMAP_MAYMOVE | MREMAP_FIXED, reinterpret_cast<void*>(start));
        if (moved == MAP_FAILED) {
            munmap(space, spaceBytes);
            return MAP_FAILED;
        }
        if (start > spaceStart) munmap(space, start - spaceStart);
        const std::uintptr_t end = start + wanted, spaceEnd = spaceStart + spaceBytes;
        if (spaceEnd > end) munmap(reinterpret_cast<void*>(end), spaceEnd - end);
#ifdef MADV_HUGEPAGE
        madvise(moved, wanted, MADV_HUGEPAGE);
#endif
        return moved;
    }

    // Maps in the next run of pages, those the coming items will fill. Only a hint: where the
    // system cannot, the pages come a fault at a time.
    [[gnu::noinline]] void Populate() {
        const std::size_t from = populated_;
        populated_ = std::min(bytes_, from + PopulateBytes);
#ifdef MADV_POPULATE_WRITE
        madvise(reinterpret_cast<char*>(items_) + from, populated_ - from, MADV_POPULATE_WRITE);
#endif
    }

    void Release() {
        if (!items_) return;
        std::destroy(items_, items_ + size_);
        munmap(items_, bytes_);
        items_ = nullptr;
        size_ = capacity_ = bytes_ = populated_ = 0;
    }

    void Take(MappedArray& other) {
        items_ = std::exchange(other.items_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        bytes_ = std::exchange(other.bytes_, 0);
        populated_ = std::exchange(other.populated_, 0);
    }

    T* items_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
    std::size_t bytes_ = 0;      // mapped
    std::size_t populated_ = 0;  // bytes from the start known to be mapped in
};
