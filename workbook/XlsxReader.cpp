// .xlsx / .xlsm: the package relationships lead to the workbook part, whose first <sheet> (tab
// order, whatever its visibility) leads to the sheet part. The small parts (relationships,
// workbook, styles) are read whole with pugixml; the shared strings and the sheet, which grow
// with the data, are streamed.

#include "workbook/CellAddress.h"
#include "workbook/FormatTable.h"
#include "workbook/MappedArray.h"
#include "workbook/NumberTextCache.h"
#include "workbook/SheetBuilder.h"
#include "workbook/WorkbookFormats.h"
#include "workbook/XmlPullReader.h"
#include "workbook/ZipArchive.h"

#include <pugixml.hpp>

#include <cctype>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <cstring>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t MaxXmlToken = 16u << 20;

std::string_view LocalName(const char* name) {
    std::string_view view(name);
    const std::size_t colon = view.rfind(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

pugi::xml_node Child(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_node child : node.children())
        if (LocalName(child.name()) == localName) return child;
    return {};
}

pugi::xml_attribute AttributeOf(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_attribute a : node.attributes())
        if (LocalName(a.name()) == localName) return a;
    return {};
}

bool XmlTrue(std::string_view value) {
    return value == "1" || value == "true";
}

// Part names inside the package: targets are relative to the source part's folder unless they
// start with '/'; "." and ".." segments are resolved, percent escapes decoded.
std::string FolderOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

std::string ResolvePart(const std::string& sourcePart, std::string_view target) {
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(static_cast<unsigned char>(target[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(target.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(target[i] == '\\' ? '/' : target[i]);
        }
    }
    std::string path = (!decoded.empty() && decoded[0] == '/') ? decoded.substr(1) : FolderOf(sourcePart) + decoded;
    std::vector<std::string> segments;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty()) segments.pop_back();
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string result;
    for (const std::string& s : segments) {
        if (!result.empty()) result.push_back('/');
        result += s;
    }
    return result;
}

std::string RelationshipsPartOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

struct Relationship {
    std::string type;  // the last segment of the type URI: "officeDocument", "worksheet", ...
    std::string target;
};

// _xHHHH_ stands for the UTF-16 unit HHHH in the texts of a workbook; _x005F_ is the '_' that
// keeps a literal "_xHHHH_" from being read that way.
void DecodeEscapes(QString& text) {
    if (text.indexOf(QLatin1StringView("_x"), 0, Qt::CaseInsensitive) < 0) return;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'_' && i + 6 < n && (text[i + 1] == u'x' || text[i + 1] == u'X') && text[i + 6] == u'_') {
            bool ok = true;
            unsigned value = 0;
            for (qsizetype k = i + 2; k < i + 6; ++k) {
                const char16_t h = text[k].unicode();
                unsigned d = 0;
                if (h >= u'0' && h <= u'9') d = h - u'0';
                else if (h >= u'a' && h <= u'f') d = h - u'a' + 10;
                else if (h >= u'A' && h <= u'F') d = h - u'A' + 10;
                else ok = false;
                value = value * 16 + d;
            }
            if (ok) {
                out += QChar(static_cast<char16_t>(value));
                i += 6;
                continue;
            }
        }
        out += c;
    }
    text = out;
}

bool HasEscapes(std::string_view utf8) {
    for (std::size_t at = utf8.find('_'); at != std::string_view::npos; at = utf8.find('_', at + 1))
        if (at + 1 < utf8.size() && (utf8[at + 1] == 'x' || utf8[at + 1] == 'X')) return true;
    return false;
}

bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Well-formed UTF-8 decoded into scratch, its units in `units`; false for a byte order mark or
// anything malformed, which only Qt's own reading gives as it should (see Utf8Text).
bool DecodeUtf8(std::string_view utf8, std::u16string& scratch, QStringView& units) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
    if (scratch.size() < n) scratch.resize(n);
    char16_t* out = scratch.data();
    std::size_t i = 0, o = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out[o++] = c;
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && Continuation(p[i + 1])) {
            out[o++] = static_cast<char16_t>(((c & 0x1F) << 6) | (p[i + 1] & 0x3F));
            i += 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < n && Continuation(p[i + 1]) && Continuation(p[i + 2])) {
            const unsigned u = ((c & 0x0Fu) << 12) | ((p[i + 1] & 0x3Fu) << 6) | (p[i + 2] & 0x3Fu);
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) return false;
            out[o++] = static_cast<char16_t>(u);
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n && Continuation(p[i + 1]) && Continuation(p[i + 2]) &&
                   Continuation(p[i + 3])) {
            const unsigned u = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                               (p[i + 3] & 0x3Fu);
            if (u < 0x10000 || u > 0x10FFFF) return false;
            out[o++] = static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
            i += 4;
        } else {
            return false;
        }
    }
    units = QStringView(out, static_cast<qsizetype>(o));
    return true;
}

// The text of UTF-8 bytes, holding exactly its characters (Qt's own conversion keeps room for
// one character per byte, three times what Chinese text needs). Well-formed UTF-8 is decoded
// here; a byte order mark or anything malformed is left to Qt, which drops the one and replaces
// the other, so the result is Qt's in every case.
QString Utf8Text(std::string_view utf8, std::u16string& scratch) {
    QStringView units;
    if (DecodeUtf8(utf8, scratch, units)) return units.toString();
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.squeeze();
    return text;
}

// A text of the workbook: UTF-8 with its _xHHHH_ escapes.
QString TextOf(std::string_view utf8, std::u16string& scratch) {
    QString text = Utf8Text(utf8, scratch);
    if (HasEscapes(utf8)) DecodeEscapes(text);
    return text;
}

[[gnu::noinline]] bool ParseInt(std::string_view text, long long& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

bool ParseNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
}

// Plain decimals ("95.5", "-7", "20140001"), by far the most of a sheet's numbers, read
// directly: up to 15 digits make an integer that a double holds exactly, and one division by an
// exact power of ten rounds correctly, so the value is the one from_chars gives. Anything else
// (exponents, blanks, more digits) goes to from_chars.
bool ParseNumberFast(std::string_view text, double& value) {
    static constexpr double PowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const char* p = text.data();
    const char* const end = p + text.size();
    const bool negative = p != end && *p == '-';
    if (negative) ++p;
    const char* const start = p;
    // At most 15 digits and a point.
    if (end - start > 16) return ParseNumber(text, value);
    std::uint64_t mantissa = 0;
    const char* point = nullptr;
    for (; p != end; ++p) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit < 10) {
            mantissa = mantissa * 10 + digit;
        } else if (*p == '.' && !point) {
            point = p;
        } else {
            return ParseNumber(text, value);
        }
    }
    const auto digits = (end - start) - (point ? 1 : 0);
    if (digits == 0 || digits > 15) return ParseNumber(text, value);
    const double magnitude = static_cast<double>(mantissa) / PowersOfTen[point ? end - point - 1 : 0];
    value = negative ? -magnitude : magnitude;
    return true;
}

