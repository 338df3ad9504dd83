/*
 * Opens a zip archive from memory or from a file through libzip and hands out each part as a
 * ByteStream. A plainly deflated, unencrypted part is inflated with ISA-L by DeflatedPartStream;
 * any other part is read through libzip by ZipPartStream. Every stream of one archive adds to the
 * archive's inflated_ count, which is held to inflatedLimit_, so the limit covers all the parts
 * read, not each part alone. A stream that fails records why in the archive's streamFailure_,
 * which ReadPart returns. A stream uses the archive's libzip handle, so it has to be destroyed
 * before the archive.
 */
#include "workbook/ZipArchive.h"

#include <zip.h>

#include <isa-l/igzip_lib.h>

#include "workbook/UninitialisedAllocator.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace {
// A missing or wrong password or an unsupported encryption counts as Encrypted, and a memory
// failure as OutOfMemory. Every other libzip error counts as Damaged.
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
        // The shared limit is used up. One byte more is read to tell a part that has ended (0)
        // from one that would pass the limit (TooLarge).
        if (room <= 0) {
            // Past the limit only if there is anything more to inflate.
            char probe;
            const zip_int64_t more = zip_fread(file_, &probe, 1);
            if (more == 0) return 0;
            archive_.streamFailure_ = more < 0 ? FailureOfZipError(zip_error_code_zip(zip_file_get_error(file_)))
                                               : WorkbookFailure::TooLarge;
            return -1;
        }
        // Never asks for more than the limit leaves, so the shared count never passes it.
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

// A deflated part inflated here rather than by libzip, which reads it with zlib: ISA-L's inflate
// and its CRC-32 take a third of zlib's time, and the sheet's XML is most of what a large
// workbook costs to read. libzip still finds the part and gives its bytes as stored; the part is
// checked as libzip checks it, its inflated size and CRC-32 against the central directory's.
class DeflatedPartStream : public ByteStream {
public:
    // input_ holds up to 64 KiB of the part's bytes as stored in the archive.
    DeflatedPartStream(ZipArchive& archive, zip_file_t* file, std::uint64_t size, std::uint32_t crc)
        : archive_(archive), file_(file), declaredSize_(size), declaredCrc_(crc), input_(InputChunk) {
        isal_inflate_init(&state_);
        state_.crc_flag = ISAL_GZIP_NO_HDR;  // a zip part's CRC-32 is gzip's
    }
    ~DeflatedPartStream() override { zip_fclose(file_); }

    std::int64_t Read(char* buffer, std::size_t size) override {
        if (failed_) return -1;
        // Once the deflated stream has finished, every later call returns 0.
        if (finished_ || size == 0) return 0;
        const std::int64_t room = archive_.inflatedLimit_ - archive_.inflated_;
        // Past the limit, one byte more is inflated to learn whether the part goes on.
        char probe;
        const bool pastLimit = room <= 0;
        char* out = pastLimit ? &probe : buffer;
        const std::size_t wanted =
            pastLimit ? 1 : std::min({size, static_cast<std::size_t>(room), std::size_t{UINT32_MAX}});
        state_.next_out = reinterpret_cast<std::uint8_t*>(out);
        state_.avail_out = static_cast<std::uint32_t>(wanted);
        while (state_.avail_out > 0) {
            // When the stored bytes end, avail_in is left at zero. Inflate still runs, so it can
            // finish a stream whose last block is already in.
            if (state_.avail_in == 0 && !inputEnded_) {
                const zip_int64_t got = zip_fread(file_, input_.data(), input_.size());
                if (got < 0) return Fail(FailureOfZipError(zip_error_code_zip(zip_file_get_error(file_))));
                if (got == 0) inputEnded_ = true;
                state_.next_in = input_.data();
                state_.avail_in = static_cast<std::uint32_t>(got);
            }
            const std::uint32_t inBefore = state_.avail_in, outBefore = state_.avail_out;
            if (isal_inflate(&state_) != ISAL_DECOMP_OK) return Fail(WorkbookFailure::Damaged);
            // The final block is done, so the loop stops even if output room is left.
            if (state_.block_state == ISAL_BLOCK_FINISH) {
                finished_ = true;
                break;
            }
            // Nothing read and nothing made: the stored bytes ended inside the deflated stream.
            if (state_.avail_in == inBefore && state_.avail_out == outBefore) return Fail(WorkbookFailure::Damaged);
        }
        const std::size_t got = wanted - state_.avail_out;
        // Past the limit, any inflated byte at all means the part is too large.
        if (pastLimit && got > 0) return Fail(WorkbookFailure::TooLarge);
        inflated_ += got;
        archive_.inflated_ += static_cast<std::int64_t>(got);
        // Size and CRC-32 are known only when the stream finishes. Bytes returned before that
        // point are unchecked, and a mismatch fails this last call.
        if (finished_ && (inflated_ != declaredSize_ || state_.crc != declaredCrc_)) return Fail(WorkbookFailure::Damaged);
        return static_cast<std::int64_t>(got);
    }

private:
    static constexpr std::size_t InputChunk = 64 * 1024;

