/*
 * Turns workbook byte texts into QString by converting them to UTF-16LE with iconv. A decoder
 * holds one iconv handle for its code page, reopened only when SetCodepage receives a different
 * number. Code page 1200 needs no handle. A name that iconv refuses falls back to CP1252, and
 * bytes are read as Latin-1 when even that cannot be opened.
 */
#include "workbook/Codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace {
// The iconv name of a Windows code page number as spreadsheet files write it.
std::string IconvName(int codepage) {
    switch (codepage) {
        case 367: return "ASCII";
        case 1200: return "UTF-16LE";
        case 10000:
        case 32768: return "MACINTOSH";
        case 10001: return "SHIFT_JIS";
        case 10004: return "MACARABIC";
        case 10005: return "MACHEBREW";
        case 10006: return "MACGREEK";
        case 10007: return "MACCYRILLIC";
        case 10029: return "MACCENTRALEUROPE";
        case 10079: return "MACICELAND";
        case 10081: return "MACTURKISH";
        case 32769: return "CP1252";
        case 1361: return "JOHAB";
        case 20866: return "KOI8-R";
        case 21866: return "KOI8-U";
        case 65001: return "UTF-8";
        default: break;
    }
    // Any other number in 437..1258 is named "CP" plus the number; everything else falls back to
    // CP1252.
    if ((codepage >= 437 && codepage <= 1258) || codepage == 874) return "CP" + std::to_string(codepage);
    return "CP1252";
}

iconv_t Open(const std::string& name) {
    iconv_t handle = iconv_open("UTF-16LE", name.c_str());
    // iconv_open signals failure with (iconv_t)-1, never null.
    if (handle == reinterpret_cast<iconv_t>(-1)) handle = iconv_open("UTF-16LE", "CP1252");
    return handle;
}
}  // namespace

CodepageDecoder::CodepageDecoder(int codepage) {
    SetCodepage(codepage);
}

CodepageDecoder::~CodepageDecoder() {
    Close();
}

void CodepageDecoder::Close() {
    if (handle_) iconv_close(static_cast<iconv_t>(handle_));
    handle_ = nullptr;
}

void CodepageDecoder::SetCodepage(int codepage) {
    // A failed open leaves handle_ null, so asking again for the same number retries it.
    if (codepage == codepage_ && (handle_ || utf16_)) return;
    Close();
    codepage_ = codepage;
    utf16_ = codepage == 1200;
    if (utf16_) return;
    iconv_t handle = Open(IconvName(codepage));
    handle_ = handle == reinterpret_cast<iconv_t>(-1) ? nullptr : handle;
}

QString CodepageDecoder::Decode(const char* data, std::size_t size) {
    if (size == 0) return {};
    bool ascii = true;
    // When every byte is below 0x80, the bytes are read as Latin-1 and iconv is not used.
    for (std::size_t i = 0; i < size && ascii; ++i) ascii = static_cast<unsigned char>(data[i]) < 0x80;
    if (ascii) return QString::fromLatin1(data, static_cast<qsizetype>(size));
    // An odd trailing byte is dropped by size / 2.
    if (utf16_) return QString::fromUtf16(reinterpret_cast<const char16_t*>(data), static_cast<qsizetype>(size / 2));
    if (!handle_) return QString::fromLatin1(data, static_cast<qsizetype>(size));
    iconv_t handle = static_cast<iconv_t>(handle_);
    // Clears shift state left by an earlier call.
    iconv(handle, nullptr, nullptr, nullptr, nullptr);
    // When this buffer fills, iconv reports E2BIG; the converted part is appended and the loop
    // continues from where iconv stopped, with the buffer empty again.
    std::vector<char16_t> out(size + 4);
    QString result;
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    while (inLeft > 0) {
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t outLeft = out.size() * sizeof(char16_t);
        const std::size_t status = iconv(handle, &in, &inLeft, &outPtr, &outLeft);
        result.append(QStringView(out.data(), static_cast<qsizetype>((outPtr - reinterpret_cast<char*>(out.data())) / 2)));
        // Any return other than -1 means all remaining input was converted.
        if (status != static_cast<std::size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // An invalid or cut-off sequence: one replacement character for one byte.
        result.append(QChar(QChar::ReplacementCharacter));
        ++in;
        --inLeft;
        // Resets the state after skipping the byte, so the next sequence starts fresh.
        iconv(handle, nullptr, nullptr, nullptr, nullptr);
    }
    return result;
}
