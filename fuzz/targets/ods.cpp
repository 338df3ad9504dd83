// The .ods reader on arbitrary input taken as the content.xml of an OpenDocument archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/workbook-writers/FuzzInputs.h"
#include "tools/workbook-writers/ZipWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace WorkbookWriters;
    // The (pointer, size) constructor keeps every byte, NULs included, so the whole input reaches
    // content.xml.
    const std::string content(reinterpret_cast<const char*>(data), size);
    // A mimetype part naming the OpenDocument spreadsheet type sits beside the input, which stays
    // unchanged as content.xml.
    const std::string archive = BuildZip({{"mimetype", "application/vnd.oasis.opendocument.spreadsheet", true, ""},
                                          {"content.xml", content, false, ""}});
    const QByteArray bytes(archive.data(), static_cast<qsizetype>(archive.size()));
    // An abort makes libFuzzer record a crash and keep this input.
    if (SheetInvariantBreach(LoadWorkbookBytes(bytes, FuzzLimits()))) std::abort();
    return 0;
}
