#pragma once
// Texts of the older binary workbooks are bytes in the workbook's Windows code page (its
// CODEPAGE record; Windows-1252 when it has none). One decoder serves a whole workbook.

#include <QString>

#include <cstddef>

class CodepageDecoder {
public:
    explicit CodepageDecoder(int codepage = 1252);
    ~CodepageDecoder();
    CodepageDecoder(const CodepageDecoder&) = delete;
    CodepageDecoder& operator=(const CodepageDecoder&) = delete;

    void SetCodepage(int codepage);
    // Bytes that cannot be decoded become U+FFFD; decoding never fails.
    QString Decode(const char* data, std::size_t size);

private:
    void Close();

    int codepage_ = 0;
    void* handle_ = nullptr;  // iconv_t
    bool utf16_ = false;
};