// A non-negative index written as plain digits; anything else as ParseInt reads it. Read for
// nearly every cell (its style, its shared string): kept small enough to go inline.
[[gnu::always_inline]] inline bool ParseIndex(std::string_view text, long long& value) {
    if (text.empty() || text.size() > 15) return ParseInt(text, value);
    long long result = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return ParseInt(text, value);
        result = result * 10 + (c - '0');
    }
    value = result;
    return true;
}

// An ISO 8601 date and time (t="d" cells) as a serial day number of the workbook's system.
bool ParseIsoDate(std::string_view text, bool date1904, double& serial) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    auto number = [&](std::size_t& i, std::size_t digits, int& out) {
        if (i + digits > text.size()) return false;
        out = 0;
        for (std::size_t k = 0; k < digits; ++k) {
            const char c = text[i + k];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        i += digits;
        return true;
    };
    std::size_t i = 0;
    bool hasDate = false;
    if (text.size() >= 10 && text[4] == '-') {
        if (!number(i, 4, year) || text[i++] != '-' || !number(i, 2, month) || text[i++] != '-' || !number(i, 2, day))
            return false;
        hasDate = true;
    }
    if (i < text.size() && (text[i] == 'T' || text[i] == ' ')) ++i;
    if (i < text.size()) {
        if (!number(i, 2, hour) || i >= text.size() || text[i++] != ':' || !number(i, 2, minute)) return false;
        if (i < text.size() && text[i] == ':') {
            ++i;
            std::size_t end = i;
            while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || text[end] == '.')) ++end;
            if (!ParseNumber(text.substr(i, end - i), second)) return false;
            i = end;
        }
    }
    double days = 0;
    if (hasDate) {
        if (month < 1 || month > 12 || day < 1 || day > 31) return false;
        // days from civil (1970-01-01 = 0)
        const int y = year - (month <= 2);
        const int era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = static_cast<unsigned>((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        const long long z = static_cast<long long>(era) * 146097 + doe - 719468;
        if (date1904) {
            days = static_cast<double>(z + 24107);
        } else {
            days = static_cast<double>(z + 25569);
            if (days < 61) days -= 1;  // before the spreadsheet's 29 February 1900
        }
        if (days < 0) return false;
    }
    serial = days + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t SkipXmlSpace(std::string_view w, std::size_t i) {
    while (i < w.size() && IsXmlSpace(w[i])) ++i;
    return i;
}

// What reading ahead of the pull reader found at the window's start.
enum class Ahead {
    Read,      // a whole item of the expected shape
    NeedMore,  // the window ends inside it
    Other,     // anything else: the pull reader reads it
};

// The bytes at `at` are the name's. Names here are a few letters: compared in place, not by a
// call to the library for each tag.
inline bool NameAt(const char* at, std::string_view name) {
    for (std::size_t k = 0; k < name.size(); ++k)
        if (at[k] != name[k]) return false;
    return true;
}

// "</name>" (blanks allowed before the '>') at w[i]; the position after it in `end`.
Ahead EndTagAt(std::string_view w, std::size_t i, std::string_view name, std::size_t& end) {
    const std::size_t nameEnd = i + 2 + name.size();
    if (nameEnd < w.size() && w[i] == '<' && w[i + 1] == '/' && NameAt(w.data() + i + 2, name)) {
        if (w[nameEnd] == '>') {
            end = nameEnd + 1;
            return Ahead::Read;
        }
        const std::size_t j = SkipXmlSpace(w, nameEnd);
        if (j >= w.size()) return Ahead::NeedMore;
        if (w[j] != '>') return Ahead::Other;
        end = j + 1;
        return Ahead::Read;
    }
    // Short of the name's end: more may make it, unless what is there already differs.
    for (std::size_t k = i; k < nameEnd; ++k) {
        if (k >= w.size()) return Ahead::NeedMore;
        const char wanted = k == i ? '<' : k == i + 1 ? '/' : name[k - i - 2];
        if (w[k] != wanted) return Ahead::Other;
    }
    return Ahead::NeedMore;
}

// Text up to the next '<' from w[i]; the window must hold the '<'.
Ahead TextAt(std::string_view w, std::size_t i, std::string_view& text, std::size_t& end) {
    const void* lt = std::memchr(w.data() + i, '<', w.size() - i);
    if (!lt) return Ahead::NeedMore;
    end = static_cast<std::size_t>(static_cast<const char*>(lt) - w.data());
    text = w.substr(i, end - i);
    return Ahead::Read;
}

// What a byte of a value or an attribute value can be to the readers ahead, looked up once per
// byte instead of compared three ways.
enum ValueByte : unsigned char { Decoded = 1, EndsText = 2, EndsAttribute = 4 };

struct ValueBytes {
    unsigned char of[256] = {};
    constexpr ValueBytes() {
        of[static_cast<unsigned char>('&')] = Decoded | EndsAttribute;
        of[static_cast<unsigned char>('\r')] = Decoded;
        of[static_cast<unsigned char>('<')] = EndsText | EndsAttribute;
        of[static_cast<unsigned char>('"')] = EndsAttribute;
    }
};
constexpr ValueBytes ValueBytesOf;

// Where the bytes from `from` first hold one of the classes in `ends`, or `end`; the classes of
// the bytes before it in `seen`. Sixteen bytes are classed at a time while sixteen are left: the
// values and attributes of a sheet are mostly a few bytes, found in one step.
inline const char* FindValueEnd(const char* from, const char* end, unsigned char ends, unsigned char& seen) {
    const char* p = from;
#ifdef __SSE2__
    const __m128i quote = _mm_set1_epi8('"'), amp = _mm_set1_epi8('&'), lt = _mm_set1_epi8('<'),
                  cr = _mm_set1_epi8('\r');
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned ltMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lt)));
        const unsigned ampMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, amp)));
        const unsigned quoteMask = (ends & EndsAttribute) ? static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))) : 0u;
        const unsigned crMask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
        // '<' ends both; '"' and '&' end an attribute; '&' and CR are what decoding is for.
        const unsigned endMask = ltMask | quoteMask | ((ends & EndsAttribute) ? ampMask : 0u);
        const unsigned before = endMask ? (1u << __builtin_ctz(endMask)) - 1 : 0xFFFFu;
        if ((ampMask | crMask) & before) seen |= Decoded;
        if (endMask) return p + __builtin_ctz(endMask);
        p += 16;
    }
#endif
    for (; p != end; ++p) {
        const unsigned char k = ValueBytesOf.of[static_cast<unsigned char>(*p)];
        if (k & ends) break;
        seen |= k;
    }
    return p;
}

// The attributes of a cell tag that the reader takes, by the one letter of their names.
enum CellAttribute : int { Reference, Style, Type, CellAttributeCount };

