#include "workbook/ZipArchive.h"

#include <zip.h>

#include <QFile>

namespace {
WorkbookFailure FailureOfZipError(int code) {
    switch (code) {
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
        case ZIP_ER_ENCRNOTSUPP:
            return WorkbookFailure::Encrypted;
        case ZIP_ER_MEMORY:
            return WorkbookFailure::OutOfMemory;
        default:
            return WorkbookFailure::Damaged;
    }
}
}  // namespace

class ZipPartStream : public ByteStream {
public:
    ZipPartStream(ZipArchive& archive, zip_file_t* file) : archive_(archive), file_(file) {}
    ~ZipPartStream() override { zip_fclose(file_); }

    std::int64_t Read(char* buffer, std::size_t size) override {
        const std::int64_t room = archive_.inflatedLimit_ - archive_.inflated_;
        if (room <= 0) {
            // Past the limit only if there is anything more to inflate.
            char probe;
            const zip_int64_t more = zip_fread(file_, &probe, 1);
            if (more == 0) return 0;
            archive_.streamFailure_ = more < 0 ? FailureOfZipError(zip_error_code_zip(zip_file_get_error(file_)))
                                               : WorkbookFailure::TooLarge;
            return -1;
        }
        const std::size_t wanted = std::min<std::size_t>(size, static_cast<std::size_t>(room));
        const zip_int64_t got = zip_fread(file_, buffer, wanted);
        if (got < 0) {
            archive_.streamFailure_ = FailureOfZipError(zip_error_code_zip(zip_file_get_error(file_)));
            return -1;
        }
        archive_.inflated_ += got;
        return got;
    }

private:
    ZipArchive& archive_;
    zip_file_t* file_;
};

ZipArchive::ZipArchive(const QByteArray& bytes, std::int64_t inflatedLimit)
    : bytes_(bytes), inflatedLimit_(inflatedLimit) {
    zip_error_t error;
    zip_error_init(&error);
    Open(zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error), &error);
    zip_error_fini(&error);
}

ZipArchive::ZipArchive(const QString& path, std::int64_t inflatedLimit) : inflatedLimit_(inflatedLimit) {
    zip_error_t error;
    zip_error_init(&error);
    const QByteArray name = QFile::encodeName(path);
    Open(zip_source_file_create(name.constData(), 0, 0, &error), &error);
    zip_error_fini(&error);
}

void ZipArchive::Open(zip_source_t* source, zip_error_t* error) {
    if (!source) {
        openFailure_ = zip_error_code_zip(error) == ZIP_ER_MEMORY ? WorkbookFailure::OutOfMemory
                                                                   : WorkbookFailure::Unreadable;
        return;
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, error);
    if (!archive_) {
        zip_source_free(source);
        // The bytes started like a zip archive, so one that cannot be opened is a damaged one.
        const int code = zip_error_code_zip(error);
        openFailure_ = code == ZIP_ER_OPEN || code == ZIP_ER_READ ? WorkbookFailure::Unreadable
                                                                  : FailureOfZipError(code);
    }
}

ZipArchive::~ZipArchive() {
    if (archive_) zip_discard(archive_);
}

std::optional<std::uint64_t> ZipArchive::Locate(const std::string& name) const {
    if (!archive_ || name.empty()) return std::nullopt;
    zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

std::optional<std::uint64_t> ZipArchive::DeclaredSize(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (!archive_ || zip_stat_index(archive_, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return std::nullopt;
    return stat.size;
}

std::unique_ptr<ByteStream> ZipArchive::OpenStream(std::uint64_t index, WorkbookFailure& failure) {
    failure = WorkbookFailure::None;
    if (!archive_) {
        failure = WorkbookFailure::Damaged;
        return nullptr;
    }
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (!file) {
        failure = FailureOfZipError(zip_error_code_zip(zip_get_error(archive_)));
        return nullptr;
    }
    return std::make_unique<ZipPartStream>(*this, file);
}

WorkbookFailure ZipArchive::ReadPart(std::uint64_t index, std::int64_t maxBytes, std::string& out) {
    out.clear();
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = OpenStream(index, failure);
    if (!stream) return failure;
    char chunk[64 * 1024];
    for (;;) {
        const std::int64_t got = stream->Read(chunk, sizeof chunk);
        if (got < 0) return streamFailure_;
        if (got == 0) return WorkbookFailure::None;
        if (static_cast<std::int64_t>(out.size()) + got > maxBytes) return WorkbookFailure::TooLarge;
        out.append(chunk, static_cast<std::size_t>(got));
    }
}
