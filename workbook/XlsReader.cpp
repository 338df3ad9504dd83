// .xls: BIFF records. A BIFF5/7 or BIFF8 workbook is the "Book" or "Workbook" stream of a
// compound file: a globals substream (code page, date system, formats, styles, the sheet list,
// the shared strings), then one substream per sheet. BIFF2-4 files are a single worksheet
// stream with no container. Each cell record names its style (XF), which names its format, so
// every cell gets the text a spreadsheet program shows for it.

#include "workbook/Codepage.h"
#include "workbook/CompoundFile.h"
#include "workbook/FormatTable.h"
#include "workbook/NumberTextCache.h"
#include "workbook/SheetBuilder.h"
#include "workbook/WorkbookFormats.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Record type numbers, read from each record's first two bytes. A Biff2 prefix marks the forms the
// oldest streams use. The same kind of record can have a different number in each version, as the
// three formula entries and four XF entries show.
enum RecordType : std::uint16_t {
    Biff2Blank = 0x0001,
    Biff2Integer = 0x0002,
    Biff2Number = 0x0003,
    Biff2Label = 0x0004,
    Biff2BoolErr = 0x0005,
    Formula = 0x0006,  // BIFF2, and BIFF5/8
    Biff2String = 0x0007,
    Eof = 0x000A,
    Biff2Format = 0x001E,
    DateMode = 0x0022,
    FilePass = 0x002F,
    Continue = 0x003C,
    CodePage = 0x0042,
    Biff2Xf = 0x0043,
    Ixfe = 0x0044,
    BoundSheet = 0x0085,
    MulRk = 0x00BD,
    MulBlank = 0x00BE,
    RString = 0x00D6,
    Xf = 0x00E0,
    Sst = 0x00FC,
    LabelSst = 0x00FD,
    Blank = 0x0201,
    NumberRecord = 0x0203,
    Label = 0x0204,
    BoolErr = 0x0205,
    Biff3Formula = 0x0206,
    StringRecord = 0x0207,
    Biff3Xf = 0x0243,
    Rk = 0x027E,
    Biff4Formula = 0x0406,
    Format = 0x041E,
    Biff4Xf = 0x0443,
};

// The four BOF record numbers, one per BIFF generation. ReadBof maps each one to a version, and
// tells BIFF5 from BIFF8 by the BOF's own version word.
bool IsBof(std::uint16_t type) {
    return type == 0x0009 || type == 0x0209 || type == 0x0409 || type == 0x0809;
}

// Little-endian read from unaligned bytes: bytes 0x34 0x12 give 0x1234. Callers check that the
// record is long enough first.
std::uint16_t U16(const char* p) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | (static_cast<unsigned char>(p[1]) << 8));
}

std::uint32_t U32(const char* p) {
    return static_cast<std::uint32_t>(U16(p)) | (static_cast<std::uint32_t>(U16(p + 2)) << 16);
}

double F64(const char* p) {
    double value = 0;
    std::memcpy(&value, p, 8);  // little-endian like the file, on every machine this builds for
    return value;
}

// UTF-16LE characters as the file stores them (unaligned).
QString WideText(const char* p, std::size_t count) {
    // The string is sized up front and filled in place, so each of the count characters takes
    // exactly two bytes from p.
    QString text(static_cast<qsizetype>(count), Qt::Uninitialized);
    // On a little-endian host the file's byte order is already the order QChar uses, so one copy
    // is enough. Otherwise each character is built with U16.
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(text.data(), p, 2 * count);
    } else {
        for (std::size_t i = 0; i < count; ++i) text[static_cast<qsizetype>(i)] = QChar(U16(p + 2 * i));
    }
    return text;
}

