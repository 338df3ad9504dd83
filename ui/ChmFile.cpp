#include "ui/ChmFile.h"

#include <chm_lib.h>

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <utility>

#include "ui/ChmContents.h"

namespace {

// Help pages, style sheets and pictures are small; a larger declared size is a damaged file.
constexpr LONGUINT64 MaxObjectSize = 64ull * 1024 * 1024;

// Record codes of the #SYSTEM object.
constexpr quint16 ContentsFileCode = 0;
constexpr quint16 DefaultTopicCode = 2;
constexpr quint16 TitleCode = 3;

// Every compiled help file starts with this signature; checking it first keeps chmlib away from
// files that are plainly something else.
constexpr char Signature[] = "ITSF";

quint64 ReadQuad(const QByteArray& bytes, qsizetype at) {
    quint64 value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Where the header puts the directory and the uncompressed content section. A file shorter than
// what they span has lost its end: chmlib would still hand out pages decompressed from missing
// blocks, so such a file is refused as a whole.
struct ArchiveLayout {
    quint64 DirectoryEnd = 0;
    quint64 ContentStart = 0;
};

std::optional<ArchiveLayout> ReadLayout(const QByteArray& header) {
    constexpr qsizetype DirectoryOffsetAt = 0x48;
    constexpr qsizetype DirectoryLengthAt = 0x50;
    constexpr qsizetype ContentOffsetAt = 0x58;
    if (header.size() < DirectoryLengthAt + 8) return std::nullopt;
    ArchiveLayout layout;
    const quint64 directoryOffset = ReadQuad(header, DirectoryOffsetAt);
    const quint64 directoryLength = ReadQuad(header, DirectoryLengthAt);
    if (directoryOffset > UINT64_MAX / 2 || directoryLength > UINT64_MAX / 2) return std::nullopt;
    layout.DirectoryEnd = directoryOffset + directoryLength;
    // Version 3 headers name the content section's offset; older ones put it after the directory.
    const quint32 headerLength = static_cast<quint32>(ReadQuad(header, 8) & 0xFFFFFFFFu);
    layout.ContentStart = headerLength >= ContentOffsetAt + 8 && header.size() >= ContentOffsetAt + 8
                              ? ReadQuad(header, ContentOffsetAt)
                              : layout.DirectoryEnd;
    if (layout.ContentStart > UINT64_MAX / 2) return std::nullopt;
    return layout;
}

// The end of the furthest object stored uncompressed; the compressed objects all live inside one
// of them.
quint64 UncompressedEnd(chmFile* handle) {
    quint64 end = 0;
    auto furthest = [](chmFile*, chmUnitInfo* info, void* context) -> int {
        auto* result = static_cast<quint64*>(context);
        if (info->space == CHM_UNCOMPRESSED && info->start <= UINT64_MAX / 4 && info->length <= UINT64_MAX / 4)
            *result = std::max<quint64>(*result, info->start + info->length);
        return CHM_ENUMERATOR_CONTINUE;
    };
    chm_enumerate(handle, CHM_ENUMERATE_ALL, furthest, &end);
    return end;
}

quint16 ReadWord(const QByteArray& bytes, qsizetype at) {
    return static_cast<quint16>(static_cast<unsigned char>(bytes[at]) |
                                (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A record's text ends at its first NUL byte.
QString RecordText(const QByteArray& data) {
    const qsizetype end = data.indexOf('\0');
    return DecodeHelpText(end < 0 ? data : data.left(end)).trimmed();
}

}  // namespace

QString DecodeHelpText(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    QStringDecoder gb18030("GB18030");
    if (gb18030.isValid()) return gb18030.decode(bytes);
    return QString::fromLatin1(bytes);
}

ChmFile::~ChmFile() {
    Close();
}

ChmFile::ChmFile(ChmFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)),
      title_(std::move(other.title_)),
      defaultTopic_(std::move(other.defaultTopic_)),
      contentsFile_(std::move(other.contentsFile_)) {}

ChmFile& ChmFile::operator=(ChmFile&& other) noexcept {
    if (this != &other) {
        Close();
        handle_ = std::exchange(other.handle_, nullptr);
        title_ = std::move(other.title_);
        defaultTopic_ = std::move(other.defaultTopic_);
        contentsFile_ = std::move(other.contentsFile_);
    }
    return *this;
}

ChmOpenError ChmFile::Open(const QString& path) {
    Close();
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return ChmOpenError::FileMissing;
    const QByteArray header = file.read(0x60);
    const quint64 fileSize = static_cast<quint64>(file.size());
    file.close();
    if (!header.startsWith(QByteArray(Signature))) return ChmOpenError::NotHelpFile;
    const std::optional<ArchiveLayout> layout = ReadLayout(header);
    if (!layout || layout->DirectoryEnd > fileSize) return ChmOpenError::NotHelpFile;

    handle_ = chm_open(QFile::encodeName(path).constData());
    if (handle_ == nullptr) return ChmOpenError::NotHelpFile;
    if (layout->ContentStart + UncompressedEnd(handle_) > fileSize) {
        Close();
        return ChmOpenError::NotHelpFile;
    }
    ReadSystemRecord();
    return ChmOpenError::None;
}

void ChmFile::Close() {
    if (handle_ != nullptr) chm_close(handle_);
    handle_ = nullptr;
    title_.clear();
    defaultTopic_.clear();
    contentsFile_.clear();
}

QString ChmFile::NormalisePath(const QString& objectPath) {
    QString path = objectPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (path.startsWith(QLatin1String("./"))) path.remove(0, 2);
    if (!path.startsWith(QLatin1Char('/'))) path.prepend(QLatin1Char('/'));
    return path;
}

bool ChmFile::Contains(const QString& objectPath) const {
    if (handle_ == nullptr) return false;
    chmUnitInfo info{};
    const QByteArray path = NormalisePath(objectPath).toUtf8();
    if (path.size() > CHM_MAX_PATHLEN) return false;
    return chm_resolve_object(handle_, path.constData(), &info) == CHM_RESOLVE_SUCCESS;
}

std::optional<QByteArray> ChmFile::Read(const QString& objectPath) const {
    if (handle_ == nullptr) return std::nullopt;
    chmUnitInfo info{};
    const QByteArray path = NormalisePath(objectPath).toUtf8();
    if (path.size() > CHM_MAX_PATHLEN) return std::nullopt;
    if (chm_resolve_object(handle_, path.constData(), &info) != CHM_RESOLVE_SUCCESS) return std::nullopt;
    if (info.length > MaxObjectSize) return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(info.length), Qt::Uninitialized);
    if (info.length == 0) return bytes;
    const LONGINT64 got = chm_retrieve_object(handle_, &info, reinterpret_cast<unsigned char*>(bytes.data()), 0,
                                              static_cast<LONGINT64>(info.length));
    if (got != static_cast<LONGINT64>(info.length)) return std::nullopt;
    return bytes;
}

void ChmFile::ReadSystemRecord() {
    QString compiledTopic;
    const std::optional<QByteArray> system = Read(QStringLiteral("/#SYSTEM"));
    if (system) {
        // A version word, then records of a code word, a length word and that many bytes.
        qsizetype at = 4;
        while (at + 4 <= system->size()) {
            const quint16 code = ReadWord(*system, at);
            const quint16 length = ReadWord(*system, at + 2);
            at += 4;
            if (at + length > system->size()) break;
            const QByteArray data = system->mid(at, length);
            at += length;
            if (code == TitleCode) title_ = RecordText(data);
            if (code == DefaultTopicCode) compiledTopic = RecordText(data);
            if (code == ContentsFileCode) contentsFile_ = RecordText(data);
        }
    }
    if (!contentsFile_.isEmpty()) contentsFile_ = NormalisePath(contentsFile_);
    // Without the record, the sitemap is the .hhc file that the compiler stored at the root.
    if (contentsFile_.isEmpty()) {
        auto findSitemap = [](chmFile*, chmUnitInfo* info, void* context) -> int {
            const QString path = QString::fromUtf8(info->path);
            if (!path.endsWith(QLatin1String(".hhc"), Qt::CaseInsensitive)) return CHM_ENUMERATOR_CONTINUE;
            *static_cast<QString*>(context) = path;
            return CHM_ENUMERATOR_SUCCESS;
        };
        chm_enumerate_dir(handle_, "/", CHM_ENUMERATE_NORMAL | CHM_ENUMERATE_FILES, findSitemap, &contentsFile_);
    }
    defaultTopic_ = FindDefaultTopic(compiledTopic);
}

QString ChmFile::FindDefaultTopic(const QString& compiledTopic) const {
    // The topic may carry an anchor ("page.html#part"); the page decides whether it exists.
    auto pageOf = [](const QString& topic) { return topic.section(QLatin1Char('#'), 0, 0); };
    if (!compiledTopic.isEmpty() && Contains(pageOf(compiledTopic))) return NormalisePath(compiledTopic);

    if (!contentsFile_.isEmpty()) {
        if (const auto sitemap = Read(contentsFile_)) {
            const QString first = FirstContentsPage(ParseChmContents(*sitemap));
            if (!first.isEmpty() && Contains(pageOf(first))) return NormalisePath(first);
        }
    }
    return QStringLiteral("/index.html");
}