struct CellAttributeSlots {
    signed char of[256] = {};
    constexpr CellAttributeSlots() {
        for (signed char& slot : of) slot = -1;
        of[static_cast<unsigned char>('r')] = Reference;
        of[static_cast<unsigned char>('s')] = Style;
        of[static_cast<unsigned char>('t')] = Type;
    }
};
constexpr CellAttributeSlots CellAttributeOf;

// A row's number as the row's reference writes it, when plainly written (1 to 7 digits, the
// first not 0): its cells' references mostly end in the same digits.
struct PlainRow {
    std::string_view digits;
    int number = 0;
};

// A cell's style as its s attribute gives it; 0 (the default style) without one or for one that
// is not an index.
inline std::size_t StyleIndex(bool hasStyle, std::string_view style) {
    long long s = 0;
    return hasStyle && ParseIndex(style, s) && s >= 0 ? static_cast<std::size_t>(s) : 0;
}

// Compared in place: the few digits of a row number, where a call to compare would cost more.
inline bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (a[k] != b[k]) return false;
    return true;
}

bool PlainRowDigits(std::string_view digits) {
    if (digits.empty() || digits.size() > 7 || digits[0] == '0') return false;
    for (const char c : digits)
        if (c < '0' || c > '9') return false;
    return true;
}

bool NeedsDecoding(std::string_view raw) {
    for (const char c : raw)
        if (ValueBytesOf.of[static_cast<unsigned char>(c)] & Decoded) return true;
    return false;
}

// An element holding only text: <name attributes>text</name> or <name/>, at w[i].
Ahead TextElementAt(std::string_view w, std::size_t i, XmlStartTag& tag, std::string_view name,
                    std::string_view& text, std::size_t& end) {
    // Mostly <v> or <t> without attributes.
    const std::size_t bareEnd = i + 1 + name.size();
    if (bareEnd < w.size() && w[bareEnd] == '>' && NameAt(w.data() + i + 1, name)) {
        if (const Ahead a = TextAt(w, bareEnd + 1, text, i); a != Ahead::Read) return a;
        return EndTagAt(w, i, name, end);
    }
    switch (tag.Scan(w.data() + i, w.size() - i)) {
        case XmlStartTag::Result::NeedMore: return Ahead::NeedMore;
        case XmlStartTag::Result::Malformed: return Ahead::Other;
        case XmlStartTag::Result::Read: break;
    }
    if (tag.fullName != name) return Ahead::Other;
    i += tag.length;
    text = {};
    if (tag.selfClosing) {
        end = i;
        return Ahead::Read;
    }
    if (const Ahead a = TextAt(w, i, text, i); a != Ahead::Read) return a;
    return EndTagAt(w, i, name, end);
}

class XlsxReader {
public:
    // readAhead: rows and shared strings of the usual shape are read straight from the pull
    // reader's window; without it every element goes through the pull reader's events, the plain
    // path the fast one is checked against.
    template <typename Source>
    XlsxReader(const Source& source, const WorkbookLimits& limits, bool readAhead = true)
        : limits_(limits), readAhead_(readAhead), zip_(source, limits.inflatedBytes), builder_(limits), formats_(false) {}

    WorkbookLoad Read();

private:
    // A cell as read ahead of the pull reader: views into its window, references undecoded.
    struct RawCell {
        std::string_view attribute[CellAttributeCount];  // r, s and t as written, where `has`
        bool has[CellAttributeCount] = {};
        std::string_view value, inlineText;
        bool hasInline = false;
        bool valueNeedsDecoding = false;
        std::size_t styleIndex = 0;  // the style its s attribute gives
        bool isNumber = false;       // a plain number, already read into `number`
        double number = 0;
    };

    WorkbookFailure ReadXml(const std::string& part, pugi::xml_document& document, bool required);
    std::map<std::string, Relationship> ReadRelationships(const std::string& part);
    WorkbookFailure ReadStyles(const std::string& part);
    WorkbookFailure CheckDeclaredSize(const std::string& part);
    WorkbookFailure ReadSharedStrings(const std::string& part);
    Ahead ReadSharedStringAhead(std::string_view w, std::size_t& length, WorkbookFailure& failure);
    bool AddSharedString(std::string_view utf8, WorkbookFailure& failure);
    WorkbookFailure ReadSheet(const std::string& part);
    Ahead ScanRowAhead(std::string_view w, std::size_t& length);
    static bool PlainRowTag(std::string_view w, std::string_view& reference, bool& hasReference, bool& selfClosing,
                            std::size_t& end);
    static bool PlainCellTag(std::string_view w, std::size_t i, RawCell& cell, bool& selfClosing, std::size_t& end);
    WorkbookFailure AddRowAhead();
    WorkbookFailure StreamFailure(const XmlPullReader& reader) const;
    WorkbookFailure StartRow(bool hasReference, std::string_view reference);
    WorkbookFailure StartCell(bool hasReference, std::string_view reference, std::size_t style);
    bool StartPlainCell(std::string_view reference, std::size_t style, const PlainRow& row);
    bool FinishCell(std::string_view type, std::string_view value, bool hasInline, std::string_view inlineText,
                    const double* number = nullptr);
    [[gnu::noinline]] bool FinishOtherCell(std::string_view type, std::string_view value, bool hasInline,
                                           std::string_view inlineText);
    std::uint32_t SharedStringText(std::string_view index) const;
    // Reads what the pull reader would: whole items of the usual shape, straight from its window.
    template <typename ReadOne>
    WorkbookFailure ReadAhead(XmlPullReader& reader, ReadOne readOne);

    WorkbookLimits limits_;
    bool readAhead_;
    ZipArchive zip_;
    SheetBuilder builder_;
    FormatTable formats_;
    NumberTextCache numbers_;
    MappedArray<std::uint32_t> sharedStrings_;  // shared string -> text index, grown in place
    std::u16string scratch_;                     // for decoding UTF-8

    // Where the last row and cell were, for records that do not say where they are.
    int row_ = 0, column_ = 0;
    // The cell being read by the pull reader.
    int cellRow_ = 0, cellColumn_ = 0;
    std::size_t cellStyle_ = 0;
    std::string cellType_, cellValue_, cellInline_;
    bool cellHasInline_ = false;
    std::uint32_t trueText_ = 0, falseText_ = 0;
    // The row read ahead.
    XmlStartTag tag_;
    std::string_view rowReference_;
    bool rowHasReference_ = false;
    std::vector<RawCell> rowCells_;
    std::string decodedValue_, decodedInline_;
};