// Decodes an RK value, a 32-bit form holding either a 30-bit signed integer or the top 30 bits of
// a double. Bit 0 asks for a division by 100.
double RkValue(std::uint32_t rk) {
    double value = 0;
    if (rk & 2) {
        // Integer form, where the arithmetic shift keeps the sign. For example, rk 0x193 (403) has
        // bits 1 and 0 set, so 403 >> 2 = 100, and then 100 / 100 = 1.
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        // Float form: the two flag bits are cleared and the remaining 30 bits become the double's
        // high bits, with its low 34 bits zero.
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return (rk & 1) ? value / 100 : value;
}

// Text shown for a BIFF error code, used by BOOLERR records and by formula results.
const char* ErrorText(std::uint8_t code) {
    switch (code) {
        case 0x00: return "#NULL!";
        case 0x07: return "#DIV/0!";
        case 0x0F: return "#VALUE!";
        case 0x17: return "#REF!";
        case 0x1D: return "#NAME?";
        case 0x24: return "#NUM!";
        case 0x2A: return "#N/A";
        default: return "#N/A";
    }
}

// One record: its type and a view of its payload. The view points into the stream and is valid
// only as long as the stream is.
struct Record {
    std::uint16_t type = 0;
    std::string_view data;
};

// Walks a BIFF stream one record at a time; each record is a 2-byte type, a 2-byte payload length,
// then the payload. Seek and position let callers rewind to a record or jump to a substream's
// offset.
class RecordStream {
public:
    explicit RecordStream(std::string_view stream) : stream_(stream) {}

    // False at the end of the stream, and when a record runs past it (truncated() then).
    bool Next(Record& record) {
        // Fewer than four bytes are left, so the stream ends here. Leftover bytes count as damage
        // only if any is nonzero: a 10-byte stream at position 8 with two zero bytes ends cleanly.
        if (position_ + 4 > stream_.size()) {
            truncated_ = position_ != stream_.size() && position_ + 4 > stream_.size() && !AllZero(position_);
            return false;
        }
        record.type = U16(stream_.data() + position_);
        const std::size_t length = U16(stream_.data() + position_ + 2);
        // The length field promises more than the stream holds, so the record is dropped and the
        // stream is marked truncated. The position stays at the record's header.
        if (position_ + 4 + length > stream_.size()) {
            truncated_ = true;
            return false;
        }
        record.data = stream_.substr(position_ + 4, length);
        position_ += 4 + length;
        return true;
    }

    // Gives the next record's type without consuming it. Returns 0 when no full header remains,
    // and 0 is not Continue, so Collect's loop stops there.
    std::uint16_t PeekType() const {
        return position_ + 4 <= stream_.size() ? U16(stream_.data() + position_) : 0;
    }

    std::size_t position() const { return position_; }
    void Seek(std::size_t position) { position_ = position; }
    bool truncated() const { return truncated_; }
    std::size_t size() const { return stream_.size(); }

private:
    // Streams are padded to whole sectors; zeros after the last record are not damage.
    bool AllZero(std::size_t from) const {
        for (std::size_t i = from; i < stream_.size(); ++i)
            if (stream_[i] != 0) return false;
        return true;
    }

    std::string_view stream_;
    std::size_t position_ = 0;
    bool truncated_ = false;
};

// A record's bytes followed by those of its CONTINUE records, and where each continuation
// starts: a string's characters that run into a continuation restart with a new flags byte.
struct ContinuedRecord {
    std::string bytes;
    // Offsets into bytes where each CONTINUE record's data begins, in increasing order, which the
    // lower_bound in BoundaryFrom relies on.
    std::vector<std::size_t> boundaries;

    // The first record boundary at or after position; the end of the bytes if none.
    std::size_t BoundaryFrom(std::size_t position) const {
        // With boundaries {100, 200}: position 100 gives 100, 150 gives 200, and 250 gives
        // bytes.size().
        const auto it = std::lower_bound(boundaries.begin(), boundaries.end(), position);
        return it == boundaries.end() ? bytes.size() : *it;
    }
};

// Reads one worksheet out of a BIFF stream into a SheetBuilder. ReadWorkbook reads the globals
// first, which fill formats_, the shared strings and the first sheet's name and offset, then that
// sheet's cells. ReadWorksheetFile reads a single substream where workbook records and cells mix.
// Either way, only one sheet is produced.
class XlsReader {
public:
    XlsReader(std::string_view stream, const WorkbookLimits& limits)
        : limits_(limits), records_(stream), builder_(limits), formats_(true) {}

    WorkbookLoad ReadWorkbook();
    WorkbookLoad ReadWorksheetFile();

private:
    bool ReadGlobals();
    bool ReadSheet();
    void ReadBof(const Record& r);
    bool GlobalRecord(const Record& r);
    bool CellRecord(const Record& r);
    bool ReadSst(const Record& first);
    void Collect(const Record& first, ContinuedRecord& out);

    // Strings in their version's forms.
    static bool ReadStringExtras(std::string_view data, std::size_t& pos, std::uint8_t flags, std::size_t& runs,
                                 std::size_t& extension);
    bool ReadUnicode(std::string_view data, std::size_t& pos, bool wideLength, QString& out);
    bool ReadByteString(std::string_view data, std::size_t& pos, bool wideLength, QString& out);
    bool ReadString(std::string_view data, std::size_t& pos, bool wideLength, QString& out) {
        return biff8_ ? ReadUnicode(data, pos, wideLength, out) : ReadByteString(data, pos, wideLength, out);
    }
    bool ReadContinuedString(const ContinuedRecord& record, std::size_t& pos, QString& out);

    bool AddNumber(int row, int column, const NumberFormat& format, double value);
    bool AddString(int row, int column, const NumberFormat& format, QString text);
    bool AddFixed(int row, int column, const char* text);
    bool FlushPendingFormula();
    const NumberFormat& StyleFormat(std::size_t xf) const { return formats_.ForStyle(xf); }
    const NumberFormat& FormatOfAttributes(const char* attributes);

    // Keeps the first failure, so later ones cannot overwrite it and the reason reported is what
    // stopped reading first. Returns the failure that is kept.
    WorkbookFailure Fail(WorkbookFailure failure) {
        if (failure_ == WorkbookFailure::None) failure_ = failure;
        return failure_;
    }
    // The builder refused a cell or a text: its reason is the workbook's.
    bool Refuse() {
        Fail(builder_.failure());
        return false;
    }

    // limits_ is a copy, so the reader does not depend on the caller's limits outliving it.
    WorkbookLimits limits_;
    RecordStream records_;
    SheetBuilder builder_;
    FormatTable formats_;
    // Caches the text for a number in a format. AddNumber goes through it for every numeric cell.
    NumberTextCache numbers_;
    // Code page for byte strings: 1252 until a CODEPAGE record sets another. The new code page
    // applies only to strings decoded after that.
    CodepageDecoder decoder_{1252};
    WorkbookFailure failure_ = WorkbookFailure::None;

    // Set by ReadBof. ReadSheet does not call ReadBof on a sheet's BOF, so the globals' version
    // stays.
    int version_ = 8;  // 2, 3, 4, 5 or 8
    // BIFF8 strings carry a flags byte and may be UTF-16, while earlier versions store code-page
    // bytes.
    bool biff8_ = true;
    // The SST index is the string's position in the table. LABELSST cells look up their text here.
    std::vector<std::uint32_t> sst_;  // shared string -> text index
    // BIFF2 and BIFF4 FORMAT records carry no id, so each one gets the next number in the order
    // they appear.
    int biff2FormatCount_ = 0;
    std::size_t biff2Ixfe_ = 0;

    // Only the first BOUNDSHEET is used; once this is set, GlobalRecord ignores later ones.
    bool haveSheet_ = false;
    // Position of that sheet's BOF within the stream, which ReadSheet seeks to.
    std::uint32_t sheetOffset_ = 0;
    std::string sheetNameBytes_;  // BIFF5 names wait for the code page
    QString sheetName_;
    // Low two bits of the BOUNDSHEET visibility byte. ReadWorkbook maps 1 to hidden, 2 to
    // veryHidden and anything else to visible.
    std::uint8_t sheetState_ = 0;

    // A formula whose text result comes in the next STRING record.
    bool pendingFormula_ = false;
    int pendingRow_ = 0, pendingColumn_ = 0;
    const NumberFormat* pendingFormat_ = nullptr;
};

// Sets version_ from the BOF record's type. For the newest BOF type, the version word at the start
// of its data decides: 0x0600 or above means BIFF8, and anything lower, or a missing word, means
// BIFF5.
void XlsReader::ReadBof(const Record& r) {
    switch (r.type) {
        case 0x0009: version_ = 2; break;
        case 0x0209: version_ = 3; break;
        case 0x0409: version_ = 4; break;
        default:
            version_ = (r.data.size() >= 2 && U16(r.data.data()) >= 0x0600) ? 8 : 5;
            break;
    }
    biff8_ = version_ == 8;
}

// A BIFF8 string header may be followed by its rich-text run count and its phonetic extension's size.
bool XlsReader::ReadStringExtras(std::string_view data, std::size_t& pos, std::uint8_t flags, std::size_t& runs,
                                 std::size_t& extension) {
    // Flag 0x08 adds a 2-byte count of formatting runs, and flag 0x04 adds a 4-byte size of
    // phonetic data. Both come right after the string's header, in that order. False means the
    // record ends inside them.
    if (flags & 0x08) {
        if (pos + 2 > data.size()) return false;
        runs = U16(data.data() + pos);
        pos += 2;
    }
    if (flags & 0x04) {
        if (pos + 4 > data.size()) return false;
        extension = U32(data.data() + pos);
        pos += 4;
    }
    return true;
}

// Reads a BIFF8 string: a 1- or 2-byte character count, a flags byte, optional extras, then the
// characters. Example with wideLength: bytes 03 00 00 41 42 43 give count 3, flags 0 and text
// "ABC", and pos moves on by 6.
bool XlsReader::ReadUnicode(std::string_view data, std::size_t& pos, bool wideLength, QString& out) {
    const std::size_t header = wideLength ? 3 : 2;
    if (pos + header > data.size()) return false;
    const std::size_t count = wideLength ? U16(data.data() + pos) : static_cast<unsigned char>(data[pos]);
    const std::uint8_t flags = static_cast<std::uint8_t>(data[pos + header - 1]);
    pos += header;
    std::size_t runs = 0, extension = 0;
    if (!ReadStringExtras(data, pos, flags, runs, extension)) return false;
    // Flag 0x01 means two bytes per character. Without it, each character is one byte, read as
    // Latin-1.
    const std::size_t bytes = count * ((flags & 0x01) ? 2 : 1);
    if (pos + bytes > data.size()) return false;
    if (flags & 0x01) {
        out = WideText(data.data() + pos, count);
    } else {
        out = QString::fromLatin1(data.data() + pos, static_cast<qsizetype>(count));
    }
    pos += bytes;
    // Skips the run entries (4 bytes each) and the phonetic data after the characters. The skip is
    // clamped to the record's end, so a bogus size cannot move pos past it.
    pos = std::min(data.size(), pos + 4 * runs + std::min<std::size_t>(extension, data.size()));
    return true;
}

// Reads a pre-BIFF8 string: a 1- or 2-byte byte count, then bytes decoded with the current code
// page. There is no flags byte.
bool XlsReader::ReadByteString(std::string_view data, std::size_t& pos, bool wideLength, QString& out) {
    const std::size_t header = wideLength ? 2 : 1;
    if (pos + header > data.size()) return false;
    const std::size_t count = wideLength ? U16(data.data() + pos) : static_cast<unsigned char>(data[pos]);
    pos += header;
    if (pos + count > data.size()) return false;
    out = decoder_.Decode(data.data() + pos, count);
    pos += count;
    return true;
}

// Joins a record with the CONTINUE records straight after it, and notes where each one's data
// starts. The stream is left at the first record that is not a CONTINUE, so the caller's loop goes
// on from there.
void XlsReader::Collect(const Record& first, ContinuedRecord& out) {
    out.bytes.assign(first.data);
    out.boundaries.clear();
    while (records_.PeekType() == Continue) {
        Record next;
        // A truncated continuation ends the joining. The truncation stays flagged on the stream,
        // which the callers' truncated() checks then report.
        if (!records_.Next(next)) break;
        out.boundaries.push_back(out.bytes.size());
        out.bytes.append(next.data);
    }
}

// Reads a BIFF8 string that may span CONTINUE records. The count here is always two bytes, as in
// SST and STRING records.
bool XlsReader::ReadContinuedString(const ContinuedRecord& record, std::size_t& pos, QString& out) {
    const std::string& data = record.bytes;
    if (pos + 3 > data.size()) return false;
    std::size_t remaining = U16(data.data() + pos);
    std::uint8_t flags = static_cast<std::uint8_t>(data[pos + 2]);
    pos += 3;
    std::size_t runs = 0, extension = 0;
    if (!ReadStringExtras(data, pos, flags, runs, extension)) return false;
    QString text;
    // The reservation is capped so that a huge count in a broken file does not allocate far beyond
    // the characters actually present.
    text.reserve(static_cast<qsizetype>(std::min<std::size_t>(remaining, 32768)));
    while (remaining > 0) {
        std::size_t end = record.BoundaryFrom(pos);
        if (end == pos) {
            // The characters go on in a continuation, which starts with its own flags byte.
            if (pos >= data.size()) return false;  // characters promised past the last record
            // Only the width bit changes at a continuation. The run and phonetic flags keep the
            // values read from the header.
            flags = static_cast<std::uint8_t>((flags & ~0x01) | (data[pos] & 0x01));
            ++pos;
            end = record.BoundaryFrom(pos);
        }
        const bool wide = flags & 0x01;
        // Takes as many characters as fit before the next boundary. Example: with 10 wide
        // characters left, pos 90 and boundary 100, 5 are taken and pos moves to 100. There a
        // flags byte of 0 makes the rest one byte each, so bytes 101 to 105 hold the last 5.
        const std::size_t n = std::min(remaining, (end - pos) / (wide ? 2 : 1));
        if (wide) {
            text += WideText(data.data() + pos, n);
        } else {
            text += QString::fromLatin1(data.data() + pos, static_cast<qsizetype>(n));
        }
        remaining -= n;
        // Either the string is done or this record is (an odd byte left over is skipped).
        pos = remaining == 0 ? pos + n * (wide ? 2 : 1) : end;
    }
    out = std::move(text);
    // Skips runs and phonetic data the same way ReadUnicode does, here on the joined bytes.
    pos = std::min(data.size(), pos + 4 * runs + std::min<std::size_t>(extension, data.size()));
    return true;
}

// Loads the shared string table into the builder. After the 4-byte total count comes the 4-byte
// unique count at offset 4, then the strings from offset 8. Each string's builder index is
// appended to sst_ in table order.
bool XlsReader::ReadSst(const Record& first) {
    ContinuedRecord record;
    Collect(first, record);
    // Too short for the header: there are no shared strings, and this is not a failure.
    if (record.bytes.size() < 8) return true;
    const std::uint32_t unique = U32(record.bytes.data() + 4);
    std::size_t pos = 8;
    for (std::uint32_t i = 0; i < unique && pos < record.bytes.size(); ++i) {
        // The table may hold no more strings than the cell limit allows cells. One string more
        // fails the load as too large.
        if (static_cast<std::int64_t>(sst_.size()) >= limits_.cells) {
            Fail(WorkbookFailure::TooLarge);
            return false;
        }
        QString text;
        if (!ReadContinuedString(record, pos, text)) break;  // a short table: the strings read so far stand
        std::uint32_t index = 0;
        if (!builder_.AddText(std::move(text), index)) {
            Fail(builder_.failure());
            return false;
        }
        sst_.push_back(index);
    }
    return true;
}

// Handles one workbook-wide record. It returns false only when reading must stop: on a FILEPASS
// record, or on a shared string table that the builder or the limits refuse. Records too short to
// read are skipped.
bool XlsReader::GlobalRecord(const Record& r) {
    const std::string_view d = r.data;
    switch (r.type) {
        case FilePass:
            Fail(WorkbookFailure::Encrypted);
            return false;
        case CodePage:
            if (d.size() >= 2) decoder_.SetCodepage(U16(d.data()));
            return true;
        case DateMode:
            if (d.size() >= 2) builder_.SetDate1904(U16(d.data()) == 1);
            return true;
        case Format: {
            if (version_ == 4) {  // two unused bytes, then the code; numbered in order
                std::size_t pos = 2;
                QString code;
                if (ReadByteString(d, pos, false, code)) formats_.DefineCode(biff2FormatCount_++, code);
                return true;
            }
            // A BIFF5/8 FORMAT record holds a 2-byte format id, then the code. BIFF8 codes have a
            // 2-byte length and a flags byte; BIFF5 codes have a 1-byte length.
            if (d.size() < 2) return true;
            std::size_t pos = 2;
            QString code;
            if (ReadString(d, pos, biff8_, code)) formats_.DefineCode(U16(d.data()), code);
            return true;
        }
        case Biff2Format: {
            std::size_t pos = 0;
            QString code;
            if (ReadByteString(d, pos, false, code)) formats_.DefineCode(biff2FormatCount_++, code);
            return true;
        }
        case Xf:
            // Each XF record adds one style, in the order the records come. In BIFF5/8 the format
            // id sits at offset 2.
            if (d.size() >= 4) formats_.AddStyle(U16(d.data() + 2));
            return true;
        case Biff3Xf:
        case Biff4Xf:
            // BIFF3/4 keep the format id in the XF's second byte, and BIFF2 keeps it in the low
            // six bits of the third byte.
            if (d.size() >= 2) formats_.AddStyle(static_cast<unsigned char>(d[1]));
            return true;
        case Biff2Xf:
            if (d.size() >= 3) formats_.AddStyle(static_cast<unsigned char>(d[2]) & 0x3F);
            return true;
        case BoundSheet: {
            // The 7-byte minimum covers the offset, the visibility and type bytes, and the name's
            // count byte.
            if (haveSheet_ || d.size() < 7) return true;
            haveSheet_ = true;
            sheetOffset_ = U32(d.data());
            sheetState_ = static_cast<std::uint8_t>(d[4]) & 0x03;
            std::size_t pos = 6;
            if (biff8_) {
                ReadUnicode(d, pos, false, sheetName_);
            } else {
                // A BIFF5 name is a 1-byte count, then code-page bytes. substr clamps a count that
                // runs past the record.
                const std::size_t count = static_cast<unsigned char>(d[6]);
                sheetNameBytes_.assign(d.substr(7, count));
            }
            return true;
        }
        case Sst:
            return ReadSst(r);
        default:
            return true;
    }
}

// Turns the value into a builder text index through format, then places the cell. The builder can
// refuse either step, and its failure becomes the reader's.
bool XlsReader::AddNumber(int row, int column, const NumberFormat& format, double value) {
    std::uint32_t text = 0;
    if (!numbers_.Text(builder_, format, value, text) || !builder_.AddCell(row, column, text)) {
        Fail(builder_.failure());
        return false;
    }
    return true;
}

bool XlsReader::AddString(int row, int column, const NumberFormat& format, QString value) {
    // Text goes through the format unless the format shows text as stored.
    if (!format.showsTextAsStored()) value = format.FormatText(value);
    std::uint32_t text = 0;
    if (!builder_.AddText(std::move(value), text) || !builder_.AddCell(row, column, text)) {
        Fail(builder_.failure());
        return false;
    }
    return true;
}

// Used for the fixed texts TRUE, FALSE and the error names, all of which are Latin-1.
bool XlsReader::AddFixed(int row, int column, const char* value) {
    std::uint32_t text = 0;
    if (!builder_.AddText(QString::fromLatin1(value), text) || !builder_.AddCell(row, column, text)) {
        Fail(builder_.failure());
        return false;
    }
    return true;
}

// Runs before any cell record or EOF that follows a text formula, and at the end of a sheet. This
// way a formula cell still appears when its STRING record is missing.
bool XlsReader::FlushPendingFormula() {
    if (!pendingFormula_) return true;
    pendingFormula_ = false;
    // The promised STRING record never came: the cell is there, its text is not.
    if (!builder_.AddCell(pendingRow_, pendingColumn_, 0)) {
        Fail(builder_.failure());
        return false;
    }
    return true;
}

// BIFF2 cells carry three attribute bytes instead of an XF index. The low six bits of the second
// byte are a format id, looked up directly.
const NumberFormat& XlsReader::FormatOfAttributes(const char* attributes) {
    return formats_.ForId(static_cast<unsigned char>(attributes[1]) & 0x3F);
}

// Turns one sheet record into cells. Rows and columns are 0-based in the file and 1-based in the
// builder, hence the + 1 on each. Records too short for their fields are skipped without failing,
// and so are record types it does not handle.
bool XlsReader::CellRecord(const Record& r) {
    const std::string_view d = r.data;
    const char* p = d.data();
    // A text formula waits for its STRING record. Any other cell record or EOF means that record
    // will not come, so the cell is placed without text before the new record is handled. Other
    // record types leave the formula waiting.
    if (r.type != StringRecord && r.type != Biff2String && r.type != Continue && pendingFormula_) {
        const bool cell = r.type == Blank || r.type == NumberRecord || r.type == Label || r.type == BoolErr ||
                          r.type == Rk || r.type == MulRk || r.type == MulBlank || r.type == LabelSst ||
                          r.type == RString || r.type == Formula || r.type == Biff3Formula || r.type == Biff4Formula ||
                          r.type == Eof;
        if (cell && !FlushPendingFormula()) return false;
    }
    // BIFF2 cell records hold the row, the column, three attribute bytes, then the value at offset
    // 7. BIFF2 formula and string records fall through to the shared switch below.
    if (version_ == 2) {
        if (r.type == Ixfe) {
            if (d.size() >= 2) biff2Ixfe_ = U16(p);
            return true;
        }
        if (r.type >= Biff2Blank && r.type <= Biff2BoolErr && d.size() >= 7) {
            const int row = U16(p) + 1, column = U16(p + 2) + 1;
            const NumberFormat& format = FormatOfAttributes(p + 4);
            switch (r.type) {
                case Biff2Blank:
                    if (!builder_.AddCell(row, column, 0)) return Refuse();
                    return true;
                case Biff2Integer:
                    // A BIFF2 integer is an unsigned 16-bit value at offset 7.
                    return d.size() < 9 || AddNumber(row, column, format, U16(p + 7));
                case Biff2Number:
                    return d.size() < 15 || AddNumber(row, column, format, F64(p + 7));
                case Biff2Label: {
                    std::size_t pos = 7;
                    QString text;
                    if (!ReadByteString(d, pos, false, text)) return true;
                    return AddString(row, column, format, std::move(text));
                }
                case Biff2BoolErr:
                    if (d.size() < 9) return true;
                    // Offset 7 holds the value; offset 8 says whether it is an error code or a
                    // boolean.
                    if (d[8]) return AddFixed(row, column, ErrorText(static_cast<std::uint8_t>(d[7])));
                    return AddFixed(row, column, d[7] ? "TRUE" : "FALSE");
                default:
                    return true;
            }
        }
    }
    switch (r.type) {
        case Blank:
            if (d.size() < 6) return true;
            if (!builder_.AddCell(U16(p) + 1, U16(p + 2) + 1, 0)) return Refuse();
            return true;
        case MulBlank: {
            if (d.size() < 6) return true;
            const int row = U16(p) + 1, first = U16(p + 2) + 1;
            // MULBLANK holds the row, the first column, one 2-byte XF per cell, then a 2-byte last
            // column. So a 12-byte record covers (12 - 6) / 2 = 3 cells.
            const std::size_t count = (d.size() - 6) / 2;
            for (std::size_t i = 0; i < count; ++i)
                if (!builder_.AddCell(row, first + static_cast<int>(i), 0)) return Refuse();
            return true;
        }
        case NumberRecord:
            if (d.size() < 14) return true;
            return AddNumber(U16(p) + 1, U16(p + 2) + 1, StyleFormat(U16(p + 4)), F64(p + 6));
        case Rk:
            if (d.size() < 10) return true;
            return AddNumber(U16(p) + 1, U16(p + 2) + 1, StyleFormat(U16(p + 4)), RkValue(U32(p + 6)));
        case MulRk: {
            if (d.size() < 6) return true;
            const int row = U16(p) + 1, first = U16(p + 2) + 1;
            // MULRK holds the row, the first column, 6 bytes per cell (XF then RK), then a 2-byte
            // last column. A 24-byte record gives (24 - 6) / 6 = 3 cells, with items at offsets 4,
            // 10 and 16.
            const std::size_t count = (d.size() - 6) / 6;
            for (std::size_t i = 0; i < count; ++i) {
                const char* item = p + 4 + 6 * i;
                if (!AddNumber(row, first + static_cast<int>(i), StyleFormat(U16(item)), RkValue(U32(item + 2))))
                    return false;
            }
            return true;
        }
        case Label:
        case RString: {
            if (d.size() < 8) return true;
            // The text starts at offset 6 with a 2-byte length. For RSTRING, the formatting runs
            // after it are not read.
            std::size_t pos = 6;
            QString text;
            if (!ReadString(d, pos, true, text)) return true;
            return AddString(U16(p) + 1, U16(p + 2) + 1, StyleFormat(U16(p + 4)), std::move(text));
        }
        case LabelSst: {
            if (d.size() < 10) return true;
            const int row = U16(p) + 1, column = U16(p + 2) + 1;
            const std::uint32_t index = U32(p + 6);
            // An index outside the table gives text 0, an empty cell, rather than a failure.
            const std::uint32_t text = index < sst_.size() ? sst_[index] : 0;
            const NumberFormat& format = StyleFormat(U16(p + 4));
            // Only a format that changes text needs a new text. Otherwise the cell points straight
            // at the shared string.
            if (text != 0 && !format.showsTextAsStored()) return AddString(row, column, format, builder_.text(text).toString());
            if (!builder_.AddCell(row, column, text)) return Refuse();
            return true;
        }
        case BoolErr: {
            if (d.size() < 8) return true;
            const int row = U16(p) + 1, column = U16(p + 2) + 1;
            // Offset 6 is the value; offset 7 says whether it is an error code.
            if (d[7]) return AddFixed(row, column, ErrorText(static_cast<std::uint8_t>(d[6])));
            return AddFixed(row, column, d[6] ? "TRUE" : "FALSE");
        }
        case Formula:
        case Biff3Formula:
        case Biff4Formula: {
            const bool biff2 = version_ == 2;
            // The 8-byte result follows the XF index, or follows the three attribute bytes in
            // BIFF2.
            const std::size_t resultAt = biff2 ? 7 : 6;
            if (d.size() < resultAt + 8) return true;
            const int row = U16(p) + 1, column = U16(p + 2) + 1;
            const NumberFormat& format = biff2 ? FormatOfAttributes(p + 4) : StyleFormat(U16(p + 4));
            const char* result = p + resultAt;
            // A number fills all eight bytes. When the last two are 0xFFFF the result is not a
            // number, and its first byte gives its kind.
            if (U16(result + 6) != 0xFFFF) return AddNumber(row, column, format, F64(result));
            switch (static_cast<unsigned char>(result[0])) {
                case 0:  // text, in the STRING record that follows
                    pendingFormula_ = true;
                    pendingRow_ = row;
                    pendingColumn_ = column;
                    pendingFormat_ = &format;
                    return true;
                case 1:
                    return AddFixed(row, column, result[2] ? "TRUE" : "FALSE");
                case 2:
                    return AddFixed(row, column, ErrorText(static_cast<std::uint8_t>(result[2])));
                default:  // an empty text
                    if (!builder_.AddCell(row, column, 0)) return Refuse();
                    return true;
            }
        }
        case StringRecord:
        case Biff2String: {
            // A STRING record with no formula waiting for it is ignored.
            if (!pendingFormula_) return true;
            pendingFormula_ = false;
            QString text;
            bool read = false;
            // A BIFF8 STRING may run on into CONTINUE records. BIFF3-5 strings have a 2-byte
            // length and BIFF2 strings a 1-byte one.
            if (biff8_) {
                ContinuedRecord record;
                Collect(r, record);
                std::size_t pos = 0;
                read = ReadContinuedString(record, pos, text);
            } else {
                std::size_t pos = 0;
                read = ReadByteString(d, pos, version_ != 2, text);
            }
            // An unreadable string still produces the cell, with empty text.
            if (!read) text.clear();
            return AddString(pendingRow_, pendingColumn_, *pendingFormat_, std::move(text));
        }
        default:
            return true;
    }
}

// Reads the globals substream up to its EOF. The first record must be a BOF, or the data is not a
// workbook. A truncated stream fails as damaged.
bool XlsReader::ReadGlobals() {
    Record r;
    if (!records_.Next(r) || !IsBof(r.type)) {
        Fail(WorkbookFailure::NotWorkbook);
        return false;
    }
    ReadBof(r);
    while (records_.Next(r)) {
        if (r.type == Eof) break;
        if (IsBof(r.type)) {  // a globals substream without its EOF
            // Rewinds over the record's header and data so that ReadSheet finds this BOF.
            records_.Seek(records_.position() - 4 - r.data.size());
            break;
        }
        if (!GlobalRecord(r)) return false;
    }
    if (records_.truncated()) {
        Fail(WorkbookFailure::Damaged);
        return false;
    }
    // Formats and styles are complete only at this point, so their table is finished before any
    // cell looks one up.
    formats_.Finish();
    // BIFF5 names are decoded here, with the code page the globals ended on.
    if (!biff8_ && haveSheet_) sheetName_ = decoder_.Decode(sheetNameBytes_.data(), sheetNameBytes_.size());
    return true;
}

bool XlsReader::ReadSheet() {
    // The first sheet's substream starts where its BOUNDSHEET says; if that is no BOF, the
    // substream right after the globals is taken.
    const std::size_t afterGlobals = records_.position();
    Record r;
    bool found = false;
    // The offset is used only if a full record header fits there.
    if (haveSheet_ && sheetOffset_ + 4 <= records_.size()) {
        records_.Seek(sheetOffset_);
        found = records_.Next(r) && IsBof(r.type);
    }
    if (!found) {
        records_.Seek(afterGlobals);
        found = records_.Next(r) && IsBof(r.type);
    }
    if (!found) return true;  // no sheet substream at all: an empty sheet
    // The version stays the globals' one: some writers stamp sheet BOFs with another.
    int depth = 1;
    while (records_.Next(r)) {
        if (IsBof(r.type)) {  // an embedded chart's substream
            ++depth;
            continue;
        }
        if (r.type == Eof) {
            // The sheet's own EOF goes through CellRecord so that a waiting text formula gets
            // placed.
            if (depth == 1 && !CellRecord(r)) return false;
            if (--depth == 0) break;
            continue;
        }
        if (depth != 1) continue;
        if (r.type == FilePass) {
            Fail(WorkbookFailure::Encrypted);
            return false;
        }
        if (!CellRecord(r)) return false;
    }
    // A stream that ends without an EOF can still leave a formula waiting.
    if (!FlushPendingFormula()) return false;
    if (records_.truncated()) {
        Fail(WorkbookFailure::Damaged);
        return false;
    }
    return true;
}

WorkbookLoad XlsReader::ReadWorkbook() {
    // A failure in either stage yields a failed load carrying the first failure recorded.
    if (!ReadGlobals() || !ReadSheet()) return FailedLoad(failure_);
    // A sheet without a name, including one with no BOUNDSHEET, is called Sheet1.
    builder_.SetName(sheetName_.isEmpty() ? QStringLiteral("Sheet1") : sheetName_);
    builder_.SetState(sheetState_ == 1   ? QStringLiteral("hidden")
                      : sheetState_ == 2 ? QStringLiteral("veryHidden")
                                         : QStringLiteral("visible"));
    WorkbookLoad load;
    load.sheet = builder_.Finish();
    return load;
}

WorkbookLoad XlsReader::ReadWorksheetFile() {
    // One substream holding both the workbook-wide records and the cells.
    Record r;
    if (!records_.Next(r) || !IsBof(r.type)) return FailedLoad(WorkbookFailure::NotWorkbook);
    ReadBof(r);
    if (version_ <= 4) formats_.SetOwnNumbering();
    bool finished = false;
    // Set by any workbook-wide record. The format table is finished again before the next cell
    // record, so each cell sees every format and style defined before it.
    bool stylesChanged = false;
    while (!finished && records_.Next(r)) {
        switch (r.type) {
            case FilePass:
            case CodePage:
            case DateMode:
            case Format:
            case Biff2Format:
            case Xf:
            case Biff2Xf:
            case Biff3Xf:
            case Biff4Xf:
                // FILEPASS makes GlobalRecord fail with Encrypted, which ends the load.
                if (!GlobalRecord(r)) return FailedLoad(failure_);
                stylesChanged = true;
                break;
            case Eof:
                finished = true;
                break;
            default:
                if (stylesChanged) formats_.Finish();
                stylesChanged = false;
                if (!CellRecord(r)) return FailedLoad(failure_);
        }
    }
    if (!FlushPendingFormula()) return FailedLoad(failure_);
    if (records_.truncated()) return FailedLoad(WorkbookFailure::Damaged);
    builder_.SetName(QStringLiteral("Sheet1"));
    WorkbookLoad load;
    load.sheet = builder_.Finish();
    return load;
}

}  // namespace

