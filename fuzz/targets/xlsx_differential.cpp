// The .xlsx reader's fast path (rows and shared strings read ahead of the pull reader) against its
// plain path (every element through the pull reader's events): on any input both must give the
// same failure or the same sheet.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tools/workbook-writers/FuzzInputs.h"
#include "workbook/WorkbookFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace WorkbookWriters;
    const QByteArray bytes = XlsxFuzzBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    const WorkbookLoad fast = ReadXlsx(bytes, FuzzLimits());
    const WorkbookLoad plain = ReadXlsxPlain(bytes, FuzzLimits());
    if (const char* difference = LoadsDiffer(fast, plain)) {
        std::fprintf(stderr, "the fast and the plain path differ: %s\n", difference);
        std::abort();
    }
    return 0;
}
