#pragma once
// Builds zip archives in memory with libzip, for the workbooks that tests and benchmarks make
// themselves. Header-only so that tests, benchmarks and tools can share it without a library.

#include <zip.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace WorkbookWriters {

struct ZipEntry {
    std::string name;
    std::string data;
    bool store = false;     // stored instead of deflated
    std::string password;   // AES-encrypted with this password when not empty
};

// The archive's bytes; empty if libzip refused.
inline std::string BuildZip(const std::vector<ZipEntry>& entries) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) return {};
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        zip_source_free(target);
        return {};
    }
    for (const ZipEntry& e : entries) {
        zip_source_t* data = zip_source_buffer(archive, e.data.data(), e.data.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), data, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(data);
            continue;
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), e.store ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0);
        if (!e.password.empty())
            zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, e.password.c_str());
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        zip_source_free(target);
        return {};
    }
    std::string bytes;
    if (zip_source_open(target) == 0) {
        zip_source_seek(target, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(target);
        zip_source_seek(target, 0, SEEK_SET);
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            const zip_int64_t got = zip_source_read(target, bytes.data(), static_cast<zip_uint64_t>(size));
            if (got != size) bytes.clear();
        }
        zip_source_close(target);
    }
    zip_source_free(target);
    return bytes;
}

// Rewrites the uncompressed size that the archive declares for every entry (local headers and
// central directory), as a hostile archive would.
inline void DeclareUncompressedSize(std::string& zipBytes, std::uint32_t size) {
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) zipBytes[at + static_cast<std::size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    for (std::size_t i = 0; i + 46 <= zipBytes.size(); ++i) {
        if (std::memcmp(zipBytes.data() + i, "PK\x03\x04", 4) == 0) put32(i + 22, size);
        if (std::memcmp(zipBytes.data() + i, "PK\x01\x02", 4) == 0) put32(i + 24, size);
    }
}

}  // namespace WorkbookWriters
