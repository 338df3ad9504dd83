#include "pictures/JpegCompactCoefficients.h"

#include <cstdint>
#include <cstring>

#include <jerror.h>

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
// libjpeg hands these back and forth as its opaque jvirt_barray_ptr. Plain data only: they live
// in libjpeg's pools and are never destroyed as objects, and a jump out of libjpeg skips nothing.
struct CompactArray {
    int pool;
    bool compact;            // else every coefficient is kept, in `all`
    JDIMENSION blocksPerRow, rows, maxAccess;
    JBLOCKARRAY all;         // every row, for an array kept whole
    JCOEF* dc;               // rows * blocksPerRow
    std::uint64_t* nonzero;  // the same, bit k for coefficient k (in libjpeg's block order)
    JBLOCKARRAY window;      // maxAccess rows of whole blocks
    JDIMENSION windowFirst, windowRows;
    bool windowWritten;
    bool windowWhole;        // the nonzero bits were loaded, not just the DC values
    CompactArray* next;
};

struct CompactStore {
    void (*libraryRealize)(j_common_ptr);  // libjpeg's own, for its arrays of samples
    int requests;  // arrays asked for so far: the coefficient buffers come one a component, in order
    CompactArray* arrays;
};

int ScaledBlockSize(const jpeg_component_info& component) {
#if JPEG_LIB_VERSION >= 70
    return component.DCT_h_scaled_size == component.DCT_v_scaled_size ? component.DCT_h_scaled_size : 0;
#else
    return component.DCT_scaled_size;
#endif
}

JDIMENSION RoundUp(JDIMENSION value, int multiple) {
    const auto m = static_cast<JDIMENSION>(multiple);
    return (value + m - 1) / m * m;
}

// Whether the buffer asked for is that of a component whose blocks become one pixel each. A
// component sampled more coarsely than another is decoded at a larger block size (2 x 2 and up),
// which uses its coefficients past DC: that one is kept whole.
bool BecomesOnePixelABlock(j_decompress_ptr cinfo, int request, JDIMENSION blocksPerRow, JDIMENSION rows) {
    if (request >= cinfo->num_components) return false;
    const jpeg_component_info& c = cinfo->comp_info[request];
    return ScaledBlockSize(c) == 1 && blocksPerRow == RoundUp(c.width_in_blocks, c.h_samp_factor) &&
           rows == RoundUp(c.height_in_blocks, c.v_samp_factor);
}

CompactStore* StoreOf(j_common_ptr cinfo) { return static_cast<CompactStore*>(cinfo->client_data); }

// A whole buffer is tens of megabytes, zeroed and then filled scan after scan: huge pages for
// the aligned 2 MiB ranges inside it bring it in with one fault each instead of 512.
void AdviseHugePages(void* memory, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
    constexpr std::uintptr_t Huge = 2 * 1024 * 1024;
    const auto first = (reinterpret_cast<std::uintptr_t>(memory) + Huge - 1) & ~(Huge - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(memory) + bytes) & ~(Huge - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)memory;
    (void)bytes;
#endif
}

std::uint64_t NonzeroBits(const JBLOCK& block) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t isZero = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i + 8));
        const __m128i zeros = _mm_packs_epi16(_mm_cmpeq_epi16(a, zero), _mm_cmpeq_epi16(b, zero));
        isZero |= static_cast<std::uint64_t>(static_cast<std::uint16_t>(_mm_movemask_epi8(zeros))) << (16 * i);
    }
    return ~isZero;
#else
    std::uint64_t bits = 0;
    for (int k = 0; k < DCTSIZE2; ++k) bits |= static_cast<std::uint64_t>(block[k] != 0) << k;
    return bits;
#endif
}

void StoreWindow(CompactArray* a) {
    if (!a->windowWritten) return;
    for (JDIMENSION r = 0; r < a->windowRows; ++r) {
        const std::size_t at = static_cast<std::size_t>(a->windowFirst + r) * a->blocksPerRow;
        const JBLOCKROW row = a->window[r];
        for (JDIMENSION b = 0; b < a->blocksPerRow; ++b) {
            a->dc[at + b] = row[b][0];
            if (a->windowWhole) a->nonzero[at + b] = NonzeroBits(row[b]) & ~std::uint64_t{1};
        }
    }
    a->windowWritten = false;
}

// Whole: every block as its nonzero pattern (1 for each nonzero coefficient), for a scan that
// reads or writes the coefficients past DC. Otherwise only the DC values are put in place.
void LoadWindow(CompactArray* a, JDIMENSION first, bool whole) {
    a->windowFirst = first;
    a->windowRows = a->rows - first < a->maxAccess ? a->rows - first : a->maxAccess;
    a->windowWhole = whole;
    for (JDIMENSION r = 0; r < a->windowRows; ++r) {
        const std::size_t at = static_cast<std::size_t>(first + r) * a->blocksPerRow;
        const JBLOCKROW row = a->window[r];
        if (whole) {
            std::memset(row, 0, a->blocksPerRow * sizeof(JBLOCK));
            for (JDIMENSION b = 0; b < a->blocksPerRow; ++b) {
                for (std::uint64_t bits = a->nonzero[at + b]; bits != 0; bits &= bits - 1)
                    row[b][__builtin_ctzll(bits)] = 1;
            }
        }
        for (JDIMENSION b = 0; b < a->blocksPerRow; ++b) row[b][0] = a->dc[at + b];
    }
}