WorkbookFailure XlsxReader::ReadXml(const std::string& part, pugi::xml_document& document, bool required) {
    const auto index = zip_.Locate(part);
    if (!index) return required ? WorkbookFailure::Damaged : WorkbookFailure::None;
    std::string bytes;
    const WorkbookFailure failure = zip_.ReadPart(*index, limits_.partBytes, bytes);
    if (failure != WorkbookFailure::None) return failure;
    // No DOCTYPE handling: pugixml does not expand entities it does not know.
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_auto);
    if (parsed.status == pugi::status_out_of_memory) return WorkbookFailure::OutOfMemory;
    if (!parsed) return WorkbookFailure::Damaged;
    return WorkbookFailure::None;
}

std::map<std::string, Relationship> XlsxReader::ReadRelationships(const std::string& part) {
    std::map<std::string, Relationship> relationships;
    pugi::xml_document document;
    if (ReadXml(RelationshipsPartOf(part), document, false) != WorkbookFailure::None) return relationships;
    for (pugi::xml_node r : document.document_element().children()) {
        if (LocalName(r.name()) != "Relationship") continue;
        if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        std::string_view type = r.attribute("Type").value();
        const std::size_t slash = type.rfind('/');
        if (slash != std::string_view::npos) type = type.substr(slash + 1);
        relationships[r.attribute("Id").value()] = {std::string(type), ResolvePart(part, r.attribute("Target").value())};
    }
    return relationships;
}

