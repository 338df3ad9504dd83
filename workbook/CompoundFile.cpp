/*
 * Reads an OLE2 compound file held in memory. The constructor parses the header, the FAT (listed
 * in the header and the DIFAT chain), the directory, the mini FAT and the mini stream; any
 * inconsistency leaves valid_ false, and every later read then fails. ReadStream finds a stream
 * entry by name, ignoring ASCII case. It follows the entry's chain either through the FAT over the
 * file's sectors or through the mini FAT over the mini stream, chosen by the size against the
 * 4096-byte cutoff. ReadChain checks the whole chain before it reads any data.
 */
#include "workbook/CompoundFile.h"

#include <algorithm>
#include <cstring>

namespace {
// Values above MaxRegularSector are markers, not sector numbers.
constexpr std::uint32_t EndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t MaxRegularSector = 0xFFFFFFFA;

// All header and table fields are little-endian.
std::uint16_t U16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

std::uint32_t U32(const char* p) {
    return static_cast<std::uint32_t>(U16(p)) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

// Only ASCII a-z are folded; every other unit must match exactly.
char16_t Fold(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
}

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}
}  // namespace

CompoundFile::CompoundFile(const QByteArray& bytes) : bytes_(bytes) {
    const char* data = bytes_.constData();
    const std::size_t size = static_cast<std::size_t>(bytes_.size());
    static const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    // The header takes 512 bytes, and sector 0 starts right after it.
    if (size < 512 || std::memcmp(data, signature, 8) != 0) return;
    const unsigned sectorShift = U16(data + 0x1E);
    const unsigned miniShift = U16(data + 0x20);
    // Accepts 512- or 4096-byte sectors and 64-byte mini sectors only.
    if ((sectorShift != 9 && sectorShift != 12) || miniShift != 6) return;
    sectorSize_ = std::size_t{1} << sectorShift;
    miniSectorSize_ = std::size_t{1} << miniShift;
    miniCutoff_ = 4096;  // the only value the format allows, whatever the header says
    const std::uint32_t fatSectors = U32(data + 0x2C);
    const std::uint32_t firstDirectory = U32(data + 0x30);
    const std::uint32_t firstMiniFat = U32(data + 0x3C);
    const std::uint32_t miniFatSectors = U32(data + 0x40);
    std::uint32_t difatSector = U32(data + 0x44);
    const std::uint32_t difatSectors = U32(data + 0x48);

    // Sectors that exist in the file; a last sector cut short still counts (zero-filled).
    const std::size_t sectorCount = (size - 512 + sectorSize_ - 1) / sectorSize_;
    // A count larger than the file's sectors cannot be real; refusing it here also bounds the
    // vectors built below.
    if (fatSectors > sectorCount || miniFatSectors > sectorCount || difatSectors > sectorCount) return;
    // Copies one sector and pads a cut-short last sector with zeros; returns false for a sector
    // past the file.
    auto sectorAt = [&](std::uint32_t sector, std::string& out) {
        if (sector >= sectorCount) return false;
        const std::size_t offset = 512 + static_cast<std::size_t>(sector) * sectorSize_;
        const std::size_t available = std::min(sectorSize_, size - offset);
        out.assign(data + offset, available);
        out.resize(sectorSize_, '\0');
        return true;
    };

    // The FAT's own sectors: 109 in the header, the rest in the DIFAT chain.
    std::vector<std::uint32_t> fatSectorList;
    for (int i = 0; i < 109 && fatSectorList.size() < fatSectors; ++i) fatSectorList.push_back(U32(data + 0x4C + 4 * i));
    std::string sector;
    for (std::uint32_t n = 0; n < difatSectors && fatSectorList.size() < fatSectors; ++n) {
        if (!sectorAt(difatSector, sector)) return;
        // Each DIFAT sector holds sectorSize / 4 - 1 FAT sector numbers (127 for 512 bytes), and
        // its last four bytes name the next DIFAT sector.
        const std::size_t perSector = sectorSize_ / 4 - 1;
        for (std::size_t i = 0; i < perSector && fatSectorList.size() < fatSectors; ++i)
            fatSectorList.push_back(U32(sector.data() + 4 * i));
        difatSector = U32(sector.data() + sectorSize_ - 4);
    }
    // The header and DIFAT together must list every FAT sector the header counts.
    if (fatSectorList.size() < fatSectors) return;
    fat_.reserve(fatSectorList.size() * (sectorSize_ / 4));
    for (const std::uint32_t s : fatSectorList) {
        if (!sectorAt(s, sector)) return;
        for (std::size_t i = 0; i < sectorSize_ / 4; ++i) fat_.push_back(U32(sector.data() + 4 * i));
    }

    // The directory.
    std::string directory;
    // UINT64_MAX means the whole chain is read. Entries are 128 bytes each, and a partial entry at
    // the end is ignored.
    if (!ReadChainCopy(fat_, firstDirectory, UINT64_MAX, sectorSize_, false, directory)) return;
    for (std::size_t offset = 0; offset + 128 <= directory.size(); offset += 128) {
        const char* e = directory.data() + offset;
        Entry entry;
        entry.type = static_cast<std::uint8_t>(e[0x42]);
        // The name length is in bytes and includes the terminating NUL; it is capped at the
        // 64-byte field, and reading stops at the first NUL.
        const std::size_t nameBytes = std::min<std::size_t>(U16(e + 0x40), 64);
        for (std::size_t i = 0; i + 1 < nameBytes; i += 2) {
            const char16_t c = U16(e + i);
            if (c == 0) break;
            entry.name.push_back(c);
        }
        entry.start = U32(e + 0x74);
        entry.size = U32(e + 0x78);
        // The high 32 bits of the size are used only with 4096-byte sectors.
        if (sectorShift == 12) entry.size |= static_cast<std::uint64_t>(U32(e + 0x7C)) << 32;
        entries_.push_back(std::move(entry));
    }
    // The first entry must be the root (type 5), whose chain holds the mini stream.
    if (entries_.empty() || entries_[0].type != 5) return;

    // The mini stream (kept in the root entry's chain) and its allocation table.
    if (miniFatSectors > 0) {
        std::string miniFatBytes;
        // A broken mini FAT chain leaves miniFat_ empty: the file stays valid, and only small
        // streams then fail to read.
        if (ReadChainCopy(fat_, firstMiniFat, UINT64_MAX, sectorSize_, false, miniFatBytes)) {
            for (std::size_t i = 0; i + 4 <= miniFatBytes.size(); i += 4) miniFat_.push_back(U32(miniFatBytes.data() + i));
        }
        // The root's size bounds how much of its chain becomes the mini stream.
        ReadChainCopy(fat_, entries_[0].start, entries_[0].size, sectorSize_, false, miniStream_);
    }
    valid_ = true;
}

