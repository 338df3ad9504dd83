// Windows and OS/2 bitmaps: the core header (12 bytes), BITMAPINFOHEADER and its V2 to V5
// extensions; 1, 4 and 8 bits through a palette, 16 and 32 bits through colour masks, 24 bits;
// uncompressed, bit fields, RLE8 and RLE4. Every size and offset in the file is checked against
// the file's length before it is used. Rows go one at a time through a PictureReducer, so that a
// picture wanted smaller than it is stored never exists at full size.
#include <QtEndian>
#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "pictures/PictureDecoders.h"
#include "pictures/PictureReducer.h"

namespace {
constexpr uint32_t Uncompressed = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6;
constexpr qsizetype FileHeaderSize = 14;

// A run-length bitmap says where its pixels go and may leave the rest undefined (transparent
// here). One that declares more than a million pixels and defines fewer than 1 in 256 of them is
// not a picture of anything; it would cost the memory and the time of its declared size for
// nothing, so it is refused.
constexpr long long SparseCheckFrom = 1 << 20;
constexpr long long MinDefinedShare = 256;

// Reads little-endian numbers from the file; a read past the end gives nothing.
class Reader {
public:
    explicit Reader(const QByteArray& bytes)
        : data_(reinterpret_cast<const uint8_t*>(bytes.constData())), size_(bytes.size()) {}
    qsizetype Size() const { return size_; }
    bool Has(qsizetype offset, qsizetype length) const {
        return offset >= 0 && length >= 0 && offset <= size_ && length <= size_ - offset;
    }
    std::optional<uint32_t> U32(qsizetype offset) const {
        if (!Has(offset, 4)) return std::nullopt;
        return qFromLittleEndian<uint32_t>(data_ + offset);
    }
    std::optional<uint16_t> U16(qsizetype offset) const {
        if (!Has(offset, 2)) return std::nullopt;
        return qFromLittleEndian<uint16_t>(data_ + offset);
    }
    const uint8_t* At(qsizetype offset) const { return data_ + offset; }

private:
    const uint8_t* data_;
    qsizetype size_;
};

// One colour channel given by a bit mask, widened to 8 bits.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t maximum = 0;

    explicit Channel(uint32_t m = 0) : mask(m) {
        if (mask == 0) return;
        shift = std::countr_zero(mask);
        maximum = mask >> shift;
    }
    int Value(uint32_t pixel) const {
        if (maximum == 0) return 0;
        const uint64_t v = (pixel & mask) >> shift;
        return static_cast<int>((v * 255 + maximum / 2) / maximum);
    }
};

struct Header {
    long long width = 0;
    long long height = 0;  // positive; rows are stored bottom-up unless topDown
    bool topDown = false;
    int bits = 0;
    uint32_t compression = Uncompressed;
    uint32_t colourCount = 0;
    uint32_t dataSize = 0;
    qsizetype paletteOffset = 0;
    int paletteEntrySize = 4;
    std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
    bool hasMasks = false;
};

std::optional<Header> ReadHeader(const Reader& in) {
    const auto infoSize = in.U32(FileHeaderSize);
    if (!infoSize) return std::nullopt;
    Header h;
    const qsizetype info = FileHeaderSize;
    if (*infoSize == 12) {  // OS/2 1.x and Windows 2 core header
        const auto w = in.U16(info + 4), ht = in.U16(info + 6), planes = in.U16(info + 8), bits = in.U16(info + 10);
        if (!w || !ht || !planes || !bits) return std::nullopt;
        h.width = *w;
        h.height = *ht;
        h.bits = *bits;
        h.paletteEntrySize = 3;
        h.paletteOffset = info + 12;
        return h;
    }
    if (*infoSize != 40 && *infoSize != 52 && *infoSize != 56 && *infoSize != 108 && *infoSize != 124)
        return std::nullopt;
    const auto w = in.U32(info + 4), ht = in.U32(info + 8);
    const auto planes = in.U16(info + 12), bits = in.U16(info + 14);
    const auto compression = in.U32(info + 16), dataSize = in.U32(info + 20), colours = in.U32(info + 32);
    if (!w || !ht || !planes || !bits || !compression || !dataSize || !colours) return std::nullopt;
    h.width = static_cast<int32_t>(*w);
    const long long height = static_cast<int32_t>(*ht);
    h.topDown = height < 0;
    h.height = h.topDown ? -height : height;
    h.bits = *bits;
    h.compression = *compression;
    h.dataSize = *dataSize;
    h.colourCount = *colours;
    h.paletteOffset = info + *infoSize;
    if (h.compression == BitFields || h.compression == AlphaBitFields) {
        h.hasMasks = true;
        // The plain info header keeps its masks after itself; the longer ones carry them inside.
        const int maskCount = *infoSize == 40 ? (h.compression == AlphaBitFields ? 4 : 3) : (*infoSize >= 56 ? 4 : 3);
        const qsizetype masksAt = info + 40;
        for (int i = 0; i < maskCount; ++i) {
            const auto m = in.U32(masksAt + 4 * i);
            if (!m) return std::nullopt;
            h.masks[i] = *m;
        }
        if (*infoSize == 40) h.paletteOffset += 4 * maskCount;
    }
    return h;
}

