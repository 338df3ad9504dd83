// Delimited text (.csv / .txt) as one sheet: every field exactly as written, no number or date
// guessed. The bytes are decoded and split a chunk at a time, so the file is never held twice.

#include "workbook/SheetBuilder.h"
#include "workbook/WorkbookFormats.h"


#include <iconv.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace {
enum class Encoding { Utf8, Utf16LE, Utf16BE, Gb18030 };

// Strict UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
bool IsValidUtf8(const unsigned char* p, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, p + i, 8);
            if (word & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= size) break;
        const unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length;
        unsigned low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) length = 2;
        else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + static_cast<std::size_t>(length) > size) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (int k = 2; k < length; ++k)
            if ((p[i + k] & 0xC0) != 0x80) return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

// The encoding and how many bytes of byte-order mark precede the text.
Encoding DetectEncoding(const QByteArray& bytes, std::size_t& bomLength) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto size = static_cast<std::size_t>(bytes.size());
    bomLength = 0;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        bomLength = 3;
        return Encoding::Utf8;
    }
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        bomLength = 2;
        return Encoding::Utf16LE;
    }
    if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        bomLength = 2;
        return Encoding::Utf16BE;
    }
    // Without a mark: UTF-8 when every byte of it is; otherwise the Chinese Windows code page
    // (GB18030 reads GBK and GB2312 alike).
    return IsValidUtf8(p, size) ? Encoding::Utf8 : Encoding::Gb18030;
}

// Decodes a chunk at a time. The caller cuts UTF-8 and UTF-16 chunks between characters (see
// ChunkEnd); a GB18030 sequence cut by a chunk's end is finished with the next chunk. Undecodable
// bytes become U+FFFD.
class ChunkDecoder {
public:
    explicit ChunkDecoder(Encoding encoding) : encoding_(encoding) {
        if (encoding != Encoding::Gb18030) return;
        iconv_ = iconv_open("UTF-16LE", "GB18030");
        if (iconv_ == reinterpret_cast<iconv_t>(-1)) iconv_ = iconv_open("UTF-16LE", "GBK");
    }
    ~ChunkDecoder() {
        if (iconv_ != reinterpret_cast<iconv_t>(-1)) iconv_close(iconv_);
    }
    ChunkDecoder(const ChunkDecoder&) = delete;
    ChunkDecoder& operator=(const ChunkDecoder&) = delete;

    void Decode(const char* data, std::size_t size, bool last, QString& out) {
        out.clear();
        const auto length = static_cast<qsizetype>(size);
        switch (encoding_) {
            case Encoding::Utf8: out = QString::fromUtf8(data, length); return;
            case Encoding::Utf16LE:
            case Encoding::Utf16BE:
                out.resize(length / 2);
                for (qsizetype k = 0; k < length / 2; ++k) {
                    const auto a = static_cast<unsigned char>(data[2 * k]), b = static_cast<unsigned char>(data[2 * k + 1]);
                    out[k] = QChar(encoding_ == Encoding::Utf16LE ? char16_t(a | b << 8) : char16_t(b | a << 8));
                }
                if (length % 2) out.append(QChar(QChar::ReplacementCharacter));  // a file of an odd length
                return;
            case Encoding::Gb18030: break;
        }
        if (iconv_ == reinterpret_cast<iconv_t>(-1)) {
            out = QString::fromLatin1(data, static_cast<qsizetype>(size));
            return;
        }
        carry_.append(data, size);
        out.resize(static_cast<qsizetype>(carry_.size()) + 4);
        char* in = carry_.data();
        std::size_t inLeft = carry_.size();
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = static_cast<std::size_t>(out.size()) * 2;
        while (inLeft > 0) {
            if (iconv(iconv_, &in, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1)) break;
            if (errno == EINVAL && !last) break;  // cut off by the chunk's end: kept for the next
            if (errno == E2BIG) break;            // cannot happen: a byte never gives more than one unit
            // An invalid sequence (or one cut off by the file's end): one U+FFFD for one byte.
            *reinterpret_cast<char16_t*>(outPtr) = u'\uFFFD';
            outPtr += 2;
            outLeft -= 2;
            ++in;
            --inLeft;
            iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
        }
        out.truncate(static_cast<qsizetype>((outPtr - reinterpret_cast<char*>(out.data())) / 2));
        carry_.erase(0, carry_.size() - inLeft);
    }

private:
    Encoding encoding_;
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);
    std::string carry_;
};

