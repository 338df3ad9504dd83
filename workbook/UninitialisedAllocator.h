#pragma once
// For byte buffers that are always written before they are read (a stream's window, an
// inflater's input): growing the vector leaves the new bytes as they are instead of zeroing
// them. Zeroing would touch every page of the buffer up front, and a first touch of a page is
// far dearer than the bytes written to it.

#include <memory>
#include <new>
#include <utility>

template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    using std::allocator<T>::allocator;
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    template <typename U>
    void construct(U* at) noexcept {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};
