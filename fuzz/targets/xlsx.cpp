// The .xlsx reader on arbitrary input (see XlsxFuzzBytes for how input becomes an archive).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/workbook-writers/FuzzInputs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace WorkbookWriters;
    const QByteArray bytes = XlsxFuzzBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    if (SheetInvariantBreach(LoadWorkbookBytes(bytes, FuzzLimits()))) std::abort();
    return 0;
}