// Where a chunk of at most `want` bytes from `at` ends, so that no UTF-8 or UTF-16 character is
// cut in two (the last chunk ends with the file).
std::size_t ChunkEnd(Encoding encoding, const char* data, std::size_t at, std::size_t want, std::size_t size) {
    std::size_t end = std::min(size, at + want);
    if (end == size) return end;
    if (encoding == Encoding::Utf8) {
        for (int back = 0; back < 3 && end > at + 1 && (static_cast<unsigned char>(data[end]) & 0xC0) == 0x80; ++back)
            --end;
    } else if (encoding != Encoding::Gb18030) {
        end -= (end - at) % 2;
        // A high surrogate stays with its low one.
        const std::size_t high = encoding == Encoding::Utf16LE ? end - 1 : end - 2;
        if (end - at >= 4 && (static_cast<unsigned char>(data[high]) & 0xFC) == 0xD8) end -= 2;
    }
    return end;
}

constexpr std::array<char16_t, 3> Separators = {u',', u'\t', u';'};

// The separator of the first lines: the candidate that appears the same number of times on every
// line (outside quotes), the most often; else the one seen most; a comma when none is seen.
char16_t DetectSeparator(QStringView head, bool headIsWhole) {
    constexpr int MaxLines = 20;
    std::array<std::array<int, MaxLines>, Separators.size()> counts{};
    int lines = 0;
    bool quoted = false;
    qsizetype i = 0;
    for (; i < head.size() && lines < MaxLines; ++i) {
        const char16_t c = head[i].unicode();
        if (c == u'"') {
            quoted = !quoted;
        } else if (!quoted && (c == u'\n' || c == u'\r')) {
            if (c == u'\r' && i + 1 < head.size() && head[i + 1] == u'\n') ++i;
            ++lines;
        } else if (!quoted) {
            for (std::size_t k = 0; k < Separators.size(); ++k)
                if (c == Separators[k]) ++counts[k][lines];
        }
    }
    // A last line without its line end counts when it is the whole file's last.
    if (lines < MaxLines && i == head.size() && headIsWhole && !quoted && i > 0 &&
        head[i - 1] != u'\n' && head[i - 1] != u'\r')
        ++lines;
    const int measured = std::max(lines, 1);
    int best = -1, bestCount = 0;
    for (std::size_t k = 0; k < Separators.size(); ++k) {
        bool same = counts[k][0] > 0;
        for (int line = 1; line < measured && same; ++line) same = counts[k][line] == counts[k][0];
        if (same && counts[k][0] > bestCount) {
            best = static_cast<int>(k);
            bestCount = counts[k][0];
        }
    }
    if (best >= 0) return Separators[static_cast<std::size_t>(best)];
    int total[Separators.size()] = {};
    for (std::size_t k = 0; k < Separators.size(); ++k)
        for (int line = 0; line < measured; ++line) total[k] += counts[k][line];
    for (std::size_t k = 0; k < Separators.size(); ++k)
        if (total[k] > bestCount) {
            best = static_cast<int>(k);
            bestCount = total[k];
        }
    return best >= 0 ? Separators[static_cast<std::size_t>(best)] : u',';
}

// RFC 4180 fields, read leniently as spreadsheet programs do: a quote inside an unquoted field is
// a character of it, text after a closing quote is appended, a quote left open runs to the end.
// A line ends at CR LF, LF or a lone CR; inside quotes each of these is one LF, the line break of a
// cell in the other formats.
class FieldSplitter {
public:
    FieldSplitter(SheetBuilder& builder, char16_t separator, const WorkbookLimits& limits)
        : builder_(builder), separator_(separator), maxField_(limits.textUnits) {}

    bool Feed(QStringView text) {
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            const char16_t c = p[i];
            if (afterCr_) {
                afterCr_ = false;
                if (c == u'\n') {
                    ++i;
                    continue;
                }
            }
            switch (state_) {
                case State::Unquoted: {
                    if (c == u'"' && fieldStart_) {
                        state_ = State::Quoted;
                        fieldStart_ = false;
                        ++i;
                        break;
                    }
                    // The run up to the next separator or line end, appended at once; a quote
                    // inside it is a character of the field.
                    qsizetype j = i;
                    while (j < n && p[j] != separator_ && p[j] != u'\n' && p[j] != u'\r') ++j;
                    if (j > i && j < n && fieldStart_) {
                        // A whole field in the chunk, as most are: stored from the chunk, not copied first.
                        if (!AddField(QStringView(p + i, j - i))) return false;
                        fieldStart_ = false;
                        i = j;
                        continue;
                    }
                    if (j > i) {
                        if (!Append(QStringView(p + i, j - i))) return false;
                        fieldStart_ = false;
                        i = j;
                        continue;
                    }
                    if (c == separator_) {
                        if (!EndField()) return false;
                    } else {
                        if (!EndLine(c)) return false;
                    }
                    ++i;
                    break;
                }
                case State::Quoted: {
                    qsizetype j = i;
                    while (j < n && p[j] != u'"' && p[j] != u'\r') ++j;
                    if (j > i) {
                        if (!Append(QStringView(p + i, j - i))) return false;
                        i = j;
                        continue;
                    }
                    if (c == u'"') {
                        state_ = State::QuoteInQuoted;
                    } else {  // CR: with or without its LF, one LF
                        if (!Append(u"\n")) return false;
                        afterCr_ = true;
                    }
                    ++i;
                    break;
                }
                case State::QuoteInQuoted:
                    if (c == u'"') {  // a doubled quote
                        if (!Append(u"\"")) return false;
                        state_ = State::Quoted;
                        ++i;
                    } else {
                        state_ = State::Unquoted;  // closed; what follows is read as unquoted
                    }
                    break;
            }
        }
        return true;
    }

    // The last field, when the file does not end with a line end.
    bool Finish() { return EndField(); }

    WorkbookFailure failure() const { return failure_ != WorkbookFailure::None ? failure_ : builder_.failure(); }

