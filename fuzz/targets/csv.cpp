// The delimited-text reader on arbitrary bytes, as a .csv file would hold them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tools/workbook-writers/FuzzInputs.h"
#include "workbook/WorkbookFormats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace WorkbookWriters;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (SheetInvariantBreach(ReadDelimitedText(bytes, FuzzLimits(), QStringLiteral("fuzz")))) std::abort();
    return 0;
}
