// The .xlsx reader on arbitrary input. Input that starts like a zip archive is read as one, so
// the container is fuzzed; anything else is cut at NUL bytes into the sheet, shared-string,
// styles and workbook parts of a well-formed archive, so the XML readers behind it are fuzzed
// too (a mutated archive mostly stops at its checksums).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/targets/WorkbookInvariants.h"
#include "tools/workbook-writers/XlsxWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorkbookLimits limits;
    limits.cells = 200'000;
    limits.inflatedBytes = 64 << 20;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.substr(0, 2) == "PK") {
        CheckLoadedSheet(LoadWorkbookBytes(QByteArray(input.data(), static_cast<qsizetype>(size)), limits));
        return 0;
    }
    std::string parts[4];
    std::size_t part = 0;
    for (const char c : input) {
        if (c == '\0' && part < 3) {
            ++part;
            continue;
        }
        parts[part].push_back(c);
    }
    using namespace WorkbookWriters;
    XlsxBook book;
    book.sheets.push_back({"S", parts[0], "", ""});
    book.sharedStrings = parts[1];
    book.styles = parts[2];
    if (!parts[3].empty()) book.extra.push_back({"xl/workbook.xml", parts[3], true});
    std::vector<ZipEntry> entries = XlsxEntries(book);
    for (ZipEntry& e : entries) e.store = true;
    const std::string zip = BuildZip(entries);
    CheckLoadedSheet(LoadWorkbookBytes(QByteArray(zip.data(), static_cast<qsizetype>(zip.size())), limits));
    return 0;
}