WorkbookLoad XlsxReader::Read() {
    if (zip_.openFailure() != WorkbookFailure::None) return FailedLoad(zip_.openFailure());

    // The workbook part: named by the package relationships, else where it usually is.
    std::string workbookPart;
    for (const auto& [id, r] : ReadRelationships(std::string()))
        if (r.type == "officeDocument" && zip_.Locate(r.target)) {
            workbookPart = r.target;
            break;
        }
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    if (!zip_.Locate(workbookPart))
        return zip_.Locate("content.xml") ? ReadOds(zip_, limits_) : FailedLoad(WorkbookFailure::NotWorkbook);

    pugi::xml_document workbook;
    if (const WorkbookFailure f = ReadXml(workbookPart, workbook, true); f != WorkbookFailure::None)
        return FailedLoad(f);
    const pugi::xml_node root = workbook.document_element();
    if (LocalName(root.name()) != "workbook") return FailedLoad(WorkbookFailure::NotWorkbook);
    LoadedSheet& sheet = builder_.sheet();
    sheet.date1904 = XmlTrue(Child(root, "workbookPr").attribute("date1904").value());
    pugi::xml_node first;
    for (pugi::xml_node s : Child(root, "sheets").children())
        if (LocalName(s.name()) == "sheet") {
            first = s;
            break;
        }
    if (!first) return FailedLoad(WorkbookFailure::Damaged);
    sheet.name = QString::fromUtf8(first.attribute("name").value());
    const std::string_view state = first.attribute("state").value();
    sheet.state = state == "hidden"       ? QStringLiteral("hidden")
                  : state == "veryHidden" ? QStringLiteral("veryHidden")
                                          : QStringLiteral("visible");

    const std::map<std::string, Relationship> relationships = ReadRelationships(workbookPart);
    std::string sheetPart, stylesPart, sharedStringsPart;
    const auto sheetRelationship = relationships.find(AttributeOf(first, "id").value());
    if (sheetRelationship != relationships.end()) sheetPart = sheetRelationship->second.target;
    for (const auto& [id, r] : relationships) {
        if (r.type == "styles" && stylesPart.empty()) stylesPart = r.target;
        if (r.type == "sharedStrings" && sharedStringsPart.empty()) sharedStringsPart = r.target;
    }
    if (stylesPart.empty()) stylesPart = ResolvePart(workbookPart, "styles.xml");
    if (sharedStringsPart.empty()) sharedStringsPart = ResolvePart(workbookPart, "sharedStrings.xml");
    if (sheetPart.empty() || !zip_.Locate(sheetPart)) return FailedLoad(WorkbookFailure::Damaged);

    if (const WorkbookFailure f = CheckDeclaredSize(sheetPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadStyles(stylesPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadSharedStrings(sharedStringsPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadSheet(sheetPart); f != WorkbookFailure::None) return FailedLoad(f);

    WorkbookLoad load;
    load.sheet = builder_.Finish();
    return load;
}

WorkbookFailure XlsxReader::ReadStyles(const std::string& part) {
    pugi::xml_document document;
    if (const WorkbookFailure f = ReadXml(part, document, false); f != WorkbookFailure::None) return f;
    const pugi::xml_node root = document.document_element();
    for (pugi::xml_node f : Child(root, "numFmts").children()) {
        if (LocalName(f.name()) != "numFmt") continue;
        formats_.DefineCode(f.attribute("numFmtId").as_int(-1), QString::fromUtf8(f.attribute("formatCode").value()));
    }
    for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
        if (LocalName(xf.name()) != "xf") continue;
        formats_.AddStyle(xf.attribute("numFmtId").as_int(0));
    }
    formats_.Finish();
    return WorkbookFailure::None;
}

// A sheet far past the cell limit is refused before anything of the workbook is kept, instead of
// after seconds of reading and the memory of millions of cells. What a file declares is believed
// only for this, and only when two declarations agree: the sheet's dimension must span more
// cells than the limit, and the cells in the first megabyte of its XML, counted against the
// inflated size the archive declares for it, must come to half as many again. A sheet with one
// stray cell far away has a large dimension but a small part; neither declaration ever decides
// what memory is taken.
WorkbookFailure XlsxReader::CheckDeclaredSize(const std::string& part) {
    constexpr std::uint64_t ProbeBytes = 1u << 20;
    const auto index = zip_.Locate(part);
    if (!index) return WorkbookFailure::None;
    const std::optional<std::uint64_t> declared = zip_.DeclaredSize(*index);
    if (!declared || *declared <= ProbeBytes) return WorkbookFailure::None;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return WorkbookFailure::None;  // the sheet's own reading says why
    XmlPullReader reader(*stream, MaxXmlToken);
    std::string reference;
    bool inSheetData = false, largeDimension = false;
    std::uint64_t values = 0;
    // A megabyte at most, whatever comes before the cells.
    while (reader.offset() < ProbeBytes) {
        const XmlPullReader::Event event = reader.Next();
        if (event == XmlPullReader::Event::End || event == XmlPullReader::Event::Error) return WorkbookFailure::None;
        if (event != XmlPullReader::Event::StartElement) continue;
        const std::string_view name = reader.name();
        if (!inSheetData && name == "dimension" && reader.Attribute("ref", reference)) {
            const std::size_t colon = reference.find(':');
            const CellAddress::Cell first = CellAddress::Parse(std::string_view(reference).substr(0, colon));
            const CellAddress::Cell last = colon == std::string::npos
                                               ? first
                                               : CellAddress::Parse(std::string_view(reference).substr(colon + 1));
            if (first.valid() && last.valid()) {
                const std::int64_t rows = std::abs(last.row - first.row) + 1;
                const std::int64_t columns = std::abs(last.column - first.column) + 1;
                largeDimension = rows * columns > limits_.cells;
            }
        } else if (name == "sheetData") {
            if (!largeDimension) return WorkbookFailure::None;
            inSheetData = true;
        } else if (inSheetData && (name == "v" || name == "is")) {
            ++values;
        }
    }
    if (!inSheetData || values == 0) return WorkbookFailure::None;
    const double estimate = static_cast<double>(values) * static_cast<double>(*declared) /
                            static_cast<double>(reader.offset());
    return estimate > 1.5 * static_cast<double>(limits_.cells) ? WorkbookFailure::TooLarge : WorkbookFailure::None;
}

WorkbookFailure XlsxReader::StreamFailure(const XmlPullReader&) const {
    return zip_.streamFailure() != WorkbookFailure::None ? zip_.streamFailure() : WorkbookFailure::Damaged;
}

// Items read ahead are at most this long; a longer one goes to the pull reader in pieces.
constexpr std::size_t MaxAhead = 1u << 20;
// What is asked of the window before an item is read: room for a usual row or item, doubled for a
// longer one. Whenever less is left, the rest is moved to the front of the window and more read
// behind it, so a small figure moves few bytes.
constexpr std::size_t FirstAhead = 4 * 1024;

template <typename ReadOne>
WorkbookFailure XlsxReader::ReadAhead(XmlPullReader& reader, ReadOne readOne) {
    std::size_t want = FirstAhead;
    while (reader.CanReadAhead()) {
        const std::string_view w = reader.Unread(want);
        const std::size_t start = SkipXmlSpace(w, 0);
        if (start > 0) {
            reader.Skip(start);  // blanks between elements mean nothing here
            continue;
        }
        if (w.empty()) return WorkbookFailure::None;
        std::size_t length = 0;
        WorkbookFailure failure = WorkbookFailure::None;
        switch (readOne(w, length, failure)) {
            case Ahead::Read:
                if (failure != WorkbookFailure::None) return failure;
                reader.Skip(length);
                want = FirstAhead;
                break;
            case Ahead::NeedMore:
                // The part ends inside the item, or the item is long: the pull reader reads it.
                if (w.size() < want || want >= MaxAhead) return WorkbookFailure::None;
                want *= 2;
                break;
            case Ahead::Other:
                return WorkbookFailure::None;
        }
    }
    return WorkbookFailure::None;
}

bool XlsxReader::AddSharedString(std::string_view utf8, WorkbookFailure& failure) {
    if (static_cast<std::int64_t>(sharedStrings_.size()) >= limits_.cells) {
        failure = WorkbookFailure::TooLarge;
        return false;
    }
    std::uint32_t text = 0;
    // Mostly plain UTF-8: decoded straight into the text block, without a string of its own.
    QStringView units;
    const bool added = !HasEscapes(utf8) && DecodeUtf8(utf8, scratch_, units) ? builder_.AddText(units, text)
                                                                             : builder_.AddText(TextOf(utf8, scratch_), text);
    if (!added) {
        failure = builder_.failure();
        return false;
    }
    sharedStrings_.push_back(text);
    return true;
}

// <si><t>text</t></si>, <si><t/></si> or <si/>: a plain item of the shared strings.
Ahead XlsxReader::ReadSharedStringAhead(std::string_view w, std::size_t& length, WorkbookFailure& failure) {
    std::size_t i = 0;
    bool itemClosed = false;
    if (w.size() >= 4 && std::memcmp(w.data(), "<si>", 4) == 0) {
        i = 4;  // mostly without attributes
    } else {
        switch (tag_.Scan(w.data(), w.size())) {
            case XmlStartTag::Result::NeedMore: return Ahead::NeedMore;
            case XmlStartTag::Result::Malformed: return Ahead::Other;
            case XmlStartTag::Result::Read: break;
        }
        if (tag_.fullName != "si") return Ahead::Other;
        i = tag_.length;
        itemClosed = tag_.selfClosing;
    }
    std::string_view text;
    if (!itemClosed) {
        i = SkipXmlSpace(w, i);
        if (i + 1 >= w.size()) return Ahead::NeedMore;
        if (w[i] == '<' && w[i + 1] != '/') {
            if (const Ahead a = TextElementAt(w, i, tag_, "t", text, i); a != Ahead::Read) return a;
            i = SkipXmlSpace(w, i);
        }
        if (const Ahead a = EndTagAt(w, i, "si", i); a != Ahead::Read) return a;
    }
    length = i;
    if (NeedsDecoding(text)) {
        decodedValue_.clear();
        AppendXmlText(text, decodedValue_);
        text = decodedValue_;
    }
    AddSharedString(text, failure);
    return Ahead::Read;
}

WorkbookFailure XlsxReader::ReadSharedStrings(const std::string& part) {
    const auto index = zip_.Locate(part);
    if (!index) return WorkbookFailure::None;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return failure;
    XmlPullReader reader(*stream, MaxXmlToken);
    std::string current;
    bool inItem = false, inText = false;
    int phonetic = 0, depth = 0;
    for (;;) {
        // Between items, the plain ones are read straight from the reader's window.
        if (readAhead_ && depth > 0 && !inItem && phonetic == 0) {
            const WorkbookFailure f = ReadAhead(reader, [this](std::string_view w, std::size_t& length,
                                                               WorkbookFailure& failure) {
                return ReadSharedStringAhead(w, length, failure);
            });
            if (f != WorkbookFailure::None) return f;
        }
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                ++depth;
                const std::string_view name = reader.name();
                if (name == "si") {
                    inItem = true;
                    current.clear();
                } else if (name == "rPh") {
                    ++phonetic;
                } else if (name == "t") {
                    inText = inItem && phonetic == 0;
                }
                break;
            }
            case XmlPullReader::Event::EndElement: {
                --depth;
                const std::string_view name = reader.name();
                if (name == "t") {
                    inText = false;
                } else if (name == "rPh") {
                    --phonetic;
                } else if (name == "si" && inItem) {
                    inItem = false;
                    if (!AddSharedString(current, failure)) return failure;
                }
                break;
            }
            case XmlPullReader::Event::Text:
                if (inText) {
                    reader.AppendText(current);
                    if (current.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                }
                break;
            case XmlPullReader::Event::End:
                return WorkbookFailure::None;
            case XmlPullReader::Event::Error:
                return StreamFailure(reader);
        }
    }
}

WorkbookFailure XlsxReader::StartRow(bool hasReference, std::string_view reference) {
    if (hasReference) {
        long long r = 0;
        if (!ParseIndex(reference, r) || r < 1 || r > CellAddress::MaxRow) return WorkbookFailure::Damaged;
        row_ = static_cast<int>(r);
    } else if (++row_ > CellAddress::MaxRow) {
        return WorkbookFailure::Damaged;
    }
    column_ = 0;
    return WorkbookFailure::None;
}

// Mostly a reference is one to three capital letters and then the row's own number, written as
// the row wrote it: compared, not read. False, with nothing changed, for any other.
inline bool XlsxReader::StartPlainCell(std::string_view reference, std::size_t style, const PlainRow& row) {
    if (row.digits.empty() || reference.size() <= row.digits.size()) return false;
    const std::size_t letters = reference.size() - row.digits.size();
    if (letters > 3) return false;
    int column = 0;
    for (std::size_t i = 0; i < letters; ++i) {
        if (reference[i] < 'A' || reference[i] > 'Z') return false;
        column = column * 26 + (reference[i] - 'A' + 1);
    }
    if (column > CellAddress::MaxColumn || !SameBytes(reference.substr(letters), row.digits)) return false;
    row_ = cellRow_ = row.number;
    column_ = cellColumn_ = column;
    cellStyle_ = style;
    return true;
}

WorkbookFailure XlsxReader::StartCell(bool hasReference, std::string_view reference, std::size_t style) {
    if (hasReference) {
        // Mostly one to three capital letters and a row number, read here; anything else as
        // CellAddress reads it.
        std::size_t i = 0;
        int column = 0;
        while (i < reference.size() && i < 3 && reference[i] >= 'A' && reference[i] <= 'Z')
            column = column * 26 + (reference[i++] - 'A' + 1);
        const std::size_t digitsStart = i;
        int number = 0;
        while (i < reference.size() && i < digitsStart + 7 && reference[i] >= '0' && reference[i] <= '9')
            number = number * 10 + (reference[i++] - '0');
        if (i == reference.size() && digitsStart > 0 && i > digitsStart && number >= 1 && number <= CellAddress::MaxRow &&
            column <= CellAddress::MaxColumn && reference[digitsStart] != '0') {
            cellRow_ = number;
            cellColumn_ = column;
        } else {
            const CellAddress::Cell cell = CellAddress::Parse(reference);
            if (!cell.valid()) return WorkbookFailure::Damaged;
            cellRow_ = cell.row;
            cellColumn_ = cell.column;
        }
    } else {
        cellRow_ = row_ == 0 ? 1 : row_;
        cellColumn_ = column_ + 1;
        if (cellColumn_ > CellAddress::MaxColumn) return WorkbookFailure::Damaged;
    }
    row_ = cellRow_;
    column_ = cellColumn_;
    cellStyle_ = style;
    return WorkbookFailure::None;
}

// The text of the shared string whose index is written in `index`; 0 (no text) for an index that
// is not one of them.
inline std::uint32_t XlsxReader::SharedStringText(std::string_view index) const {
    long long i = -1;
    return ParseIndex(index, i) && i >= 0 && i < static_cast<long long>(sharedStrings_.size())
               ? sharedStrings_[static_cast<std::size_t>(i)]
               : 0;
}

// `number`, when given, is the value already read as a number. The two kinds of cell that fill
// a sheet, a number already read and a shared string shown as it is, are finished here; every
// other kind by FinishOtherCell.
bool XlsxReader::FinishCell(std::string_view type, std::string_view value, bool hasInline,
                            std::string_view inlineText, const double* number) {
    const NumberFormat& format = formats_.ForStyle(cellStyle_);
    std::uint32_t text = 0;
    if (number && type.empty()) {
        if (!numbers_.Text(builder_, format, *number, text)) return false;
    } else if (type.size() == 1 && type[0] == 's' && format.showsTextAsStored()) {
        text = SharedStringText(value);
    } else {
        return FinishOtherCell(type, value, hasInline, inlineText);
    }
    return builder_.AddCell(cellRow_, cellColumn_, text);
}

bool XlsxReader::FinishOtherCell(std::string_view type, std::string_view value, bool hasInline,
                                 std::string_view inlineText) {
    std::uint32_t text = 0;
    const NumberFormat& format = formats_.ForStyle(cellStyle_);
    auto addString = [&](QString shown) {
        if (!format.showsTextAsStored()) shown = format.FormatText(shown);
        return builder_.AddText(std::move(shown), text);
    };
    auto fromUtf8 = [](std::string_view bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    if (type.empty()) {  // a number not read ahead
        double parsed = 0;
        if (!value.empty()) {
            if (ParseNumberFast(value, parsed)) {
                if (!numbers_.Text(builder_, format, parsed, text)) return false;
            } else if (!builder_.AddText(fromUtf8(value), text)) {
                return false;
            }
        }
    } else if (type == "s") {  // under a format with a text section
        text = SharedStringText(value);
        if (text != 0 && !format.showsTextAsStored() && !addString(builder_.text(text).toString())) return false;
    } else if (type == "inlineStr") {
        if (hasInline && !addString(TextOf(inlineText, scratch_))) return false;
        if (!hasInline && !value.empty() && !addString(TextOf(value, scratch_))) return false;
    } else if (type == "str") {
        if (!addString(TextOf(value, scratch_))) return false;
    } else if (type == "b") {
        if (!value.empty()) {
            long long flag = 0;
            const bool isTrue = value == "true" || (ParseInt(value, flag) && flag != 0);
            std::uint32_t& cached = isTrue ? trueText_ : falseText_;
            if (cached == 0 && !builder_.AddText(isTrue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), cached))
                return false;
            text = cached;
        }
    } else if (type == "e") {
        if (!builder_.AddText(fromUtf8(value), text)) return false;
    } else if (type == "d") {
        double serial = 0;
        if (!value.empty()) {
            const QString shown = ParseIsoDate(value, builder_.sheet().date1904, serial)
                                      ? format.FormatNumber(serial, builder_.sheet().date1904)
                                      : fromUtf8(value);
            if (!builder_.AddText(shown, text)) return false;
        }
    } else if (!value.empty()) {  // any other kind: a number too
        double number = 0;
        if (ParseNumberFast(value, number)) {
            if (!numbers_.Text(builder_, format, number, text)) return false;
        } else if (!builder_.AddText(fromUtf8(value), text)) {
            return false;
        }
    }
    return builder_.AddCell(cellRow_, cellColumn_, text);
}

// A row whose every part has the usual shape: <row attributes> then cells, each <c attributes/>
// or <c attributes> with any of <v>text</v>, <f>text</f> (or <f/>) and <is><t>text</t></is>,
// then </row>. Nothing is added until the whole row is known to be such; anything else in it
// (comments, prefixes, rich text, phonetic guides, stray text) leaves the row to the pull reader.
Ahead XlsxReader::ScanRowAhead(std::string_view w, std::size_t& length) {
    rowCells_.clear();
    std::size_t i = 0;
    bool rowClosed = false;
    if (!PlainRowTag(w, rowReference_, rowHasReference_, rowClosed, i)) {
        switch (tag_.Scan(w.data(), w.size())) {
            case XmlStartTag::Result::NeedMore: return Ahead::NeedMore;
            case XmlStartTag::Result::Malformed: return Ahead::Other;
            case XmlStartTag::Result::Read: break;
        }
        if (tag_.fullName != "row") return Ahead::Other;
        rowHasReference_ = tag_.Find("r", rowReference_);
        if (rowHasReference_ && rowReference_.find('&') != std::string_view::npos) return Ahead::Other;
        i = tag_.length;
        rowClosed = tag_.selfClosing;
    }
    if (rowClosed) {
        length = i;
        return Ahead::Read;
    }
    for (;;) {
        i = SkipXmlSpace(w, i);
        if (i + 1 >= w.size()) return Ahead::NeedMore;
        if (w[i] != '<') return Ahead::Other;
        if (w[i + 1] == '/') {
            if (const Ahead a = EndTagAt(w, i, "row", length); a != Ahead::Read) return a;
            return Ahead::Read;
        }
        RawCell& cell = rowCells_.emplace_back();
        bool selfClosing = false;
        if (std::size_t tagEnd = 0; PlainCellTag(w, i, cell, selfClosing, tagEnd)) {
            i = tagEnd;
        } else {
            cell = RawCell();
            switch (tag_.Scan(w.data() + i, w.size() - i)) {
                case XmlStartTag::Result::NeedMore: return Ahead::NeedMore;
                case XmlStartTag::Result::Malformed: return Ahead::Other;
                case XmlStartTag::Result::Read: break;
            }
            if (tag_.fullName != "c") return Ahead::Other;
            for (const XmlRawAttribute& a : tag_.attributes) {
                if (a.name.size() != 1) continue;
                // The first of each, as Find takes it.
                const int slot = CellAttributeOf.of[static_cast<unsigned char>(a.name[0])];
                if (slot < 0 || cell.has[slot]) continue;
                cell.has[slot] = true;
                cell.attribute[slot] = a.value;
                if (std::memchr(a.value.data(), '&', a.value.size())) return Ahead::Other;
            }
            i += tag_.length;
            selfClosing = tag_.selfClosing;
        }
        // Mostly <v>text</v></c> follows: read in one pass, each byte of the text classed once.
        if (!selfClosing && i + 3 <= w.size() && std::memcmp(w.data() + i, "<v>", 3) == 0) {
            const char* const text = w.data() + i + 3;
            const char* const windowEnd = w.data() + w.size();
            unsigned char seen = 0;
            const char* const q = FindValueEnd(text, windowEnd, EndsText, seen);
            if (windowEnd - q >= 8 && std::memcmp(q, "</v></c>", 8) == 0) {
                cell.value = std::string_view(text, static_cast<std::size_t>(q - text));
                cell.valueNeedsDecoding = (seen & Decoded) != 0;
                i = static_cast<std::size_t>(q + 8 - w.data());
                continue;
            }
        }
        if (!selfClosing) {
            bool haveValue = false;
            for (;;) {
                i = SkipXmlSpace(w, i);
                if (i + 1 >= w.size()) return Ahead::NeedMore;
                if (w[i] != '<') return Ahead::Other;
                if (w[i + 1] == '/') {
                    if (const Ahead a = EndTagAt(w, i, "c", i); a != Ahead::Read) return a;
                    break;
                }
                const char first = w[i + 1];
                if (first == 'v' || first == 'f') {
                    std::string_view text;
                    const std::string_view name = first == 'v' ? std::string_view("v") : std::string_view("f");
                    if (const Ahead a = TextElementAt(w, i, tag_, name, text, i); a != Ahead::Read) return a;
                    if (first == 'v') {
                        if (haveValue) return Ahead::Other;
                        haveValue = true;
                        cell.value = text;
                        cell.valueNeedsDecoding = NeedsDecoding(text);
                    }
                } else if (first == 'i') {
                    switch (tag_.Scan(w.data() + i, w.size() - i)) {
                        case XmlStartTag::Result::NeedMore: return Ahead::NeedMore;
                        case XmlStartTag::Result::Malformed: return Ahead::Other;
                        case XmlStartTag::Result::Read: break;
                    }
                    if (tag_.fullName != "is" || cell.hasInline) return Ahead::Other;
                    cell.hasInline = true;
                    i += tag_.length;
                    if (tag_.selfClosing) continue;
                    i = SkipXmlSpace(w, i);
                    if (i + 1 >= w.size()) return Ahead::NeedMore;
                    if (w[i] == '<' && w[i + 1] != '/') {
                        if (const Ahead a = TextElementAt(w, i, tag_, "t", cell.inlineText, i); a != Ahead::Read)
                            return a;
                        i = SkipXmlSpace(w, i);
                    }
                    if (const Ahead a = EndTagAt(w, i, "is", i); a != Ahead::Read) return a;
                } else {
                    return Ahead::Other;
                }
            }
        }
    }
}

// <row r="7" spans="1:10" x14ac:dyDescent="0.25"> (or "/>") in its plainest form: a single blank
// before each attribute, names of letters, digits and "_.-:", values in double quotes without
// references; the reference is the first attribute whose local name is r, as Find takes it.
// False for anything else, which the full tag scanner then reads; what this accepts, that would
// read alike.
bool XlsxReader::PlainRowTag(std::string_view w, std::string_view& reference, bool& hasReference, bool& selfClosing,
                             std::size_t& end) {
    const char* p = w.data();
    const std::size_t n = w.size();
    if (n < 5 || std::memcmp(p, "<row", 4) != 0) return false;
    hasReference = false;
    for (std::size_t j = 4;;) {
        if (j >= n) return false;
        if (p[j] == '>' || (p[j] == '/' && j + 1 < n && p[j + 1] == '>')) {
            selfClosing = p[j] == '/';
            end = j + (selfClosing ? 2 : 1);
            return true;
        }
        if (p[j] != ' ') return false;
        std::size_t k = j + 1, local = k;
        for (; k < n; ++k) {
            const char c = p[k];
            if (c == ':') {
                local = k + 1;
            } else if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                         c == '.' || c == '-')) {
                break;
            }
        }
        if (k == j + 1 || k + 1 >= n || p[k] != '=' || p[k + 1] != '"') return false;
        unsigned char seen = 0;
        const std::size_t close = static_cast<std::size_t>(FindValueEnd(p + k + 2, p + n, EndsAttribute, seen) - p);
        if (close >= n || p[close] != '"') return false;
        if (!hasReference && k - local == 1 && p[local] == 'r') {
            hasReference = true;
            reference = std::string_view(p + k + 2, close - k - 2);
        }
        j = close + 1;
    }
}

