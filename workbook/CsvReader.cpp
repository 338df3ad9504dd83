// Delimited text (.csv / .txt) as one sheet: every field exactly as written, no number or date
// guessed. The file is read, decoded and split a chunk at a time: only its cells are held.

#include <iconv.h>

#include <QBuffer>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "workbook/SheetBuilder.h"
#include "workbook/WorkbookFormats.h"

namespace {
enum class Encoding { Utf8, Utf16LE, Utf16BE, Gb18030 };

constexpr qint64 ChunkBytes = 256 * 1024;

// The encoding told by a byte-order mark, and the mark's length; UTF-8 with no mark when there is
// none (see ReadAs for how a file without one is told).
Encoding EncodingOfMark(const unsigned char* p, qint64 size, qint64& markLength) {
    markLength = 0;
    if (size >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
        markLength = 3;
        return Encoding::Utf8;
    }
    if (size >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
        markLength = 2;
        return Encoding::Utf16LE;
    }
    if (size >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
        markLength = 2;
        return Encoding::Utf16BE;
    }
    return Encoding::Utf8;
}

// UTF-16 without a mark, told by the zero bytes of the first bytes: every ASCII character of
// UTF-16 has one, on the same side of its pair (the second byte in little-endian order), and text
// in UTF-8 or GB18030 has none. A roster's separators and line ends are ASCII, so even one of
// mostly Chinese text has zeros on one side in more than a pair in sixteen. The other side has
// the zeros of U+xx00 characters, fewer, though not few: 一 (U+4E00) is one.
std::optional<Encoding> Utf16WithoutMark(const unsigned char* p, qint64 size) {
    const qint64 pairs = size / 2;
    qint64 zeros[2] = {0, 0};
    for (qint64 k = 0; k < pairs * 2; ++k)
        if (p[k] == 0) ++zeros[k % 2];
    for (const int side : {0, 1}) {
        const qint64 here = zeros[side], there = zeros[1 - side];
        if (here * 16 >= pairs && here > there) return side == 1 ? Encoding::Utf16LE : Encoding::Utf16BE;
    }
    return std::nullopt;
}

// Decodes the file a chunk at a time into one buffer, reused. Each call decodes as much of the
// bytes as it can and says how many it took: a character cut by the chunk's end is left for the
// caller to put before the next chunk. Undecodable bytes become U+FFFD, one a byte; in UTF-8 they
// also mark the file as not being UTF-8.
class ChunkDecoder {
public:
    // For chunks of up to `chunkBytes`, after the bytes of a character cut by the chunk before: a
    // byte gives at most one unit (a four-byte sequence two).
    static qint64 InputRoom(qint64 chunkBytes) { return chunkBytes + 4; }

    ChunkDecoder(Encoding encoding, qint64 chunkBytes)
        : encoding_(encoding), buffer_(static_cast<std::size_t>(InputRoom(chunkBytes))) {
        if (encoding != Encoding::Gb18030) return;
        iconv_ = iconv_open("UTF-16LE", "GB18030");
        if (iconv_ == reinterpret_cast<iconv_t>(-1)) iconv_ = iconv_open("UTF-16LE", "GBK");
    }
    ~ChunkDecoder() {
        if (iconv_ != reinterpret_cast<iconv_t>(-1)) iconv_close(iconv_);
    }
    ChunkDecoder(const ChunkDecoder&) = delete;
    ChunkDecoder& operator=(const ChunkDecoder&) = delete;

    // True once a byte was not strict UTF-8 (overlong forms, surrogates and cut sequences are not).
    bool invalid() const { return invalid_; }