    // failed_ makes every later Read return -1 without inflating.
    std::int64_t Fail(WorkbookFailure failure) {
        failed_ = true;
        archive_.streamFailure_ = failure;
        return -1;
    }

    ZipArchive& archive_;
    zip_file_t* file_;
    const std::uint64_t declaredSize_;
    const std::uint32_t declaredCrc_;
    std::vector<std::uint8_t, UninitialisedAllocator<std::uint8_t>> input_;
    inflate_state state_;
    std::uint64_t inflated_ = 0;
    bool inputEnded_ = false, finished_ = false, failed_ = false;
};

ZipArchive::ZipArchive(const QByteArray& bytes, std::int64_t inflatedLimit)
    : bytes_(bytes), inflatedLimit_(inflatedLimit) {
    zip_error_t error;
    zip_error_init(&error);
    // libzip reads straight from bytes_, so bytes_ has to last as long as the archive.
    Open(zip_source_buffer_create(bytes_.constData(), static_cast<zip_uint64_t>(bytes_.size()), 0, &error), &error);
    zip_error_fini(&error);
}

ZipArchive::ZipArchive(const QString& path, std::int64_t inflatedLimit) : inflatedLimit_(inflatedLimit) {
    zip_error_t error;
    zip_error_init(&error);
    // The path is converted to the file system's encoding before libzip opens it.
    const QByteArray name = QFile::encodeName(path);
    Open(zip_source_file_create(name.constData(), 0, 0, &error), &error);
    zip_error_fini(&error);
}

void ZipArchive::Open(zip_source_t* source, zip_error_t* error) {
    // A null source means libzip could not create it. Only a memory failure is told apart from the
    // rest.
    if (!source) {
        openFailure_ = zip_error_code_zip(error) == ZIP_ER_MEMORY ? WorkbookFailure::OutOfMemory
                                                                   : WorkbookFailure::Unreadable;
        return;
    }
    archive_ = zip_open_from_source(source, ZIP_RDONLY, error);
    if (!archive_) {
        // When opening fails, the source still belongs to the caller, so it is freed here. On
        // success it belongs to the archive.
        zip_source_free(source);
        // The bytes started like a zip archive, so one that cannot be opened is a damaged one.
        const int code = zip_error_code_zip(error);
        openFailure_ = code == ZIP_ER_OPEN || code == ZIP_ER_READ ? WorkbookFailure::Unreadable
                                                                  : FailureOfZipError(code);
    }
}

ZipArchive::~ZipArchive() {
    // Closes the archive without writing anything back.
    if (archive_) zip_discard(archive_);
}

std::optional<std::uint64_t> ZipArchive::Locate(const std::string& name) const {
    if (!archive_ || name.empty()) return std::nullopt;
    // Tries the exact name first and falls back to ignoring case.
    zip_int64_t index = zip_name_locate(archive_, name.c_str(), 0);
    if (index < 0) index = zip_name_locate(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (index < 0) return std::nullopt;
    return static_cast<std::uint64_t>(index);
}

std::optional<std::uint64_t> ZipArchive::DeclaredSize(std::uint64_t index) const {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // nullopt when there is no archive, the index is unknown, or the directory gives no size.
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
    // A plainly deflated part is inflated here; any other (stored, another method, encrypted)
    // is left to libzip.
    zip_stat_t stat;
    zip_stat_init(&stat);
    constexpr zip_uint64_t Needed = ZIP_STAT_SIZE | ZIP_STAT_CRC | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD;
    // Inflating here needs the size and CRC-32 to check against, and the method must be deflate
    // with no encryption.
    const bool deflated = zip_stat_index(archive_, index, 0, &stat) == 0 && (stat.valid & Needed) == Needed &&
                          stat.comp_method == ZIP_CM_DEFLATE && stat.encryption_method == ZIP_EM_NONE;
    // ZIP_FL_COMPRESSED makes libzip return the stored bytes, so DeflatedPartStream inflates them
    // itself.
    zip_file_t* file = zip_fopen_index(archive_, index, deflated ? ZIP_FL_COMPRESSED : 0);
    if (!file) {
        failure = FailureOfZipError(zip_error_code_zip(zip_get_error(archive_)));
        return nullptr;
    }
    if (deflated) return std::make_unique<DeflatedPartStream>(*this, file, stat.size, stat.crc);
    return std::make_unique<ZipPartStream>(*this, file);
}

// Reads the whole part into out. It fails with TooLarge before out would pass maxBytes, and the
// archive's inflated limit also applies.
WorkbookFailure ZipArchive::ReadPart(std::uint64_t index, std::int64_t maxBytes, std::string& out) {
    out.clear();
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = OpenStream(index, failure);
    if (!stream) return failure;
    char chunk[64 * 1024];
    for (;;) {
        const std::int64_t got = stream->Read(chunk, sizeof chunk);
        // The stream has put its reason in streamFailure_ before returning -1.
        if (got < 0) return streamFailure_;
        if (got == 0) return WorkbookFailure::None;
        // Checked before appending, so out never grows past maxBytes.
        if (static_cast<std::int64_t>(out.size()) + got > maxBytes) return WorkbookFailure::TooLarge;
        out.append(chunk, static_cast<std::size_t>(got));
    }
}