WorkbookLoad ReadCompoundFile(const QByteArray& bytes, const WorkbookLimits& limits) {
    const CompoundFile file(bytes);
    if (!file.isValid()) return FailedLoad(WorkbookFailure::Damaged);
    // A password-protected .xlsx is a compound file holding the encrypted package.
    if (file.HasStream(u"EncryptedPackage") || file.HasStream(u"EncryptionInfo"))
        return FailedLoad(WorkbookFailure::Encrypted);
    std::string storage;
    std::string_view stream;
    // Workbook is tried before Book. A stream that exists but cannot be read counts as damage;
    // having neither means the file is some other compound document.
    if (!file.ReadStream(u"Workbook", storage, stream) && !file.ReadStream(u"Book", storage, stream)) {
        if (file.HasStream(u"Workbook") || file.HasStream(u"Book")) return FailedLoad(WorkbookFailure::Damaged);
        return FailedLoad(WorkbookFailure::NotWorkbook);
    }
    XlsReader reader(stream, limits);
    return reader.ReadWorkbook();
}

// A bare stream with no compound-file container, read as a single worksheet substream.
WorkbookLoad ReadBiffStream(std::string_view stream, const WorkbookLimits& limits) {
    XlsReader reader(stream, limits);
    return reader.ReadWorksheetFile();
}
