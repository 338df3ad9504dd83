#pragma once
// The zip container of an .xlsx, read with libzip from memory or from its file. Every byte inflated from any of
// its parts counts against one limit, whatever sizes the archive declares, so a small file that
// inflates to gigabytes is stopped early.

#include "workbook/Workbook.h"
#include "workbook/XmlPullReader.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct zip;
struct zip_source;
struct zip_error;

class ZipArchive {
public:
    ZipArchive(const QByteArray& bytes, std::int64_t inflatedLimit);
    // The archive in a file, read as its parts are: the file's bytes are never all in memory.
    ZipArchive(const QString& path, std::int64_t inflatedLimit);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // None when open, else why not (Damaged for a truncated or broken archive).
    WorkbookFailure openFailure() const { return openFailure_; }

    // The entry of a part name; names are matched exactly first, then without regard to case.
    std::optional<std::uint64_t> Locate(const std::string& name) const;

    // The inflated size the archive declares for a part; nothing checks it before the part is read.
    std::optional<std::uint64_t> DeclaredSize(std::uint64_t index) const;

    // A whole part of at most maxBytes.
    WorkbookFailure ReadPart(std::uint64_t index, std::int64_t maxBytes, std::string& out);

    // A part as a stream; nullptr with failure set when it cannot be opened.
    std::unique_ptr<ByteStream> OpenStream(std::uint64_t index, WorkbookFailure& failure);

    // Why the last stream read failed.
    WorkbookFailure streamFailure() const { return streamFailure_; }

private:
    friend class ZipPartStream;
    friend class DeflatedPartStream;
    void Open(zip_source* source, zip_error* error);

    QByteArray bytes_;  // libzip reads from this buffer, if any; it must outlive the archive
    zip* archive_ = nullptr;
    WorkbookFailure openFailure_ = WorkbookFailure::None;
    WorkbookFailure streamFailure_ = WorkbookFailure::None;
    std::int64_t inflatedLimit_;
    std::int64_t inflated_ = 0;
};