// <c r="B7" s="3" t="s"> (or "/>") in its plainest and most usual form: a single blank before
// each attribute, only r, s and t, each once, in double quotes, without references. False for
// anything else, which the full tag scanner then reads; what this accepts, that would read alike.
bool XlsxReader::PlainCellTag(std::string_view w, std::size_t i, RawCell& cell, bool& selfClosing, std::size_t& end) {
    const char* p = w.data();
    const std::size_t n = w.size();
    if (i + 2 >= n || p[i + 1] != 'c') return false;
    for (std::size_t j = i + 2;;) {
        if (j >= n) return false;
        if (p[j] == '>' || (p[j] == '/' && j + 1 < n && p[j + 1] == '>')) {
            selfClosing = p[j] == '/';
            end = j + (selfClosing ? 2 : 1);
            return true;
        }
        if (p[j] != ' ' || j + 4 >= n || p[j + 2] != '=' || p[j + 3] != '"') return false;
        const int slot = CellAttributeOf.of[static_cast<unsigned char>(p[j + 1])];
        if (slot < 0 || cell.has[slot]) return false;
        unsigned char seen = 0;
        const std::size_t k = static_cast<std::size_t>(FindValueEnd(p + j + 4, p + n, EndsAttribute, seen) - p);
        if (k >= n || p[k] != '"') return false;
        cell.has[slot] = true;
        cell.attribute[slot] = std::string_view(p + j + 4, k - j - 4);
        j = k + 1;
    }
}