    // The text of `size` bytes, valid until the next call; `taken` says how many were decoded. At
    // the file's end (`last`) all are, a cut character becoming U+FFFD.
    QStringView Decode(const char* data, qint64 size, bool last, qint64& taken) {
        const auto* p = reinterpret_cast<const unsigned char*>(data);
        char16_t* const begin = buffer_.data();
        char16_t* out = begin;
        switch (encoding_) {
            case Encoding::Utf8:
                taken = DecodeUtf8(p, size, last, out);
                break;
            case Encoding::Utf16LE:
            case Encoding::Utf16BE: {
                const bool little = encoding_ == Encoding::Utf16LE;
                taken = size - size % 2;
                for (qint64 k = 0; k < taken; k += 2)
                    *out++ = little ? char16_t(p[k] | p[k + 1] << 8) : char16_t(p[k + 1] | p[k] << 8);
                if (last && taken < size) {  // a file of an odd length
                    *out++ = u'\uFFFD';
                    taken = size;
                }
                break;
            }
            case Encoding::Gb18030:
                if (iconv_ == reinterpret_cast<iconv_t>(-1)) {
                    for (qint64 k = 0; k < size; ++k) *out++ = p[k];
                    taken = size;
                } else {
                    taken = DecodeGb18030(data, size, last, out);
                }
                break;
        }
        return QStringView(begin, out - begin);
    }

private:
    qint64 DecodeUtf8(const unsigned char* p, qint64 size, bool last, char16_t*& out) {
        qint64 i = 0;
        while (i < size) {
            // Runs of ASCII, eight bytes at a time.
            while (i + 8 <= size) {
                std::uint64_t word;
                std::memcpy(&word, p + i, 8);
                if (word & 0x8080808080808080ull) break;
                for (int k = 0; k < 8; ++k) out[k] = p[i + k];
                out += 8;
                i += 8;
            }
            if (i >= size) break;
            const unsigned lead = p[i];
            if (lead < 0x80) {
                *out++ = char16_t(lead);
                ++i;
                continue;
            }
            int length = 0;
            unsigned low = 0x80, high = 0xBF, code = 0;
            if (lead >= 0xC2 && lead <= 0xDF) {
                length = 2;
                code = lead & 0x1F;
            } else if (lead >= 0xE0 && lead <= 0xEF) {
                length = 3;
                code = lead & 0x0F;
                if (lead == 0xE0) low = 0xA0;   // overlong
                if (lead == 0xED) high = 0x9F;  // a surrogate
            } else if (lead >= 0xF0 && lead <= 0xF4) {
                length = 4;
                code = lead & 0x07;
                if (lead == 0xF0) low = 0x90;   // overlong
                if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
            }
            bool valid = length > 0;
            int k = 1;
            for (; valid && k < length && i + k < size; ++k) {
                const unsigned next = p[i + k];
                valid = k == 1 ? next >= low && next <= high : (next & 0xC0) == 0x80;
                code = code << 6 | (next & 0x3F);
            }
            if (valid && k < length) {  // cut by the end of what is here
                if (!last) break;
                valid = false;
            }
            if (!valid) {
                invalid_ = true;
                *out++ = u'\uFFFD';
                ++i;
                continue;
            }
            if (code >= 0x10000) {
                *out++ = char16_t(0xD7C0 + (code >> 10));
                *out++ = char16_t(0xDC00 | (code & 0x3FF));
            } else {
                *out++ = char16_t(code);
            }
            i += length;
        }
        return i;
    }

    qint64 DecodeGb18030(const char* data, qint64 size, bool last, char16_t*& out) {
        char* in = const_cast<char*>(data);  // iconv's signature; it does not write there
        std::size_t inLeft = static_cast<std::size_t>(size);
        char* outBytes = reinterpret_cast<char*>(out);
        std::size_t outLeft = buffer_.size() * sizeof(char16_t);
        while (inLeft > 0) {
            if (iconv(iconv_, &in, &inLeft, &outBytes, &outLeft) != static_cast<std::size_t>(-1)) break;
            if (errno == EINVAL && !last) break;  // cut off by the chunk's end: left for the next
            if (errno == E2BIG) break;            // cannot happen: a byte never gives more than one unit
            // An invalid sequence (or one cut off by the file's end): one U+FFFD for one byte.
            *reinterpret_cast<char16_t*>(outBytes) = u'\uFFFD';
            outBytes += sizeof(char16_t);
            outLeft -= sizeof(char16_t);
            ++in;
            --inLeft;
            iconv(iconv_, nullptr, nullptr, nullptr, nullptr);
        }
        out = reinterpret_cast<char16_t*>(outBytes);
        return size - static_cast<qint64>(inLeft);
    }

