#pragma once
// Minimal .xls workbooks for tests and benchmarks: BIFF8 (or BIFF5) records in a compound file
// of our own making. Only what a reader of cell texts needs is written (no fonts, no window
// settings); the caller gives each sheet's cell records, so a test can show one fault in one
// place. Header-only so that tests, benchmarks and tools share it without a library.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace WorkbookWriters {

inline std::string U16le(unsigned value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string U32le(std::uint32_t value) {
    return U16le(value & 0xFFFF) + U16le(value >> 16);
}

inline std::string F64le(double value) {
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

inline std::string BiffRecord(unsigned type, const std::string& data) {
    return U16le(type) + U16le(static_cast<unsigned>(data.size())) + data;
}

// A BIFF8 string: compressed (one byte a character) when every character fits, else UTF-16.
inline std::string XlUnicodeString(const std::u16string& text, bool wideLength) {
    const bool compressed = std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x100; });
    std::string out = wideLength ? U16le(static_cast<unsigned>(text.size()))
                                 : std::string(1, static_cast<char>(text.size()));
    out.push_back(compressed ? 0 : 1);
    for (const char16_t c : text) out += compressed ? std::string(1, static_cast<char>(c)) : U16le(c);
    return out;
}

// Cell records. Rows and columns are 1-based here, as the program counts them.
inline std::string CellHead(int row, int column, int xf) {
    return U16le(static_cast<unsigned>(row - 1)) + U16le(static_cast<unsigned>(column - 1)) + U16le(static_cast<unsigned>(xf));
}
inline std::string NumberCell(int row, int column, int xf, double value) {
    return BiffRecord(0x0203, CellHead(row, column, xf) + F64le(value));
}
inline std::string RkCell(int row, int column, int xf, std::uint32_t rk) {
    return BiffRecord(0x027E, CellHead(row, column, xf) + U32le(rk));
}
inline std::uint32_t RkInteger(std::int32_t value) {  // value must fit in 30 bits
    return (static_cast<std::uint32_t>(value) << 2) | 2;
}
inline std::string MulRkCells(int row, int firstColumn, const std::vector<std::pair<int, std::uint32_t>>& xfAndRk) {
    std::string data = U16le(static_cast<unsigned>(row - 1)) + U16le(static_cast<unsigned>(firstColumn - 1));
    for (const auto& [xf, rk] : xfAndRk) data += U16le(static_cast<unsigned>(xf)) + U32le(rk);
    data += U16le(static_cast<unsigned>(firstColumn - 1 + static_cast<int>(xfAndRk.size()) - 1));
    return BiffRecord(0x00BD, data);
}
inline std::string LabelSstCell(int row, int column, int xf, std::uint32_t index) {
    return BiffRecord(0x00FD, CellHead(row, column, xf) + U32le(index));
}
inline std::string LabelCell(int row, int column, int xf, const std::u16string& text) {  // BIFF8
    return BiffRecord(0x0204, CellHead(row, column, xf) + XlUnicodeString(text, true));
}
inline std::string LabelBytesCell(int row, int column, int xf, const std::string& bytes) {  // BIFF5: code page bytes
    return BiffRecord(0x0204, CellHead(row, column, xf) + U16le(static_cast<unsigned>(bytes.size())) + bytes);
}
inline std::string BlankCell(int row, int column, int xf) {
    return BiffRecord(0x0201, CellHead(row, column, xf));
}
inline std::string MulBlankCells(int row, int firstColumn, int count, int xf) {
    std::string data = U16le(static_cast<unsigned>(row - 1)) + U16le(static_cast<unsigned>(firstColumn - 1));
    for (int i = 0; i < count; ++i) data += U16le(static_cast<unsigned>(xf));
    data += U16le(static_cast<unsigned>(firstColumn - 1 + count - 1));
    return BiffRecord(0x00BE, data);
}
inline std::string BoolErrCell(int row, int column, int xf, int value, bool error) {
    return BiffRecord(0x0205, CellHead(row, column, xf) + std::string(1, static_cast<char>(value)) +
                                  std::string(1, error ? 1 : 0));
}
// A formula record with its cached result; the formula itself is a constant (ptgInt 1).
inline std::string FormulaCell(int row, int column, int xf, const std::string& result8) {
    const std::string parsed = std::string(1, '\x1E') + U16le(1);
    return BiffRecord(0x0006, CellHead(row, column, xf) + result8 + U16le(0) + U32le(0) +
                                  U16le(static_cast<unsigned>(parsed.size())) + parsed);
}
inline std::string FormulaNumberCell(int row, int column, int xf, double value) {
    return FormulaCell(row, column, xf, F64le(value));
}
inline std::string FormulaSpecialResult(int kind, int value) {  // 0 text, 1 boolean, 2 error, 3 empty text
    return std::string(1, static_cast<char>(kind)) + std::string(1, '\0') + std::string(1, static_cast<char>(value)) +
           std::string(3, '\0') + U16le(0xFFFF);
}
inline std::string FormulaTextCells(int row, int column, int xf, const std::u16string& text) {  // BIFF8
    return FormulaCell(row, column, xf, FormulaSpecialResult(0, 0)) + BiffRecord(0x0207, XlUnicodeString(text, true));
}

