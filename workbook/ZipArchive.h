#pragma once
// The zip container of an .xlsx, read from memory with libzip. Every byte inflated from any of
// its parts counts against one limit, whatever sizes the archive declares, so a small file that
// inflates to gigabytes is stopped early.

#include "workbook/Workbook.h"
#include "workbook/XmlPullReader.h"

#include <QByteArray>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct zip;

class ZipArchive {
public:
    ZipArchive(const QByteArray& bytes, std::int64_t inflatedLimit);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // None when open, else why not (Damaged for a truncated or broken archive).
    WorkbookFailure openFailure() const { return openFailure_; }

    // The entry of a part name; names are matched exactly first, then without regard to case.
    std::optional<std::uint64_t> Locate(const std::string& name) const;

    // A whole part of at most maxBytes.
    WorkbookFailure ReadPart(std::uint64_t index, std::int64_t maxBytes, std::string& out);

    // A part as a stream; nullptr with failure set when it cannot be opened.
    std::unique_ptr<ByteStream> OpenStream(std::uint64_t index, WorkbookFailure& failure);

    // Why the last stream read failed.
    WorkbookFailure streamFailure() const { return streamFailure_; }

private:
    friend class ZipPartStream;
    QByteArray bytes_;  // libzip reads from this buffer; it must outlive the archive
    zip* archive_ = nullptr;
    WorkbookFailure openFailure_ = WorkbookFailure::None;
    WorkbookFailure streamFailure_ = WorkbookFailure::None;
    std::int64_t inflatedLimit_;
    std::int64_t inflated_ = 0;
};