    Encoding encoding_;
    std::vector<char16_t> buffer_;
    bool invalid_ = false;
    iconv_t iconv_ = reinterpret_cast<iconv_t>(-1);
};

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
    if (lines < MaxLines && i == head.size() && headIsWhole && !quoted && i > 0 && head[i - 1] != u'\n' &&
        head[i - 1] != u'\r')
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
        : builder_(builder), separator_(separator), maxField_(limits.cellUnits) {}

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
    bool Finish() { return EndField() && LineFits(); }

    WorkbookFailure failure() const { return builder_.failure(); }
    const QString& reason() const { return builder_.reason(); }

private:
    enum class State { Unquoted, Quoted, QuoteInQuoted };

    // A field is refused as soon as it is longer than a cell holds: the rest of it is never
    // gathered, however long it runs (a quote left open may run to the file's end).
    bool Append(QStringView units) {
        if (field_.size() + units.size() > maxField_)
            return builder_.TextFitsCell(row_, column_, QString(field_).append(units));
        field_.append(units);
        return true;
    }

    // Stores a field's text at the current cell. Past the largest sheet the file is refused, as a
    // workbook past the limits is, not cut short; a line too wide is refused at its end, so that
    // the reason can say how wide it is.
    bool AddField(QStringView text) {
        // One test each on the way of every field; the reasons are made off it.
        if (text.size() > maxField_) return builder_.TextFitsCell(row_, column_, text);
        if (row_ > CellAddress::MaxRow || column_ > CellAddress::MaxColumn) {
            if (row_ > CellAddress::MaxRow)
                return builder_.Refuse(WorkbookFailure::TooLarge, TooManyRowsReason(SheetFormat::DelimitedText));
            lineWidth_ = column_;
            return true;
        }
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
        if (!EndField() || !LineFits()) return false;
        if (row_ <= CellAddress::MaxRow) ++row_;
        column_ = 1;
        afterCr_ = c == u'\r';
        return true;
    }

    bool LineFits() {
        return lineWidth_ == 0 || builder_.Refuse(WorkbookFailure::TooLarge,
                                                  TooManyColumnsReason(SheetFormat::DelimitedText, row_, lineWidth_));
    }

    SheetBuilder& builder_;
    char16_t separator_;
    std::int64_t maxField_;  // UTF-16 units
    QString field_;
    State state_ = State::Unquoted;
    bool fieldStart_ = true;
    bool afterCr_ = false;
    int row_ = 1, column_ = 1;
    int lineWidth_ = 0;  // the column of the line's last field, once one is past the last column
};