WorkbookFailure XlsxReader::AddRowAhead() {
    if (const WorkbookFailure f = StartRow(rowHasReference_, rowReference_); f != WorkbookFailure::None) return f;
    const PlainRow row = rowHasReference_ && PlainRowDigits(rowReference_) ? PlainRow{rowReference_, row_} : PlainRow{};
    // The row's styles and plain numbers are read first and their cache sets asked for together.
    for (RawCell& cell : rowCells_) {
        cell.styleIndex = StyleIndex(cell.has[Style], cell.attribute[Style]);
        if (!cell.attribute[Type].empty() || cell.value.empty() || cell.valueNeedsDecoding) continue;
        cell.isNumber = ParseNumberFast(cell.value, cell.number);
        if (cell.isNumber) numbers_.Prefetch(formats_.ForStyle(cell.styleIndex), cell.number);
    }
    for (const RawCell& cell : rowCells_) {
        if (!(cell.has[Reference] && StartPlainCell(cell.attribute[Reference], cell.styleIndex, row)))
            if (const WorkbookFailure f = StartCell(cell.has[Reference], cell.attribute[Reference], cell.styleIndex);
                f != WorkbookFailure::None)
                return f;
        std::string_view value = cell.value, inlineText = cell.inlineText;
        if (cell.valueNeedsDecoding) {
            decodedValue_.clear();
            AppendXmlText(value, decodedValue_);
            value = decodedValue_;
        }
        if (NeedsDecoding(inlineText)) {
            decodedInline_.clear();
            AppendXmlText(inlineText, decodedInline_);
            inlineText = decodedInline_;
        }
        if (!FinishCell(cell.attribute[Type], value, cell.hasInline, inlineText, cell.isNumber ? &cell.number : nullptr))
            return builder_.failure();
    }
    return WorkbookFailure::None;
}