jvirt_barray_ptr Request(j_common_ptr cinfo, int pool, boolean preZero, JDIMENSION blocksPerRow, JDIMENSION rows,
                         JDIMENSION maxAccess) {
    // Every array starts zeroed, as a coefficient buffer must.
    (void)preZero;
    CompactStore* store = StoreOf(cinfo);
    const bool compact = BecomesOnePixelABlock(reinterpret_cast<j_decompress_ptr>(cinfo), store->requests++, blocksPerRow, rows);
    auto* a = static_cast<CompactArray*>((*cinfo->mem->alloc_small)(cinfo, pool, sizeof(CompactArray)));
    *a = CompactArray{pool,    compact, blocksPerRow, rows, maxAccess, nullptr, nullptr, nullptr,
                      nullptr, 0,       0,            false, false,    store->arrays};
    store->arrays = a;
    return reinterpret_cast<jvirt_barray_ptr>(a);
}

void Realize(j_common_ptr cinfo) {
    CompactStore* store = StoreOf(cinfo);
    store->libraryRealize(cinfo);
    for (CompactArray* a = store->arrays; a; a = a->next) {
        if (a->dc || a->all) continue;
        const std::size_t blocks = static_cast<std::size_t>(a->rows) * a->blocksPerRow;
        if (!a->compact) {
            a->all = static_cast<JBLOCKARRAY>((*cinfo->mem->alloc_large)(cinfo, a->pool, a->rows * sizeof(JBLOCKROW)));
            auto* blocksAll = static_cast<JBLOCKROW>((*cinfo->mem->alloc_large)(cinfo, a->pool, blocks * sizeof(JBLOCK)));
            AdviseHugePages(blocksAll, blocks * sizeof(JBLOCK));
            std::memset(blocksAll, 0, blocks * sizeof(JBLOCK));
            for (JDIMENSION r = 0; r < a->rows; ++r) a->all[r] = blocksAll + static_cast<std::size_t>(r) * a->blocksPerRow;
            continue;
        }
        a->dc = static_cast<JCOEF*>((*cinfo->mem->alloc_large)(cinfo, a->pool, blocks * sizeof(JCOEF)));
        a->nonzero =
            static_cast<std::uint64_t*>((*cinfo->mem->alloc_large)(cinfo, a->pool, blocks * sizeof(std::uint64_t)));
        std::memset(a->dc, 0, blocks * sizeof(JCOEF));
        std::memset(a->nonzero, 0, blocks * sizeof(std::uint64_t));
        a->window = (*cinfo->mem->alloc_barray)(cinfo, a->pool, a->blocksPerRow, a->maxAccess);
        for (JDIMENSION r = 0; r < a->maxAccess; ++r) std::memset(a->window[r], 0, a->blocksPerRow * sizeof(JBLOCK));
    }
}

JBLOCKARRAY Access(j_common_ptr cinfo, jvirt_barray_ptr ptr, JDIMENSION start, JDIMENSION count, boolean writable) {
    auto* a = reinterpret_cast<CompactArray*>(ptr);
    if ((!a->dc && !a->all) || count > a->maxAccess || start > a->rows || count > a->rows - start)
        ERREXIT(cinfo, JERR_BAD_VIRTUAL_ACCESS);
    if (!a->compact) return a->all + start;
    // Reading a scan past DC (writable, with its band) wants the nonzero patterns; a DC scan and
    // the output want the DC values alone.
    const auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    const bool whole = writable && d->Ss > 0;
    const bool inWindow = a->windowRows > 0 && start >= a->windowFirst && start + count <= a->windowFirst + a->windowRows;
    if (!inWindow || (whole && !a->windowWhole)) {
        StoreWindow(a);
        const JDIMENSION first = a->rows - start < a->maxAccess ? a->rows - a->maxAccess : start;
        LoadWindow(a, a->rows < a->maxAccess ? 0 : first, whole);
    }
    if (writable) a->windowWritten = true;
    return a->window + (start - a->windowFirst);
}
}  // namespace

void UseCompactCoefficients(j_decompress_ptr cinfo) {
    auto common = reinterpret_cast<j_common_ptr>(cinfo);
    auto* store = static_cast<CompactStore*>((*cinfo->mem->alloc_small)(common, JPOOL_PERMANENT, sizeof(CompactStore)));
    *store = CompactStore{cinfo->mem->realize_virt_arrays, 0, nullptr};
    cinfo->client_data = store;
    cinfo->mem->request_virt_barray = Request;
    cinfo->mem->realize_virt_arrays = Realize;
    cinfo->mem->access_virt_barray = Access;
}