bool CompoundFile::ReadChain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t size,
                             std::size_t unit, bool mini, std::string& storage, std::string_view& out) const {
    storage.clear();
    out = {};
    // Mini sectors are offsets into miniStream_ from 0; regular sectors count from the end of the
    // 512-byte header.
    const char* data = mini ? miniStream_.data() : bytes_.constData();
    const std::size_t dataSize = mini ? miniStream_.size() : static_cast<std::size_t>(bytes_.size());
    const std::size_t base = mini ? 0 : 512;
    // The chain first: every sector checked, each at most once; how many bytes it really holds,
    // and whether its sectors follow each other in the file.
    std::vector<bool> seen(table.size(), false);
    std::uint64_t length = 0;
    bool contiguous = true;
    // The loop stops at the end marker or once enough units cover size. table[sector] is read only
    // after the body has checked sector against the table's size.
    for (std::uint32_t sector = start, previous = 0; sector != EndOfChain && length < size; sector = table[sector]) {
        if (sector > MaxRegularSector || sector >= table.size() || seen[sector]) return false;
        seen[sector] = true;
        const std::size_t offset = base + static_cast<std::size_t>(sector) * unit;
        // Every sector's offset must fall inside the data; the copy loop below relies on this.
        if (offset >= dataSize) return false;
        if (length > 0 && sector != previous + 1) contiguous = false;
        previous = sector;
        length += unit;
    }
    // Never more than the chain really holds, whatever the directory says.
    if (size != UINT64_MAX) length = std::min<std::uint64_t>(length, size);
    // An empty stream succeeds with an empty view.
    if (length == 0) return true;
    const std::size_t first = base + static_cast<std::size_t>(start) * unit;
    // Consecutive sectors lying wholly inside the data are returned as a view, with no copy made.
    if (contiguous && first + length <= dataSize) {
        out = std::string_view(data + first, static_cast<std::size_t>(length));
        return true;
    }
    storage.reserve(static_cast<std::size_t>(length));  // at most the sectors the file holds
    // Walks the same chain again, already checked. Because each offset is below dataSize, dataSize
    // - offset cannot wrap.
    for (std::uint32_t sector = start; sector != EndOfChain && storage.size() < length; sector = table[sector]) {
        const std::size_t offset = base + static_cast<std::size_t>(sector) * unit;
        const std::size_t available = std::min(unit, dataSize - offset);
        storage.append(data + offset, available);
        if (available < unit) storage.append(unit - available, '\0');
    }
    if (storage.size() > length) storage.resize(static_cast<std::size_t>(length));
    out = storage;
    return true;
}

bool CompoundFile::ReadChainCopy(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t size,
                                 std::size_t unit, bool mini, std::string& out) const {
    std::string_view chain;
    if (!ReadChain(table, start, size, unit, mini, out, chain)) return false;
    // The view may point into the file rather than into out; in that case it is copied into out.
    if (chain.data() != out.data()) out.assign(chain);
    return true;
}

const CompoundFile::Entry* CompoundFile::Find(const std::u16string& name) const {
    for (const Entry& e : entries_)
        if (e.type == 2 && SameName(e.name, name)) return &e;
    return nullptr;
}

bool CompoundFile::HasStream(const std::u16string& name) const {
    return valid_ && Find(name) != nullptr;
}

bool CompoundFile::ReadStream(const std::u16string& name, std::string& storage, std::string_view& stream) const {
    storage.clear();
    stream = {};
    if (!valid_) return false;
    const Entry* entry = Find(name);
    if (!entry) return false;
    // Streams under the 4096-byte cutoff live in the mini stream.
    if (entry->size < miniCutoff_)
        return ReadChain(miniFat_, entry->start, entry->size, miniSectorSize_, true, storage, stream);
    return ReadChain(fat_, entry->start, entry->size, sectorSize_, false, storage, stream);
}

bool CompoundFile::ReadStream(const std::u16string& name, std::string& out) const {
    std::string_view stream;
    if (!ReadStream(name, out, stream)) return false;
    // Copies only when the view points into the file rather than into out.
    if (stream.data() != out.data()) out.assign(stream);
    return true;
}
