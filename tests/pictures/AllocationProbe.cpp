#include "AllocationProbe.h"

#include <atomic>

namespace {
std::atomic<size_t> largest{0};

void Note(size_t size) {
    size_t seen = largest.load(std::memory_order_relaxed);
    while (size > seen && !largest.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
    }
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__)

// No test here needs a quarter of a gigabyte; a decoder that asks for one fails loudly.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "max_allocation_size_mb=256:allocator_may_return_null=0";
}

namespace AllocationProbe {
bool Active() { return false; }
void Reset() {}
size_t Largest() { return 0; }
}  // namespace AllocationProbe

#else

// Every library in the process (Qt, libpng, libjpeg) allocates through malloc, calloc and
// realloc; these wrappers note the size and hand the request to glibc's allocator.
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);

void* malloc(size_t size) noexcept {
    Note(size);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    Note(count * size);
    return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) noexcept {
    Note(size);
    return __libc_realloc(pointer, size);
}
}

namespace AllocationProbe {
bool Active() { return true; }
void Reset() { largest.store(0); }
size_t Largest() { return largest.load(); }
}  // namespace AllocationProbe

#endif