struct XlsSheet {
    std::u16string name;       // BIFF8
    std::string nameBytes;     // BIFF5, in the code page
    int state = 0;             // 0 visible, 1 hidden, 2 very hidden
    std::string cellRecords;   // between the sheet's BOF and EOF
    bool pointAfterGlobals = true;  // false: the BOUNDSHEET points nowhere useful
};

struct XlsBook {
    bool biff8 = true;
    int codepage = 1200;       // BIFF5 workbooks name theirs; -1 writes no CODEPAGE record
    bool date1904 = false;
    bool encrypted = false;    // a FILEPASS record, as a password-protected workbook has
    std::vector<std::pair<int, std::u16string>> formats;  // BIFF8 FORMAT records
    std::vector<std::pair<int, std::string>> formatBytes; // BIFF5 FORMAT records
    std::vector<int> xfFormats{0};                        // one XF per entry, naming its format
    std::vector<std::u16string> sharedStrings;
    std::size_t maxRecordData = 8224;  // smaller to force CONTINUE records in the SST
    std::vector<XlsSheet> sheets;
};

// The SST and its CONTINUE records, splitting strings as the format allows: a string's
// characters may continue in the next record behind a new flags byte.
inline std::string SstRecords(const std::vector<std::u16string>& strings, std::size_t maxData) {
    std::vector<std::string> pieces;  // record payloads
    std::string current = U32le(static_cast<std::uint32_t>(strings.size())) +
                          U32le(static_cast<std::uint32_t>(strings.size()));
    auto flush = [&] {
        pieces.push_back(current);
        current.clear();
    };
    for (const std::u16string& s : strings) {
        if (current.size() + 4 > maxData) flush();  // the header and one character stay together
        std::size_t done = 0;
        bool first = true;
        while (first || done < s.size()) {
            const std::size_t room = maxData - current.size() - (first ? 3 : 1);
            const std::u16string rest = s.substr(done);
            const bool compressed = std::all_of(rest.begin(), rest.end(), [](char16_t c) { return c < 0x100; });
            const std::size_t fit = std::min(rest.size(), room / (compressed ? 1 : 2));
            if (first) current += U16le(static_cast<unsigned>(s.size()));
            current.push_back(compressed ? 0 : 1);
            for (std::size_t i = 0; i < fit; ++i)
                current += compressed ? std::string(1, static_cast<char>(rest[i])) : U16le(rest[i]);
            done += fit;
            first = false;
            if (done < s.size()) flush();
        }
    }
    flush();
    std::string out = BiffRecord(0x00FC, pieces[0]);
    for (std::size_t i = 1; i < pieces.size(); ++i) out += BiffRecord(0x003C, pieces[i]);
    return out;
}