// One reading of the file from its start in `encoding`. Empty when `untilNotUtf8` and the bytes
// turn out not to be UTF-8: the file is then read again as GB18030, so one file is one encoding.
std::optional<WorkbookLoad> ReadAs(QIODevice& device, Encoding encoding, qint64 markLength, bool untilNotUtf8,
                                   const WorkbookLimits& limits, const QString& name) {
    if (!device.seek(markLength)) return FailedLoad(WorkbookFailure::Unreadable, SheetFormat::DelimitedText);
    const qint64 size = std::max<qint64>(device.size() - markLength, 0);
    SheetBuilder builder(limits);
    // Room for every text at once, so that the block is never copied as it grows: a field's text
    // takes at most one unit a byte of it (two bytes a unit in UTF-16), and its NUL takes the
    // place of the separator or line end after it. Pages of it not written are never touched.
    const qint64 units = encoding == Encoding::Utf16LE || encoding == Encoding::Utf16BE ? size / 2 : size;
    builder.Reserve(static_cast<qsizetype>(units + 2), 0);

    // A small file takes a small chunk; a chunk is read whole unless the file grew since.
    const qint64 chunkBytes = std::min(ChunkBytes, size + 1);
    ChunkDecoder decoder(encoding, chunkBytes);
    QByteArray chunk(ChunkDecoder::InputRoom(chunkBytes), Qt::Uninitialized);
    qint64 kept = 0;  // the bytes of a character cut by the last chunk's end, at the front
    std::optional<FieldSplitter> splitter;
    qint64 read = markLength;
    for (bool end = false; !end;) {
        const qint64 got = device.read(chunk.data() + kept, chunkBytes);
        if (got < 0) return FailedLoad(WorkbookFailure::Unreadable, SheetFormat::DelimitedText);
        read += got;
        if (read > limits.fileBytes) return FailedLoad(WorkbookFailure::TooLarge, SheetFormat::DelimitedText);
        end = got == 0;
        qint64 taken = 0;
        const QStringView text = decoder.Decode(chunk.constData(), kept + got, end, taken);
        if (untilNotUtf8 && decoder.invalid()) return std::nullopt;
        kept += got - taken;
        std::memmove(chunk.data(), chunk.constData() + taken, static_cast<std::size_t>(kept));
        const bool first = !splitter;
        // The first chunk holds the first lines (or the whole file), which tell the separator.
        if (first) splitter.emplace(builder, DetectSeparator(text, device.atEnd()), limits);
        if (!splitter->Feed(text))
            return FailedLoad(splitter->failure(), SheetFormat::DelimitedText, splitter->reason());
        // Its fields also tell how many cells the rest will hold, near enough to take their room
        // at once instead of copying them as they grow.
        if (first && got > 0 && got < size)
            builder.Reserve(0, static_cast<std::size_t>(static_cast<double>(builder.cellCount()) * size / got * 1.1));
    }
    if (!splitter->Finish()) return FailedLoad(splitter->failure(), SheetFormat::DelimitedText, splitter->reason());
    WorkbookLoad load;
    builder.SetName(name);
    load.sheet = builder.Finish();
    load.format = SheetFormat::DelimitedText;
    return load;
}
}  // namespace

WorkbookLoad ReadDelimitedText(QIODevice& device, const WorkbookLimits& limits, const QString& name) {
    if (device.size() > limits.fileBytes)
        return FailedLoad(WorkbookFailure::TooLarge, SheetFormat::DelimitedText,
                          FileTooLargeReason(SheetFormat::DelimitedText, device.size(), limits.fileBytes));
    unsigned char head[4096];
    const qint64 peeked = device.peek(reinterpret_cast<char*>(head), sizeof head);
    if (peeked < 0) return FailedLoad(WorkbookFailure::Unreadable, SheetFormat::DelimitedText);
    qint64 markLength = 0;
    const Encoding encoding = EncodingOfMark(head, peeked, markLength);
    if (markLength > 0) return *ReadAs(device, encoding, markLength, false, limits, name);
    // Without a mark: UTF-16 when its zero bytes say so; UTF-8 when every byte of it is;
    // otherwise the Chinese Windows code page (GB18030 reads GBK and GB2312 alike).
    if (const std::optional<Encoding> utf16 = Utf16WithoutMark(head, peeked))
        return *ReadAs(device, *utf16, 0, false, limits, name);
    if (std::optional<WorkbookLoad> load = ReadAs(device, Encoding::Utf8, 0, true, limits, name))
        return std::move(*load);
    return *ReadAs(device, Encoding::Gb18030, 0, false, limits, name);
}

WorkbookLoad ReadDelimitedText(const QByteArray& bytes, const WorkbookLimits& limits, const QString& name) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadDelimitedText(buffer, limits, name);
}
