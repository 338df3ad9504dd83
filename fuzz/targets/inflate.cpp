// The archive reader inflates deflated parts itself (ISA-L) where libzip would use zlib: a part,
// whole or damaged, reads as zlib reads it, the same bytes or a failure from each.
#include <zip.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/workbook-writers/ZipWriter.h"
#include "workbook/ZipArchive.h"

namespace {
constexpr std::int64_t MaxBytes = 64 << 20;

unsigned Little(const std::string& bytes, std::size_t at, int count) {
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The part as zlib inflates it, kept only when its deflate stream ends and its size and CRC-32
// are the ones the archive's directory declares (libzip itself would take a stream cut short
// whose few bytes happen to match).
bool InflateWithZlib(const std::string& archiveBytes, std::size_t dataAt, std::size_t deflated, std::string& out) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(archiveBytes.data(), archiveBytes.size(), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    zip_error_fini(&error);
    if (!archive) {
        if (source) zip_source_free(source);
        return false;
    }
    zip_stat_t stat;
    const bool declared =
        zip_stat(archive, "part.xml", 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE) && (stat.valid & ZIP_STAT_CRC);
    zip_discard(archive);
    if (!declared) return false;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(archiveBytes.data() + dataAt));
    stream.avail_in = static_cast<uInt>(deflated);
    char chunk[64 * 1024];
    int result = Z_OK;
    while (result == Z_OK && static_cast<std::int64_t>(out.size()) <= MaxBytes) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
    }
    inflateEnd(&stream);
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data()), static_cast<uInt>(out.size()));
    return result == Z_STREAM_END && out.size() == stat.size && crc == stat.crc;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input: a first byte with how many bytes of the deflated data to change (low three
    // bits) and whether to declare a wrong inflated size (the next bit); the changes, three
    // bytes each (where, and the bits to flip); then the part's text, deflated by libzip.
    if (size < 1) return 0;
    const unsigned changes = data[0] & 7;
    const bool wrongSize = data[0] & 8;
    const std::size_t textAt = 1 + 3 * changes;
    if (textAt > size) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + textAt, size - textAt);
    std::string archiveBytes = WorkbookWriters::BuildZip({{"part.xml", text, false, ""}});
    if (archiveBytes.size() < 30) return 0;
    if (wrongSize) WorkbookWriters::DeclareUncompressedSize(archiveBytes, static_cast<std::uint32_t>(text.size() ^ 1));
    const std::size_t dataAt = 30 + Little(archiveBytes, 26, 2) + Little(archiveBytes, 28, 2);
    const std::size_t deflated = Little(archiveBytes, 18, 4);
    if (deflated == 0 || dataAt + deflated > archiveBytes.size()) return 0;
    for (unsigned k = 0; k < changes; ++k) {
        const uint8_t* change = data + 1 + 3 * k;
        archiveBytes[dataAt + (change[0] | change[1] << 8) % deflated] ^= static_cast<char>(change[2]);
    }

    std::string ours, theirs;
    ZipArchive archive(QByteArray(archiveBytes.data(), static_cast<qsizetype>(archiveBytes.size())), MaxBytes);
    const std::optional<std::uint64_t> index =
        archive.openFailure() == WorkbookFailure::None ? archive.Locate("part.xml") : std::nullopt;
    const bool oursRead = index && archive.ReadPart(*index, MaxBytes, ours) == WorkbookFailure::None;
    const bool theirsRead = InflateWithZlib(archiveBytes, dataAt, deflated, theirs);
    if (oursRead != theirsRead || (oursRead && ours != theirs)) std::abort();
    return 0;
}