private:
    enum class State { Unquoted, Quoted, QuoteInQuoted };

    bool Append(QStringView units) {
        if (field_.size() + units.size() > maxField_) return Fail(WorkbookFailure::TooLarge);
        field_.append(units);
        return true;
    }

    // Stores a field's text at the current cell.
    bool AddField(QStringView text) {
        if (text.size() > maxField_) return Fail(WorkbookFailure::TooLarge);
        // Past the largest sheet: refused, as a workbook past the limits is, not cut short.
        if (row_ > CellAddress::MaxRow || column_ > CellAddress::MaxColumn) return Fail(WorkbookFailure::TooLarge);
        std::uint32_t index = 0;
        return builder_.AddText(text, index) && builder_.AddCell(row_, column_, index);
    }

    bool EndField() {
        if (!field_.isEmpty()) {
            if (!AddField(field_)) return false;
            field_.clear();
        }
        ++column_;
        state_ = State::Unquoted;
        fieldStart_ = true;
        return true;
    }

    bool EndLine(char16_t c) {
        if (!EndField()) return false;
        if (row_ <= CellAddress::MaxRow) ++row_;
        column_ = 1;
        afterCr_ = c == u'\r';
        return true;
    }

    bool Fail(WorkbookFailure failure) {
        if (failure_ == WorkbookFailure::None) failure_ = failure;
        return false;
    }

    SheetBuilder& builder_;
    char16_t separator_;
    std::int64_t maxField_;
    QString field_;
    State state_ = State::Unquoted;
    bool fieldStart_ = true;
    bool afterCr_ = false;
    int row_ = 1, column_ = 1;
    WorkbookFailure failure_ = WorkbookFailure::None;
};
}  // namespace

WorkbookLoad ReadDelimitedText(const QByteArray& bytes, const WorkbookLimits& limits, const QString& name) {
    if (bytes.size() > limits.fileBytes) return FailedLoad(WorkbookFailure::TooLarge, SheetFormat::DelimitedText);
    std::size_t bom = 0;
    const Encoding encoding = DetectEncoding(bytes, bom);
    const char* data = bytes.constData() + bom;
    const std::size_t size = static_cast<std::size_t>(bytes.size()) - bom;

    constexpr std::size_t ChunkBytes = 256 * 1024;
    QString chunk;
    char16_t separator;
    {
        ChunkDecoder headDecoder(encoding);
        const std::size_t end = ChunkEnd(encoding, data, 0, ChunkBytes, size);
        headDecoder.Decode(data, end, end == size, chunk);
        separator = DetectSeparator(chunk, end == size);
    }

    SheetBuilder builder(limits);
    // The bytes are all in memory: a field takes at most one unit a byte (two bytes a unit in
    // UTF-16), and its NUL; fields of a roster are a few characters, so half again is room for
    // the NULs of most files. The cells are left to grow: counting the fields first costs more.
    const std::size_t units = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? size / 2 : size;
    builder.Reserve(static_cast<qsizetype>(units + units / 2), 0);
    FieldSplitter splitter(builder, separator, limits);
    ChunkDecoder decoder(encoding);
    for (std::size_t at = 0; at < size;) {
        const std::size_t end = ChunkEnd(encoding, data, at, ChunkBytes, size);
        decoder.Decode(data + at, end - at, end == size, chunk);
        if (!splitter.Feed(chunk)) return FailedLoad(splitter.failure(), SheetFormat::DelimitedText);
        at = end;
    }
    if (!splitter.Finish()) return FailedLoad(splitter.failure(), SheetFormat::DelimitedText);
    WorkbookLoad load;
    builder.SetName(name);
    std::shared_ptr<LoadedSheet> sheet = builder.Finish();
    load.sheet = std::move(sheet);
    load.format = SheetFormat::DelimitedText;
    return load;
}