// The Workbook (BIFF8) or Book (BIFF5) stream.
inline std::string XlsStream(const XlsBook& book) {
    const unsigned version = book.biff8 ? 0x0600 : 0x0500;
    auto bof = [&](unsigned kind) {
        std::string data = U16le(version) + U16le(kind) + U16le(0x0DBB) + U16le(0x07CC);
        if (book.biff8) data += U32le(0) + U32le(0x0206);
        return BiffRecord(0x0809, data);
    };
    std::string globals = bof(0x0005);
    if (book.encrypted) globals += BiffRecord(0x002F, U16le(1) + std::string(52, '\x5A'));
    if (book.codepage >= 0) globals += BiffRecord(0x0042, U16le(static_cast<unsigned>(book.codepage)));
    globals += BiffRecord(0x0022, U16le(book.date1904 ? 1 : 0));
    for (const auto& [id, code] : book.formats)
        globals += BiffRecord(0x041E, U16le(static_cast<unsigned>(id)) + XlUnicodeString(code, true));
    for (const auto& [id, code] : book.formatBytes)
        globals += BiffRecord(0x041E, U16le(static_cast<unsigned>(id)) + std::string(1, static_cast<char>(code.size())) + code);
    for (const int format : book.xfFormats) {
        std::string xf = U16le(0) + U16le(static_cast<unsigned>(format)) + U16le(0x0001);
        xf.resize(book.biff8 ? 20 : 16, '\0');
        globals += BiffRecord(0x00E0, xf);
    }
    // BOUNDSHEETs first with placeholder offsets, patched once the layout is known.
    std::vector<std::size_t> offsetFields;
    for (const XlsSheet& sheet : book.sheets) {
        offsetFields.push_back(globals.size() + 4);
        std::string data = U32le(0) + std::string(1, static_cast<char>(sheet.state)) + std::string(1, '\0');
        if (book.biff8)
            data += XlUnicodeString(sheet.name, false);
        else
            data += std::string(1, static_cast<char>(sheet.nameBytes.size())) + sheet.nameBytes;
        globals += BiffRecord(0x0085, data);
    }
    if (book.biff8 && !book.sharedStrings.empty()) globals += SstRecords(book.sharedStrings, book.maxRecordData);
    globals += BiffRecord(0x000A, "");
    std::string stream = globals;
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const std::uint32_t offset = book.sheets[i].pointAfterGlobals ? static_cast<std::uint32_t>(stream.size()) : 0x7FFFFFF0u;
        stream.replace(offsetFields[i], 4, U32le(offset));
        stream += bof(0x0010) + book.sheets[i].cellRecords + BiffRecord(0x000A, "");
    }
    return stream;
}