PictureFault Plausible(const Header& h) {
    if (h.width <= 0 || h.height <= 0) return PictureFault::Damaged;
    if (!PictureSizeAllowed(h.width, h.height)) return PictureFault::TooLarge;
    bool known = false;
    switch (h.compression) {
        case Uncompressed:
            known = h.bits == 1 || h.bits == 4 || h.bits == 8 || h.bits == 16 || h.bits == 24 || h.bits == 32;
            break;
        case BitFields:
        case AlphaBitFields:
            known = h.bits == 16 || h.bits == 32;
            break;
        case Rle8:
            known = h.bits == 8 && !h.topDown;
            break;
        case Rle4:
            known = h.bits == 4 && !h.topDown;
            break;
        default:
            // JPEG or PNG inside a bitmap, Huffman 1D and the like.
            return PictureFault::Unsupported;
    }
    return known ? PictureFault::None : PictureFault::Damaged;
}

// The palette, always 2^bits entries; entries the file leaves out are opaque black.
std::optional<std::array<QRgb, 256>> ReadPalette(const Reader& in, const Header& h) {
    std::array<QRgb, 256> palette;
    palette.fill(qRgb(0, 0, 0));
    const uint32_t full = 1u << h.bits;
    const uint32_t count = h.colourCount == 0 || h.colourCount > full ? full : h.colourCount;
    if (!in.Has(h.paletteOffset, static_cast<qsizetype>(count) * h.paletteEntrySize)) return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = in.At(h.paletteOffset + static_cast<qsizetype>(i) * h.paletteEntrySize);
        palette[i] = qRgb(p[2], p[1], p[0]);
    }
    return palette;
}

// Many writers declare an alpha mask and leave every alpha at zero; such a picture is meant to
// be opaque, not invisible. Looked at before any row is decoded, as rows are reduced as they come.
bool AnyAlpha(const Reader& in, const Header& h, qsizetype dataOffset, long long stride, uint32_t alphaMask) {
    for (long long row = 0; row < h.height; ++row) {
        const uint8_t* src = in.At(dataOffset + row * stride);
        for (long long x = 0; x < h.width; ++x) {
            const uint32_t pixel =
                h.bits == 16 ? qFromLittleEndian<uint16_t>(src + 2 * x) : qFromLittleEndian<uint32_t>(src + 4 * x);
            if (pixel & alphaMask) return true;
        }
    }
    return false;
}

