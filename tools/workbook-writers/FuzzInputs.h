#pragma once
// How the workbook fuzz targets turn their input into workbook bytes, and what every loaded
// sheet must satisfy. Shared with the test suite, which replays every input that once broke a
// target (tests/workbook/fixtures/).

#include "workbook/Workbook.h"
#include "tools/workbook-writers/XlsWriter.h"
#include "tools/workbook-writers/XlsxWriter.h"

#include <QByteArray>

#include <string>
#include <string_view>

namespace WorkbookWriters {

// Limits small enough for a fuzzer's memory, large enough for every input it makes.
inline WorkbookLimits FuzzLimits() {
    WorkbookLimits limits;
    limits.cells = 200'000;
    limits.inflatedBytes = 64 << 20;
    return limits;
}

// Input that starts like a zip archive is read as one, so the container is fuzzed; anything
// else is cut at NUL bytes into the sheet, shared-string, styles and workbook parts of a
// well-formed archive, so the XML readers behind it are fuzzed (a mutated archive mostly stops
// at its checksums).
inline QByteArray XlsxFuzzBytes(std::string_view input) {
    if (input.substr(0, 2) == "PK") return QByteArray(input.data(), static_cast<qsizetype>(input.size()));
    std::string parts[4];
    std::size_t part = 0;
    for (const char c : input) {
        if (c == '\0' && part < 3) {
            ++part;
            continue;
        }
        parts[part].push_back(c);
    }
    XlsxBook book;
    book.sheets.push_back({"S", parts[0], "", ""});
    book.sharedStrings = parts[1];
    book.styles = parts[2];
    if (!parts[3].empty()) book.extra.push_back({"xl/workbook.xml", parts[3], true});
    std::vector<ZipEntry> entries = XlsxEntries(book);
    for (ZipEntry& e : entries) e.store = true;
    const std::string zip = BuildZip(entries);
    return QByteArray(zip.data(), static_cast<qsizetype>(zip.size()));
}

// Input that starts like a compound file (or a bare BIFF2-4 worksheet) is read as it is, so the
// container reader is fuzzed; anything else becomes the Workbook stream of a well-formed
// compound file, so the BIFF records behind it are fuzzed directly.
inline QByteArray XlsFuzzBytes(std::string_view input) {
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    const bool bareStream = input.size() >= 2 && input[0] == 0x09 && (input[1] == 0x00 || input[1] == 0x02 || input[1] == 0x04);
    if (input.substr(0, 8) == std::string_view(signature, 8) || bareStream)
        return QByteArray(input.data(), static_cast<qsizetype>(input.size()));
    const std::string bytes = CompoundFileBytes({{u"Workbook", std::string(input)}});
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Null when the load is sound, else what is wrong with it.
inline const char* SheetInvariantBreach(const WorkbookLoad& load) {
    if (!load.sheet) return load.failure == WorkbookFailure::None || load.reason.isEmpty() ? "a failure without a reason" : nullptr;
    const LoadedSheet& s = *load.sheet;
    if (s.textCount() == 0 || !s.TextViewAt(0).isEmpty()) return "text 0 is not the empty text";
    for (std::uint32_t i = 0; i < s.textCount(); ++i) {
        const QStringView text = s.TextViewAt(i);
        if (i > 0 && text.isEmpty()) return "an empty text besides text 0";
        if (text.data()[text.size()] != QChar(0)) return "a text not ended by a NUL";
    }
    if (!s.cells().empty() && s.isEmpty()) return "cells in an empty used range";
    const LoadedSheet::Cell* previous = nullptr;
    for (const LoadedSheet::Cell& cell : s.cells()) {
        if (cell.text == 0 || cell.text >= s.textCount()) return "a cell without a valid text";
        if (static_cast<int>(cell.row) < s.firstRow() || static_cast<int>(cell.row) > s.lastRow() ||
            static_cast<int>(cell.column) < s.firstColumn() || static_cast<int>(cell.column) > s.lastColumn())
            return "a cell outside the used range";
        if (previous && (previous->row > cell.row || (previous->row == cell.row && previous->column >= cell.column)))
            return "cells out of row-major order";
        const QString found = s.Text(static_cast<int>(cell.row), static_cast<int>(cell.column));
        if (found.constData() != s.TextViewAt(cell.text).data() || found.size() != s.TextViewAt(cell.text).size())
            return "a cell that lookup does not find";
        previous = &cell;
    }
    if (!s.cells().empty() && s.lastValueRow() != static_cast<int>(s.cells().back().row)) return "a wrong last value row";
    // Addresses around and outside the used range answer without reading out of bounds.
    for (const int row : {-1, 0, 1, s.firstRow(), s.lastRow(), s.lastRow() + 1, 1048577})
        for (const int column : {-1, 0, 1, s.firstColumn(), s.lastColumn(), s.lastColumn() + 1, 16385})
            if (!s.Text(row, column).isEmpty() && (row < s.firstRow() || row > s.lastRow())) return "text outside the used range";
    return nullptr;
}

}  // namespace WorkbookWriters
