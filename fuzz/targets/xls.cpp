// The .xls reader on arbitrary input. Input that starts like a compound file is read as one, so
// the container reader is fuzzed; anything else becomes the Workbook stream of a well-formed
// compound file, so the BIFF record reader behind it is fuzzed directly.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/targets/WorkbookInvariants.h"
#include "tools/workbook-writers/XlsWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WorkbookLimits limits;
    limits.cells = 200'000;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const char signature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::string bytes;
    const bool bareStream = size >= 2 && data[0] == 0x09 && (data[1] == 0x00 || data[1] == 0x02 || data[1] == 0x04);
    if (input.substr(0, 8) == std::string_view(signature, 8) || bareStream) {
        bytes.assign(input);  // a compound file, or a bare BIFF2-4 worksheet stream
    } else {
        bytes = WorkbookWriters::CompoundFileBytes({{u"Workbook", std::string(input)}});
    }
    CheckLoadedSheet(LoadWorkbookBytes(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())), limits));
    return 0;
}