WorkbookFailure XlsxReader::ReadSheet(const std::string& part) {
    const auto index = zip_.Locate(part);
    if (!index) return WorkbookFailure::Damaged;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return failure;
    XmlPullReader reader(*stream, MaxXmlToken);
    enum class In { Nothing, Value, InlineText };
    bool inSheetData = false, inCell = false, inInline = false;
    int phonetic = 0;
    In in = In::Nothing;
    std::string attribute;
    for (;;) {
        // Between rows, the rows of the usual shape are read straight from the reader's window.
        if (readAhead_ && inSheetData && !inCell && !inInline && phonetic == 0 && in == In::Nothing) {
            const WorkbookFailure f = ReadAhead(reader, [this](std::string_view w, std::size_t& length,
                                                               WorkbookFailure& failure) {
                const Ahead a = ScanRowAhead(w, length);
                if (a == Ahead::Read) failure = AddRowAhead();
                return a;
            });
            if (f != WorkbookFailure::None) return f;
        }
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                const std::string_view name = reader.name();
                if (!inSheetData) {
                    if (name == "sheetData") inSheetData = true;
                    break;
                }
                if (name == "row") {
                    const bool hasReference = reader.Attribute("r", attribute);
                    if (const WorkbookFailure f = StartRow(hasReference, attribute); f != WorkbookFailure::None)
                        return f;
                } else if (name == "c") {
                    std::string reference, style;
                    const bool hasReference = reader.Attribute("r", reference);
                    const bool hasStyle = reader.Attribute("s", style);
                    if (const WorkbookFailure f = StartCell(hasReference, reference, StyleIndex(hasStyle, style));
                        f != WorkbookFailure::None)
                        return f;
                    if (!reader.Attribute("t", cellType_)) cellType_.clear();
                    cellValue_.clear();
                    cellInline_.clear();
                    cellHasInline_ = false;
                    inCell = true;
                } else if (inCell && name == "v") {
                    in = In::Value;
                } else if (inCell && name == "is") {
                    inInline = true;
                    cellHasInline_ = true;
                } else if (inInline && name == "rPh") {
                    ++phonetic;
                } else if (inInline && name == "t" && phonetic == 0) {
                    in = In::InlineText;
                }
                break;
            }
            case XmlPullReader::Event::EndElement: {
                const std::string_view name = reader.name();
                if (name == "sheetData") {
                    inSheetData = false;
                } else if (name == "v" || name == "t") {
                    in = In::Nothing;
                } else if (name == "rPh") {
                    if (phonetic > 0) --phonetic;
                } else if (name == "is") {
                    inInline = false;
                } else if (name == "c" && inCell) {
                    inCell = false;
                    in = In::Nothing;
                    if (!FinishCell(cellType_, cellValue_, cellHasInline_, cellInline_)) return builder_.failure();
                }
                break;
            }
            case XmlPullReader::Event::Text:
                if (in == In::Value) {
                    reader.AppendText(cellValue_);
                    if (cellValue_.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                } else if (in == In::InlineText) {
                    reader.AppendText(cellInline_);
                    if (cellInline_.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                }
                break;
            case XmlPullReader::Event::End:
                return WorkbookFailure::None;
            case XmlPullReader::Event::Error:
                return StreamFailure(reader);
        }
    }
}

}  // namespace

WorkbookLoad ReadXlsx(const QByteArray& bytes, const WorkbookLimits& limits) {
    XlsxReader reader(bytes, limits);
    return reader.Read();
}

WorkbookLoad ReadXlsxPlain(const QByteArray& bytes, const WorkbookLimits& limits) {
    try {
        XlsxReader reader(bytes, limits, false);
        return reader.Read();
    } catch (const std::bad_alloc&) {
        return FailedLoad(WorkbookFailure::OutOfMemory);
    }
}

WorkbookLoad ReadXlsxFile(const QString& path, const WorkbookLimits& limits) {
    XlsxReader reader(path, limits);
    return reader.Read();
}
