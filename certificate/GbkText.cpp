/*
 * Converts between QString and GB18030 bytes through iconv. The Converter owns one iconv handle,
 * converts all it can, and skips undecodable input one unit at a time. Each thread opens its own
 * encoder and decoder on first use. ByteLength encodes only texts that hold a character outside
 * ASCII.
 */
#include "certificate/GbkText.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace {
class Converter {
public:
    Converter(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~Converter() {
        // iconv_open reports failure as (iconv_t)-1, so only a handle that really opened is
        // closed.
        if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts what it can; an invalid or incomplete sequence skips one input byte.
    QByteArray Run(const char* data, size_t size, size_t skipUnit) {
        QByteArray out;
        // A converter that failed to open yields an empty result for every input.
        if (handle_ == reinterpret_cast<iconv_t>(-1)) return out;
        // The shift state is reset, so nothing left over from an earlier text carries into this
        // one.
        iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        // Four output bytes per input byte covers either direction in one pass; should it still
        // run short, the E2BIG branch empties the buffer and goes on.
        std::vector<char> buffer(size * 4 + 16);
        char* in = const_cast<char*>(data);
        size_t inLeft = size;
        while (inLeft > 0) {
            char* outPtr = buffer.data();
            size_t outLeft = buffer.size();
            const size_t result = iconv(handle_, &in, &inLeft, &outPtr, &outLeft);
            // Output is kept even when iconv stopped on an error, so the text before a bad
            // sequence survives.
            out.append(buffer.data(), static_cast<qsizetype>(outPtr - buffer.data()));
            if (result != static_cast<size_t>(-1)) break;
            if (errno == E2BIG) continue;
            // Encoding skips 2 bytes (one UTF-16 unit) and decoding skips 1 byte; the min keeps a
            // skip from passing the end. A cut double-byte character at the end gives EINVAL,
            // loses its one byte, and ends the loop.
            const size_t skip = std::min(skipUnit, inLeft);  // EILSEQ or EINVAL
            in += skip;
            inLeft -= skip;
            iconv(handle_, nullptr, nullptr, nullptr, nullptr);
        }
        return out;
    }

private:
    iconv_t handle_;
};
}  // namespace

namespace Gbk {
QByteArray Encode(const QString& text) {
    if (text.isEmpty()) return {};
    thread_local Converter toGb("GB18030", "UTF-16LE");
    // Each UTF-16 unit is 2 bytes, so the byte count is twice the length.
    return toGb.Run(reinterpret_cast<const char*>(text.utf16()), static_cast<size_t>(text.size()) * 2, 2);
}

QString Decode(const QByteArray& bytes) {
    if (bytes.isEmpty()) return {};
    thread_local Converter fromGb("UTF-16LE", "GB18030");
    const QByteArray utf16 = fromGb.Run(bytes.constData(), static_cast<size_t>(bytes.size()), 1);
    return QString(reinterpret_cast<const QChar*>(utf16.constData()), utf16.size() / 2);
}

int ByteLength(const QString& text) {
    // ASCII is one byte each; only texts with other characters need the encoder.
    bool ascii = true;
    for (QChar c : text) {
        // The first character at 0x80 or above ends the scan: "ABC" counts 3 without encoding,
        // while a Chinese text is encoded and its bytes counted.
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    return ascii ? static_cast<int>(text.size()) : static_cast<int>(Encode(text).size());
}
}  // namespace Gbk