DecodedPicture DecodeUncompressed(const Reader& in, const Header& h, qsizetype dataOffset,
                                  const std::array<QRgb, 256>& palette, QSize target) {
    const long long stride = (h.width * h.bits + 31) / 32 * 4;
    // Checked before the picture exists.
    if (!in.Has(dataOffset, stride * h.height)) return {{}, PictureFault::Damaged};

    std::array<uint32_t, 4> masks = h.masks;
    if (!h.hasMasks) {
        if (h.bits == 16) masks = {0x7C00, 0x03E0, 0x001F, 0};
        if (h.bits == 32) masks = {0xFF0000, 0xFF00, 0xFF, 0};
    }
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
    const bool withAlpha = alpha.mask != 0 && AnyAlpha(in, h, dataOffset, stride, alpha.mask);

    PictureReducer reducer(QSize(static_cast<int>(h.width), static_cast<int>(h.height)), target,
                           h.topDown ? PictureReducer::Order::TopDown : PictureReducer::Order::BottomUp);
    if (!reducer.Valid()) return {{}, PictureFault::TooLarge};
    for (long long row = 0; row < h.height; ++row) {
        const uint8_t* src = in.At(dataOffset + row * stride);
        QRgb* out = reducer.NextRow();
        for (long long x = 0; x < h.width; ++x) {
            switch (h.bits) {
                case 1:
                    out[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                    break;
                case 4:
                    out[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                    break;
                case 8:
                    out[x] = palette[src[x]];
                    break;
                case 24:
                    out[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                    break;
                default: {
                    const uint32_t pixel =
                        h.bits == 16 ? qFromLittleEndian<uint16_t>(src + 2 * x) : qFromLittleEndian<uint32_t>(src + 4 * x);
                    out[x] = qRgba(red.Value(pixel), green.Value(pixel), blue.Value(pixel),
                                   withAlpha ? alpha.Value(pixel) : 255);
                }
            }
        }
        reducer.RowDone();
    }
    return {reducer.Take(), PictureFault::None};
}

// Run-length data: runs, literal stretches, line ends, jumps and an end mark. `put` receives
// every pixel the data sets, as its column, file row and palette index, the ones outside the
// picture included. False when the data stops before its end mark and before the last row: a
// cut-off file.
template <typename Put>
bool WalkRunLength(const Reader& in, const Header& h, qsizetype p, qsizetype end, Put put) {
    const bool four = h.compression == Rle4;
    long long x = 0, row = 0;
    while (row < h.height) {
        if (end - p < 2) return false;
        const int count = in.At(p)[0], value = in.At(p)[1];
        p += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) put(x++, row, four ? ((i & 1) ? value & 0xF : value >> 4) : value);
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            ++row;
        } else if (value == 1) {  // end of picture
            return true;
        } else if (value == 2) {  // jump right and up
            if (end - p < 2) return false;
            x += in.At(p)[0];
            row += in.At(p)[1];
            p += 2;
        } else {  // a literal stretch of `value` pixels, padded to whole 16-bit words
            const qsizetype length = four ? (value + 1) / 2 : value;
            const qsizetype padded = (length + 1) & ~qsizetype(1);
            if (end - p < padded) return false;
            const uint8_t* src = in.At(p);
            for (int i = 0; i < value; ++i) put(x++, row, four ? ((i & 1) ? src[i / 2] & 0xF : src[i / 2] >> 4) : src[i]);
            p += padded;
        }
    }
    return true;
}

// Pixels the data jumps over stay transparent. The data is walked once before anything is
// allocated, so that a cut-off file, or one that defines next to nothing of the large picture it
// declares, costs nothing; the second walk hands the rows over as they complete.
DecodedPicture DecodeRunLength(const Reader& in, const Header& h, qsizetype dataOffset,
                               const std::array<QRgb, 256>& palette, QSize target) {
    qsizetype end = in.Size();
    if (h.dataSize != 0 && in.Has(dataOffset, h.dataSize)) end = dataOffset + h.dataSize;
    if (dataOffset < 0 || dataOffset >= end) return {{}, PictureFault::Damaged};
    long long defined = 0;
    const bool whole = WalkRunLength(in, h, dataOffset, end, [&](long long x, long long row, int) {
        if (x < h.width && row < h.height) ++defined;
    });
    if (!whole) return {{}, PictureFault::Damaged};
    const long long pixels = h.width * h.height;
    if (pixels > SparseCheckFrom && defined < pixels / MinDefinedShare) return {{}, PictureFault::Damaged};

    PictureReducer reducer(QSize(static_cast<int>(h.width), static_cast<int>(h.height)), target,
                           PictureReducer::Order::BottomUp);
    if (!reducer.Valid()) return {{}, PictureFault::TooLarge};
    long long current = -1;  // the file row being written, bottom row first
    QRgb* line = nullptr;
    WalkRunLength(in, h, dataOffset, end, [&](long long x, long long row, int index) {
        if (x >= h.width || row >= h.height) return;
        if (row != current) {
            if (current >= 0) reducer.RowDone();
            reducer.SkipRows(row - current - 1);
            line = reducer.NextRow();
            std::fill(line, line + h.width, QRgb(0));
            current = row;
        }
        line[x] = palette[index];
    });
    if (current >= 0) reducer.RowDone();
    return {reducer.Take(), PictureFault::None};
}
}  // namespace

DecodedPicture DecodeBmp(const QByteArray& bytes, QSize atMost) {
    const Reader in(bytes);
    const auto dataOffset = in.U32(10);
    if (!dataOffset) return {{}, PictureFault::Damaged};
    const auto header = ReadHeader(in);
    if (!header) return {{}, PictureFault::Damaged};
    if (const PictureFault fault = Plausible(*header); fault != PictureFault::None) return {{}, fault};
    std::array<QRgb, 256> palette{};
    if (header->bits <= 8) {
        const auto read = ReadPalette(in, *header);
        if (!read) return {{}, PictureFault::Damaged};
        palette = *read;
    }
    const QSize target =
        FittedSize(QSize(static_cast<int>(header->width), static_cast<int>(header->height)), atMost);
    if (header->compression == Rle8 || header->compression == Rle4)
        return DecodeRunLength(in, *header, *dataOffset, palette, target);
    return DecodeUncompressed(in, *header, *dataOffset, palette, target);
}
