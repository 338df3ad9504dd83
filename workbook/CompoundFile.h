#pragma once
// A reader for compound files (the OLE2 container of .xls workbooks and of password-protected
// .xlsx packages), over bytes in memory. It trusts nothing the file says: every sector number
// is checked against the file, every chain is followed at most once per sector, and a stream
// is never longer than the sectors its chain really has.

#include <QByteArray>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CompoundFile {
public:
    explicit CompoundFile(const QByteArray& bytes);

    bool isValid() const { return valid_; }

    // True when a stream of that name (any case) exists anywhere in the file.
    bool HasStream(const std::u16string& name) const;
    // The stream's bytes; false when it does not exist or its chain is broken.
    bool ReadStream(const std::u16string& name, std::string& out) const;
    // The same, as a view: into the file's bytes when the stream's sectors follow each other
    // there (as they mostly do), else into `storage`, which then holds a copy.
    bool ReadStream(const std::u16string& name, std::string& storage, std::string_view& stream) const;

private:
    struct Entry {
        std::u16string name;
        std::uint8_t type = 0;  // 1 storage, 2 stream, 5 root
        std::uint32_t start = 0;
        std::uint64_t size = 0;
    };

    bool ReadChain(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t size,
                   std::size_t unit, bool mini, std::string& storage, std::string_view& out) const;
    bool ReadChainCopy(const std::vector<std::uint32_t>& table, std::uint32_t start, std::uint64_t size,
                       std::size_t unit, bool mini, std::string& out) const;
    const Entry* Find(const std::u16string& name) const;

    const QByteArray bytes_;
    bool valid_ = false;
    std::size_t sectorSize_ = 512;
    std::size_t miniSectorSize_ = 64;
    std::uint32_t miniCutoff_ = 4096;
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    std::string miniStream_;
};
