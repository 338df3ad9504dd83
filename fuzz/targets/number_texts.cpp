// The readers' number-text cache against formatting every number afresh: whatever numbers and
// formats come, in whatever order, each cell gets the text FormatNumber gives.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tools/workbook-writers/FuzzInputs.h"
#include "workbook/NumberTextCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The input: a format code of its own up to the first NUL, then records of a format's pick
    // and the number's eight bytes. A pick with its top bit set takes a small whole number
    // instead, so that numbers come back as they do down a column.
    static const char16_t* const Codes[] = {u"General",   u"0",  u"000000",      u"0.00",
                                            u"#,##0",     u"0%", u"yyyy-mm-dd",  u"yyyy\"年\"m\"月\"d\"日\"",
                                            u"[DBNum1]0", u"@",  u"0;(0);\"零\""};
    const auto* end = data + size;
    const auto* nul = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const auto* records = nul ? nul + 1 : end;
    std::vector<NumberFormat> formats;
    for (const char16_t* code : Codes) formats.emplace_back(QString::fromUtf16(code));
    formats.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(data), (nul ? nul : end) - data));

    SheetBuilder builder(WorkbookWriters::FuzzLimits());
    builder.SetDate1904(size % 2 == 1);
    NumberTextCache cache;
    for (const auto* at = records; end - at >= 9; at += 9) {
        const NumberFormat& format = formats[(at[0] & 0x7F) % formats.size()];
        double value = 0;
        if (at[0] & 0x80)
            value = static_cast<std::int8_t>(at[1]);
        else
            std::memcpy(&value, at + 1, sizeof value);
        std::uint32_t index = 0;
        if (!cache.Text(builder, format, value, index)) break;  // past the limits
        if (builder.text(index) != format.FormatNumber(value, builder.date1904())) std::abort();
    }
    return 0;
}