// A compound file (version 3, 512-byte sectors) holding the given streams in its root
// storage. Streams are padded to 4096 bytes so that none needs the mini stream; BIFF readers
// stop at the last EOF record.
inline std::string CompoundFileBytes(std::vector<std::pair<std::u16string, std::string>> streams) {
    constexpr std::uint32_t Free = 0xFFFFFFFF, End = 0xFFFFFFFE, FatSector = 0xFFFFFFFD, DifatSector = 0xFFFFFFFC;
    for (auto& [name, data] : streams)
        if (data.size() < 4096) data.resize(4096, '\0');
    std::size_t dataSectors = 0;
    for (const auto& s : streams) dataSectors += (s.second.size() + 511) / 512;
    const std::size_t entries = streams.size() + 1;
    const std::size_t directorySectors = (entries * 128 + 511) / 512;
    std::size_t fatSectors = 1, difatSectors = 0;
    for (;;) {
        const std::size_t total = fatSectors + difatSectors + directorySectors + dataSectors;
        const std::size_t neededFat = (total + 127) / 128;
        const std::size_t neededDifat = neededFat > 109 ? (neededFat - 109 + 126) / 127 : 0;
        if (neededFat == fatSectors && neededDifat == difatSectors) break;
        fatSectors = neededFat;
        difatSectors = neededDifat;
    }
    // Layout: DIFAT sectors, FAT sectors, directory, then each stream.
    std::vector<std::uint32_t> fat(fatSectors * 128, Free);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < difatSectors; ++i) fat[next++] = DifatSector;
    const std::uint32_t firstFat = next;
    for (std::size_t i = 0; i < fatSectors; ++i) fat[next++] = FatSector;
    auto chain = [&](std::size_t count) {
        const std::uint32_t start = next;
        for (std::size_t i = 0; i < count; ++i, ++next) fat[next] = i + 1 < count ? next + 1 : End;
        return count ? start : End;
    };
    const std::uint32_t firstDirectory = chain(directorySectors);
    std::vector<std::uint32_t> starts;
    for (const auto& s : streams) starts.push_back(chain((s.second.size() + 511) / 512));

    std::string header(512, '\0');
    const unsigned char signature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(header.data(), signature, 8);
    auto put = [](std::string& s, std::size_t at, const std::string& bytes) { s.replace(at, bytes.size(), bytes); };
    put(header, 0x18, U16le(0x003E));
    put(header, 0x1A, U16le(3));
    put(header, 0x1C, U16le(0xFFFE));
    put(header, 0x1E, U16le(9));
    put(header, 0x20, U16le(6));
    put(header, 0x2C, U32le(static_cast<std::uint32_t>(fatSectors)));
    put(header, 0x30, U32le(firstDirectory));
    put(header, 0x38, U32le(4096));
    put(header, 0x3C, U32le(End));
    put(header, 0x44, U32le(difatSectors ? 0 : End));
    put(header, 0x48, U32le(static_cast<std::uint32_t>(difatSectors)));
    for (std::size_t i = 0; i < 109; ++i)
        put(header, 0x4C + 4 * i, U32le(i < fatSectors ? firstFat + static_cast<std::uint32_t>(i) : Free));

    std::string body;
    for (std::size_t d = 0; d < difatSectors; ++d) {
        std::string sector;
        for (std::size_t i = 0; i < 127; ++i) {
            const std::size_t fatIndex = 109 + d * 127 + i;
            sector += U32le(fatIndex < fatSectors ? firstFat + static_cast<std::uint32_t>(fatIndex) : Free);
        }
        sector += U32le(d + 1 < difatSectors ? static_cast<std::uint32_t>(d + 1) : End);
        body += sector;
    }
    for (const std::uint32_t entry : fat) body += U32le(entry);
    std::string directory;
    auto entry = [&](const std::u16string& name, int type, std::uint32_t child, std::uint32_t right,
                     std::uint32_t start, std::uint32_t size) {
        std::string e(128, '\0');
        for (std::size_t i = 0; i < name.size() && i < 31; ++i) put(e, 2 * i, U16le(name[i]));
        put(e, 0x40, U16le(static_cast<unsigned>(2 * (std::min<std::size_t>(name.size(), 31) + 1))));
        e[0x42] = static_cast<char>(type);
        e[0x43] = 1;  // black
        put(e, 0x44, U32le(Free));
        put(e, 0x48, U32le(right));
        put(e, 0x4C, U32le(child));
        put(e, 0x74, U32le(start));
        put(e, 0x78, U32le(size));
        directory += e;
    };
    entry(u"Root Entry", 5, streams.empty() ? Free : 1, Free, End, 0);
    for (std::size_t i = 0; i < streams.size(); ++i)
        entry(streams[i].first, 2, Free, i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : Free, starts[i],
              static_cast<std::uint32_t>(streams[i].second.size()));
    directory.resize(directorySectors * 512, '\0');
    body += directory;
    for (const auto& s : streams) {
        std::string data = s.second;
        data.resize((data.size() + 511) / 512 * 512, '\0');
        body += data;
    }
    return header + body;
}

inline std::string BuildXls(const XlsBook& book) {
    return CompoundFileBytes({{book.biff8 ? u"Workbook" : u"Book", XlsStream(book)}});
}

}  // namespace WorkbookWriters
