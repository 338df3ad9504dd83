// .xlsx / .xlsm: the package relationships lead to the workbook part, whose first <sheet> (tab
// order, whatever its visibility) leads to the sheet part. The small parts (relationships,
// workbook, styles) are read whole with pugixml; the shared strings and the sheet, which grow
// with the data, are streamed.

#include "workbook/CellAddress.h"
#include "workbook/FormatTable.h"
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

// Upper bound of 16 MiB, given to every XmlPullReader here. It also caps the text gathered for one
// shared string, cell value or inline string, which is refused as TooLarge once it grows past it.
constexpr std::size_t MaxXmlToken = 16u << 20;

// Takes the part of a qualified name after its last colon, so prefixed and unprefixed spellings
// compare alike: "r:id" gives "id", "x:sheet" gives "sheet", and "sheet" stays as it is.
std::string_view LocalName(const char* name) {
    std::string_view view(name);
    const std::size_t colon = view.rfind(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

// Returns the first child whose local name matches, whatever its prefix, or a null node when there
// is none. Chained calls such as Child(root, "sheets").children() then simply find nothing.
pugi::xml_node Child(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_node child : node.children())
        if (LocalName(child.name()) == localName) return child;
    return {};
}

// The same search over attributes, used where the attribute carries a namespace prefix, as the
// sheet's r:id does.
pugi::xml_attribute AttributeOf(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_attribute a : node.attributes())
        if (LocalName(a.name()) == localName) return a;
    return {};
}

// Only the two xsd:boolean spellings of true count. An absent attribute gives an empty value and
// therefore false.
bool XmlTrue(std::string_view value) {
    return value == "1" || value == "true";
}

// Part names inside the package: targets are relative to the source part's folder unless they
// start with '/'; "." and ".." segments are resolved, percent escapes decoded.
std::string FolderOf(const std::string& part) {
    // Keeps the trailing slash so a file name can be appended directly: "xl/workbook.xml" gives
    // "xl/", and a part at the package root gives an empty folder.
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Example: source "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
// "xl/worksheets/sheet1.xml", and target "/xl/styles.xml" gives "xl/styles.xml". Target
// "../docProps/app.xml" joins to "xl/../docProps/app.xml"; the ".." removes "xl", leaving
// "docProps/app.xml".
std::string ResolvePart(const std::string& sourcePart, std::string_view target) {
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        // A percent escape needs both hex digits present, so a "%2" at the end or a "%zz" is
        // copied byte by byte. "%20" becomes a space, and i += 2 together with the loop's ++i
        // skips the two digits.
        if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(static_cast<unsigned char>(target[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(target.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            // Backslashes are taken as folder separators, so targets written with them still split
            // into segments.
            decoded.push_back(target[i] == '\\' ? '/' : target[i]);
        }
    }
    // A leading '/' means the path is relative to the package root. It is dropped because archive
    // part names carry no leading slash.
    std::string path = (!decoded.empty() && decoded[0] == '/') ? decoded.substr(1) : FolderOf(sourcePart) + decoded;
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The loop uses <= so that the text after the last slash is still taken as a segment. Empty
    // segments, from doubled or trailing slashes, are dropped, and so are "." segments.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            // A ".." with nothing left to remove is ignored, so the result never climbs above the
            // package root.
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

// The relationships part sits in a _rels folder beside its source: "xl/workbook.xml" gives
// "xl/_rels/workbook.xml.rels". The empty name gives "_rels/.rels", the package's own
// relationships, which is how Read asks for them.
std::string RelationshipsPartOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part : part.substr(slash + 1);
    return folder + "_rels/" + file + ".rels";
}

// One relationship as Read uses it: the trimmed type decides what the part is, and the target is
// already resolved to a full part name.
struct Relationship {
    std::string type;  // the last segment of the type URI: "officeDocument", "worksheet", ...
    std::string target;
};

// _xHHHH_ stands for the UTF-16 unit HHHH in the texts of a workbook; _x005F_ is the '_' that
// keeps a literal "_xHHHH_" from being read that way.
void DecodeEscapes(QString& text) {
    // Returns at once for the common text with no "_x" anywhere, which avoids a copy.
    if (text.indexOf(QLatin1StringView("_x"), 0, Qt::CaseInsensitive) < 0) return;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // An escape takes seven characters: '_', 'x' or 'X', four hex digits and '_'. For example,
        // "_x0041_" becomes "A". When any digit is not hex, ok is false, the underscore is copied
        // as an ordinary character, and scanning resumes at the next character.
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
                // Skips the rest of the escape. The decoded unit is never looked at again, so
                // "_x005F_x0041_" gives "_x0041_" rather than "A".
                i += 6;
                continue;
            }
        }
        out += c;
    }
    text = out;
}

// A conservative test on the raw bytes: it is true whenever some '_' is followed by 'x' or 'X',
// even when no full escape follows. A false result therefore means DecodeEscapes would change
// nothing.
bool HasEscapes(std::string_view utf8) {
    for (std::size_t at = utf8.find('_'); at != std::string_view::npos; at = utf8.find('_', at + 1))
        if (at + 1 < utf8.size() && (utf8[at + 1] == 'x' || utf8[at + 1] == 'X')) return true;
    return false;
}

// UTF-8 continuation bytes have the form 10xxxxxx.
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Well-formed UTF-8 decoded into scratch, its units in `units`; false for a byte order mark or
// anything malformed, which only Qt's own reading gives as it should (see Utf8Text).
bool DecodeUtf8(std::string_view utf8, std::u16string& scratch, QStringView& units) {
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    // A leading byte order mark makes this fail, so that Utf8Text lets Qt drop it.
    if (n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) return false;
    // UTF-8 never needs more UTF-16 units than bytes: sequences of one to three bytes give one
    // unit, and four bytes give two. So n units always suffice. The scratch buffer only grows and
    // is reused between calls, and units points into it until the next call.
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
            // Overlong three-byte forms and UTF-16 surrogate code points are refused.
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF)) return false;
            out[o++] = static_cast<char16_t>(u);
            i += 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < n && Continuation(p[i + 1]) && Continuation(p[i + 2]) &&
                   Continuation(p[i + 3])) {
            const unsigned u = ((c & 0x07u) << 18) | ((p[i + 1] & 0x3Fu) << 12) | ((p[i + 2] & 0x3Fu) << 6) |
                               (p[i + 3] & 0x3Fu);
            // Four-byte values outside U+10000..U+10FFFF are refused; the rest are split into a
            // surrogate pair. Example: U+1F600 minus 0x10000 is 0xF600, giving 0xD800 + 0x3D =
            // 0xD83D and 0xDC00 + 0x200 = 0xDE00.
            if (u < 0x10000 || u > 0x10FFFF) return false;
            out[o++] = static_cast<char16_t>(0xD800 + ((u - 0x10000) >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + ((u - 0x10000) & 0x3FF));
            i += 4;
        } else {
            // This branch catches any other lead byte, a stray continuation byte, and a sequence
            // cut off at the end of the text.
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
    // toString copies exactly o units out of the scratch buffer, so the result holds no spare
    // capacity.
    if (DecodeUtf8(utf8, scratch, units)) return units.toString();
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    text.squeeze();
    return text;
}

// A text of the workbook: UTF-8 with its _xHHHH_ escapes.
QString TextOf(std::string_view utf8, std::u16string& scratch) {
    QString text = Utf8Text(utf8, scratch);
    // Escapes are decoded after the UTF-8 conversion, on UTF-16 units, and only when the raw bytes
    // hint at one.
    if (HasEscapes(utf8)) DecodeEscapes(text);
    return text;
}

// Surrounding spaces, tabs and line breaks are ignored. from_chars takes a leading '-' but not
// '+', and the whole remaining text must be consumed, so "12a" and "1 2" fail. Values beyond the
// range of long long fail with an error code.
bool ParseInt(std::string_view text, long long& value) {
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
    // One leading '+' is allowed here. from_chars also accepts "inf" and "nan", which the isfinite
    // test then refuses. An overflowing text such as "1e400" fails with an out-of-range error.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() && std::isfinite(value);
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
    // The date part is read only when there are at least ten characters and the fifth one is '-',
    // as in YYYY-MM-DD. A text such as "12:30:00" is read as a time alone, with a day count of 0.
    if (text.size() >= 10 && text[4] == '-') {
        if (!number(i, 4, year) || text[i++] != '-' || !number(i, 2, month) || text[i++] != '-' || !number(i, 2, day))
            return false;
        hasDate = true;
    }
    // Either a 'T' or a space may separate the date from the time.
    if (i < text.size() && (text[i] == 'T' || text[i] == ' ')) ++i;
    if (i < text.size()) {
        // Once anything follows the date, hh:mm is required. Seconds are optional and may carry a
        // fraction; they are taken as the run of digits and dots after the second colon.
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
        // era, yoe, doy and doe count days in 400-year eras whose years start in March, so the
        // leap day falls at the end of a year. That is why y was moved back one year for January
        // and February.
        const int era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        const unsigned doy = static_cast<unsigned>((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        const long long z = static_cast<long long>(era) * 146097 + doe - 719468;
        // Adding 25569 turns the day count into a serial of the 1900 system, and adding 24107
        // turns it into a serial of the 1904 system. The two constants differ by 1462 days, the
        // gap between the two systems' first days.
        if (date1904) {
            days = static_cast<double>(z + 24107);
        } else {
            days = static_cast<double>(z + 25569);
            if (days < 61) days -= 1;  // before the spreadsheet's 29 February 1900
        }
        // Serials below zero fall before the system's first day and are refused. In the 1900
        // system, a day computed as 0 becomes -1 after the step above and is refused too.
        if (days < 0) return false;
    }
    // Example: the time-only text "12:30" gives days 0 and serial (12 * 3600 + 30 * 60) / 86400 =
    // 0.5208...
    serial = days + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

// A missing, unparsable or negative style attribute gives style 0.
inline std::size_t StyleIndex(bool hasStyle, std::string_view style) {
    long long s = 0;
    return hasStyle && ParseInt(style, s) && s >= 0 ? static_cast<std::size_t>(s) : 0;
}

// Read runs the private steps in a fixed order. They share state through the fields below: the
// archive, the builder that collects texts and cells, the format table, the shared string indices
// and the running cell position.
class XlsxReader {
public:
    // Source is whatever ZipArchive opens; the two functions at the end pass either a byte array
    // or a file path. The archive gets the inflated-byte limit, and the builder gets the whole set
    // of limits.
    template <typename Source>
    XlsxReader(const Source& source, const WorkbookLimits& limits)
        : limits_(limits), zip_(source, limits.inflatedBytes), builder_(limits), formats_(false) {}

    WorkbookLoad Read();

private:
    WorkbookFailure ReadXml(const std::string& part, pugi::xml_document& document, bool required);
    std::map<std::string, Relationship> ReadRelationships(const std::string& part);
    WorkbookFailure ReadStyles(const std::string& part);
    WorkbookFailure CheckDeclaredSize(const std::string& part);
    WorkbookFailure ReadSharedStrings(const std::string& part);
    bool AddSharedString(std::string_view utf8, WorkbookFailure& failure);
    WorkbookFailure ReadSheet(const std::string& part);
    WorkbookFailure StreamFailure(const XmlPullReader& reader) const;
    WorkbookFailure StartRow(bool hasReference, std::string_view reference);
    WorkbookFailure StartCell(bool hasReference, std::string_view reference, std::size_t style);
    bool FinishCell(std::string_view type, std::string_view value, bool hasInline, std::string_view inlineText);
    [[gnu::noinline]] bool FinishOtherCell(std::string_view type, std::string_view value, bool hasInline,
                                           std::string_view inlineText);
    std::uint32_t SharedStringText(std::string_view index) const;

    WorkbookLimits limits_;
    ZipArchive zip_;
    SheetBuilder builder_;
    // Number formats by style, filled by ReadStyles before the sheet is read.
    FormatTable formats_;
    // Given the builder and a format, it turns a number into a text index for FinishCell and
    // FinishOtherCell.
    NumberTextCache numbers_;
    std::vector<std::uint32_t> sharedStrings_;  // shared string -> text index
    std::u16string scratch_;                     // for decoding UTF-8

    // Where the last row and cell were, for records that do not say where they are.
    int row_ = 0, column_ = 0;
    // The cell being read.
    int cellRow_ = 0, cellColumn_ = 0;
    // Style index of the current cell, set by StartCell and used to pick the cell's format when
    // the cell is finished.
    std::size_t cellStyle_ = 0;
    // Copies of the t attribute, the <v> text and the <is> text. They are gathered over the cell's
    // events and consumed at its end tag.
    std::string cellType_, cellValue_, cellInline_;
    bool cellHasInline_ = false;
    // Text indices of "TRUE" and "FALSE". Each is 0 until a boolean cell first needs it, then
    // reused for every later boolean cell.
    std::uint32_t trueText_ = 0, falseText_ = 0;
    bool longSharedString_ = false;  // one is longer than a cell holds
};

WorkbookFailure XlsxReader::ReadXml(const std::string& part, pugi::xml_document& document, bool required) {
    const auto index = zip_.Locate(part);
    // A part missing from the archive is a failure only when it is required. Otherwise the empty
    // document makes every later lookup find nothing.
    if (!index) return required ? WorkbookFailure::Damaged : WorkbookFailure::None;
    std::string bytes;
    const WorkbookFailure failure = zip_.ReadPart(*index, limits_.partBytes, bytes);
    if (failure != WorkbookFailure::None) return failure;
    // No DOCTYPE handling: pugixml does not expand entities it does not know.
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_auto);
    // Running out of memory while parsing is reported as OutOfMemory; any other parse error is
    // reported as Damaged.
    if (parsed.status == pugi::status_out_of_memory) return WorkbookFailure::OutOfMemory;
    if (!parsed) return WorkbookFailure::Damaged;
    return WorkbookFailure::None;
}

std::map<std::string, Relationship> XlsxReader::ReadRelationships(const std::string& part) {
    std::map<std::string, Relationship> relationships;
    pugi::xml_document document;
    // Any failure reading the relationships part, including its absence, gives an empty map, so
    // callers fall back to default part names.
    if (ReadXml(RelationshipsPartOf(part), document, false) != WorkbookFailure::None) return relationships;
    for (pugi::xml_node r : document.document_element().children()) {
        if (LocalName(r.name()) != "Relationship") continue;
        // External targets point outside the package and are skipped.
        if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        std::string_view type = r.attribute("Type").value();
        const std::size_t slash = type.rfind('/');
        // Only the type URI's last segment is kept, so type URIs that differ only before their
        // last slash compare equal.
        if (slash != std::string_view::npos) type = type.substr(slash + 1);
        // Entries are keyed by Id, and a repeated Id keeps the later entry. Map order is by Id
        // text, so iteration in Read sees "rId10" before "rId2".
        relationships[r.attribute("Id").value()] = {std::string(type), ResolvePart(part, r.attribute("Target").value())};
    }
    return relationships;
}

WorkbookLoad XlsxReader::Read() {
    if (zip_.openFailure() != WorkbookFailure::None) return FailedLoad(zip_.openFailure());

    // The workbook part: named by the package relationships, else where it usually is.
    std::string workbookPart;
    // Picks the first officeDocument relationship, in Id order, whose target exists in the
    // archive.
    for (const auto& [id, r] : ReadRelationships(std::string()))
        if (r.type == "officeDocument" && zip_.Locate(r.target)) {
            workbookPart = r.target;
            break;
        }
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    // When there is no xlsx workbook part, an archive containing content.xml is handed to the
    // OpenDocument reader instead.
    if (!zip_.Locate(workbookPart))
        return zip_.Locate("content.xml") ? ReadOds(zip_, limits_) : FailedLoad(WorkbookFailure::NotWorkbook);

    pugi::xml_document workbook;
    if (const WorkbookFailure f = ReadXml(workbookPart, workbook, true); f != WorkbookFailure::None)
        return FailedLoad(f);
    const pugi::xml_node root = workbook.document_element();
    if (LocalName(root.name()) != "workbook") return FailedLoad(WorkbookFailure::NotWorkbook);
    // A missing workbookPr element or date1904 attribute gives an empty value, and therefore the
    // 1900 system.
    builder_.SetDate1904(XmlTrue(Child(root, "workbookPr").attribute("date1904").value()));
    pugi::xml_node first;
    for (pugi::xml_node s : Child(root, "sheets").children())
        if (LocalName(s.name()) == "sheet") {
            first = s;
            break;
        }
    // A workbook that lists no sheet cannot be shown, so it is reported as Damaged.
    if (!first) return FailedLoad(WorkbookFailure::Damaged);
    builder_.SetName(QString::fromUtf8(first.attribute("name").value()));
    const std::string_view state = first.attribute("state").value();
    builder_.SetState(state == "hidden"       ? QStringLiteral("hidden")
                      : state == "veryHidden" ? QStringLiteral("veryHidden")
                                              : QStringLiteral("visible"));

    const std::map<std::string, Relationship> relationships = ReadRelationships(workbookPart);
    std::string sheetPart, stylesPart, sharedStringsPart;
    // The sheet's r:id, matched by local name, selects its relationship. An unknown id leaves
    // sheetPart empty, and the check below then fails.
    const auto sheetRelationship = relationships.find(AttributeOf(first, "id").value());
    if (sheetRelationship != relationships.end()) sheetPart = sheetRelationship->second.target;
    // The first styles relationship and the first sharedStrings relationship, in Id order, win.
    for (const auto& [id, r] : relationships) {
        if (r.type == "styles" && stylesPart.empty()) stylesPart = r.target;
        if (r.type == "sharedStrings" && sharedStringsPart.empty()) sharedStringsPart = r.target;
    }
    // Without a relationship, these parts are looked for beside the workbook, for example
    // "xl/styles.xml" for "xl/workbook.xml".
    if (stylesPart.empty()) stylesPart = ResolvePart(workbookPart, "styles.xml");
    if (sharedStringsPart.empty()) sharedStringsPart = ResolvePart(workbookPart, "sharedStrings.xml");
    if (sheetPart.empty() || !zip_.Locate(sheetPart)) return FailedLoad(WorkbookFailure::Damaged);

    // The order matters. The size probe runs before anything is kept. Styles and shared strings
    // must be in place before the sheet, because each cell looks up its format and its shared
    // string as it is finished.
    if (const WorkbookFailure f = CheckDeclaredSize(sheetPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadStyles(stylesPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadSharedStrings(sharedStringsPart); f != WorkbookFailure::None) return FailedLoad(f);
    // Only a sheet failure carries the builder's reason.
    if (const WorkbookFailure f = ReadSheet(sheetPart); f != WorkbookFailure::None)
        return FailedLoad(f, SheetFormat::Excel, builder_.reason());

    WorkbookLoad load;
    load.sheet = builder_.Finish();
    return load;
}

WorkbookFailure XlsxReader::ReadStyles(const std::string& part) {
    pugi::xml_document document;
    // A missing styles part is not a failure; Finish is still called on the empty table.
    if (const WorkbookFailure f = ReadXml(part, document, false); f != WorkbookFailure::None) return f;
    const pugi::xml_node root = document.document_element();
    for (pugi::xml_node f : Child(root, "numFmts").children()) {
        if (LocalName(f.name()) != "numFmt") continue;
        // A numFmt without numFmtId is defined under id -1.
        formats_.DefineCode(f.attribute("numFmtId").as_int(-1), QString::fromUtf8(f.attribute("formatCode").value()));
    }
    for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
        if (LocalName(xf.name()) != "xf") continue;
        // Each xf in cellXfs adds one style, in document order. An xf without numFmtId uses format
        // 0.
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
    // Without a declared size, or with one no larger than the probe, the check is skipped.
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
        // Stream errors are left for ReadSheet to report.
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
                // A dimension of "A1:C10" spans 10 rows by 3 columns, 30 cells, while a single
                // reference such as "A1" spans one cell. abs makes a reversed range count the
                // same.
                const std::int64_t rows = std::abs(last.row - first.row) + 1;
                const std::int64_t columns = std::abs(last.column - first.column) + 1;
                largeDimension = rows * columns > limits_.cells;
            }
        } else if (name == "sheetData") {
            // Only a dimension read before sheetData counts, so without a large one the probe
            // stops here.
            if (!largeDimension) return WorkbookFailure::None;
            inSheetData = true;
        } else if (inSheetData && (name == "v" || name == "is")) {
            // Each <v> or <is> in the probed bytes counts as one value.
            ++values;
        }
    }
    if (!inSheetData || values == 0) return WorkbookFailure::None;
    // Example: 30000 values in the first 1048576 bytes of a part declared at 200 MiB estimate
    // 30000 * 200 = 6000000 values. With a limit of 1000000 cells, that is more than 1.5 times the
    // limit, so the result is TooLarge.
    const double estimate = static_cast<double>(values) * static_cast<double>(*declared) /
                            static_cast<double>(reader.offset());
    return estimate > 1.5 * static_cast<double>(limits_.cells) ? WorkbookFailure::TooLarge : WorkbookFailure::None;
}

WorkbookFailure XlsxReader::StreamFailure(const XmlPullReader&) const {
    // The archive's own stream failure takes precedence over calling the XML damaged.
    return zip_.streamFailure() != WorkbookFailure::None ? zip_.streamFailure() : WorkbookFailure::Damaged;
}


bool XlsxReader::AddSharedString(std::string_view utf8, WorkbookFailure& failure) {
    // More shared strings than the cell limit are refused as TooLarge.
    if (static_cast<std::int64_t>(sharedStrings_.size()) >= limits_.cells) {
        failure = WorkbookFailure::TooLarge;
        return false;
    }
    std::uint32_t text = 0;
    // Mostly plain UTF-8: decoded straight into the text block, without a string of its own.
    QStringView units;
    // The fast path applies when no escape is possible and the bytes are well-formed UTF-8: the
    // units go from scratch_ to the builder without a QString. Otherwise TextOf builds one and
    // lets Qt deal with a byte order mark or malformed bytes.
    const bool added = !HasEscapes(utf8) && DecodeUtf8(utf8, scratch_, units) ? builder_.AddText(units, text)
                                                                             : builder_.AddText(TextOf(utf8, scratch_), text);
    if (!added) {
        failure = builder_.failure();
        return false;
    }
    // Refused only when a cell of the sheet shows it: another sheet may be the one that does.
    if (builder_.text(text).size() > limits_.cellUnits) longSharedString_ = true;
    // A string's position in sharedStrings_ is its position among the <si> items. That position is
    // the number an s cell holds in its <v>.
    sharedStrings_.push_back(text);
    return true;
}

WorkbookFailure XlsxReader::ReadSharedStrings(const std::string& part) {
    const auto index = zip_.Locate(part);
    // A workbook without shared strings is accepted, and every s cell then maps to text 0.
    if (!index) return WorkbookFailure::None;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return failure;
    XmlPullReader reader(*stream, MaxXmlToken);
    std::string current;
    bool inItem = false, inText = false;
    // Nesting depth of <rPh> elements; text inside phonetic runs is not part of the string.
    int phonetic = 0;
    for (;;) {
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                const std::string_view name = reader.name();
                // Each <si> starts a new string. Every <t> text inside it, including those of
                // rich-text runs, is appended to current until </si>.
                if (SameName(name, "si")) {
                    inItem = true;
                    current.clear();
                } else if (SameName(name, "rPh")) {
                    ++phonetic;
                } else if (SameName(name, "t")) {
                    inText = inItem && phonetic == 0;
                }
                break;
            }
            case XmlPullReader::Event::EndElement: {
                const std::string_view name = reader.name();
                if (SameName(name, "t")) {
                    inText = false;
                } else if (SameName(name, "rPh")) {
                    --phonetic;
                } else if (SameName(name, "si") && inItem) {
                    inItem = false;
                    // A false from AddSharedString ends the read with the failure it set.
                    if (!AddSharedString(current, failure)) return failure;
                }
                break;
            }
            case XmlPullReader::Event::Text:
                if (inText) {
                    reader.AppendText(current);
                    // current grows across Text events and is refused once it passes the 16 MiB
                    // cap.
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
        // Row numbers outside 1..MaxRow are Damaged. Without r, the row follows the previous one:
        // after <row r="5">, a bare <row> is row 6.
        if (!ParseInt(reference, r) || r < 1 || r > CellAddress::MaxRow) return WorkbookFailure::Damaged;
        row_ = static_cast<int>(r);
    } else if (++row_ > CellAddress::MaxRow) {
        return WorkbookFailure::Damaged;
    }
    // Resetting the column puts the row's first cell without r in column 1.
    column_ = 0;
    return WorkbookFailure::None;
}

WorkbookFailure XlsxReader::StartCell(bool hasReference, std::string_view reference, std::size_t style) {
    if (hasReference) {
        const CellAddress::Cell cell = CellAddress::Parse(reference);
        if (!cell.valid()) return WorkbookFailure::Damaged;
        cellRow_ = cell.row;
        cellColumn_ = cell.column;
    } else {
        // Without r, the cell sits in the current row (row 1 when no row was seen), one column
        // right of the previous cell: after <c r="C2">, a bare <c> is D2.
        cellRow_ = row_ == 0 ? 1 : row_;
        cellColumn_ = column_ + 1;
        if (cellColumn_ > CellAddress::MaxColumn) return WorkbookFailure::Damaged;
    }
    // Both branches update row_ and column_, so a referenced cell also sets the position for the
    // unreferenced cells after it.
    row_ = cellRow_;
    column_ = cellColumn_;
    cellStyle_ = style;
    return WorkbookFailure::None;
}

// The text of the shared string whose index is written in `index`; 0 (no text) for an index that
// is not one of them.
inline std::uint32_t XlsxReader::SharedStringText(std::string_view index) const {
    long long i = -1;
    return ParseInt(index, i) && i >= 0 && i < static_cast<long long>(sharedStrings_.size())
               ? sharedStrings_[static_cast<std::size_t>(i)]
               : 0;
}

// The two kinds of cell that fill a sheet, a plain number and a shared string shown as it is,
// are finished here; every other kind by FinishOtherCell.
bool XlsxReader::FinishCell(std::string_view type, std::string_view value, bool hasInline,
                            std::string_view inlineText) {
    const NumberFormat& format = formats_.ForStyle(cellStyle_);
    std::uint32_t text = 0;
    double number = 0;
    // Untyped numbers go through numbers_, which formats the number under this style's format and
    // returns its text index.
    if (type.empty() && !value.empty() && ParseNumber(value, number)) {
        if (!numbers_.Text(builder_, format, number, text)) return false;
    } else if (type.size() == 1 && type[0] == 's' && format.showsTextAsStored()) {
        // The stored text index is used directly, so no new text is added per cell, and an unknown
        // index gives 0. The length needs checking only when some shared string is longer than a
        // cell holds.
        text = SharedStringText(value);
        if (longSharedString_ && !builder_.TextFitsCell(cellRow_, cellColumn_, builder_.text(text))) return false;
    } else {
        // Everything else goes to FinishOtherCell, including an untyped cell whose value is empty
        // or not a number, and a shared string under a format with a text section.
        return FinishOtherCell(type, value, hasInline, inlineText);
    }
    return builder_.AddCell(cellRow_, cellColumn_, text);
}

bool XlsxReader::FinishOtherCell(std::string_view type, std::string_view value, bool hasInline,
                                 std::string_view inlineText) {
    std::uint32_t text = 0;
    const NumberFormat& format = formats_.ForStyle(cellStyle_);
    // Applies the format's text section to the string, unless the format shows text as stored.
    auto addString = [&](QString shown) {
        if (!format.showsTextAsStored()) shown = format.FormatText(shown);
        return builder_.AddText(std::move(shown), text);
    };
    auto fromUtf8 = [](std::string_view bytes) {
        return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
    };
    if (type.empty()) {  // a number, or a text where one was expected
        double parsed = 0;
        // An empty value leaves text 0, which gives an empty cell; a value that is not a number is
        // kept as written.
        if (!value.empty()) {
            if (ParseNumber(value, parsed)) {
                if (!numbers_.Text(builder_, format, parsed, text)) return false;
            } else if (!builder_.AddText(fromUtf8(value), text)) {
                return false;
            }
        }
    } else if (type == "s") {  // under a format with a text section
        text = SharedStringText(value);
        // Only a known shared string is formatted; an unknown index keeps text 0.
        if (text != 0 && !format.showsTextAsStored() && !addString(builder_.text(text).toString())) return false;
    } else if (type == "inlineStr") {
        // The <is> text takes precedence; only without one is the <v> text used.
        if (hasInline && !addString(TextOf(inlineText, scratch_))) return false;
        if (!hasInline && !value.empty() && !addString(TextOf(value, scratch_))) return false;
    } else if (type == "str") {
        if (!addString(TextOf(value, scratch_))) return false;
    } else if (type == "b") {
        if (!value.empty()) {
            long long flag = 0;
            // "true" or any integer other than 0 gives TRUE. "0", "false" and anything unparsable
            // give FALSE.
            const bool isTrue = value == "true" || (ParseInt(value, flag) && flag != 0);
            std::uint32_t& cached = isTrue ? trueText_ : falseText_;
            // Each of TRUE and FALSE is added to the builder once, at its first use.
            if (cached == 0 && !builder_.AddText(isTrue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), cached))
                return false;
            text = cached;
        }
    } else if (type == "e") {
        // An error cell's value, such as "#DIV/0!", is shown as written.
        if (!builder_.AddText(fromUtf8(value), text)) return false;
    } else if (type == "d") {
        double serial = 0;
        if (!value.empty()) {
            // A date that parses is shown through the cell's format as a serial of the workbook's
            // date system; one that does not parse is kept as written.
            const QString shown = ParseIsoDate(value, builder_.date1904(), serial)
                                      ? format.FormatNumber(serial, builder_.date1904())
                                      : fromUtf8(value);
            if (!builder_.AddText(shown, text)) return false;
        }
    } else if (!value.empty()) {  // any other kind: a number too
        // Unknown types are treated like an untyped value.
        double number = 0;
        if (ParseNumber(value, number)) {
            if (!numbers_.Text(builder_, format, number, text)) return false;
        } else if (!builder_.AddText(fromUtf8(value), text)) {
            return false;
        }
    }
    // Whatever the kind, a text longer than a cell holds is not one a spreadsheet program wrote.
    if (!builder_.TextFitsCell(cellRow_, cellColumn_, builder_.text(text))) return false;
    return builder_.AddCell(cellRow_, cellColumn_, text);
}

WorkbookFailure XlsxReader::ReadSheet(const std::string& part) {
    const auto index = zip_.Locate(part);
    if (!index) return WorkbookFailure::Damaged;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return failure;
    XmlPullReader reader(*stream, MaxXmlToken);
    // Says which text events are kept: those of a <v>, or of a <t> inside <is> that lies outside
    // phonetic runs.
    enum class In { Nothing, Value, InlineText };
    bool inSheetData = false, inCell = false, inInline = false;
    int phonetic = 0;
    In in = In::Nothing;
    // Separate buffers keep the r, s and t views usable side by side while the cell's start tag is
    // handled.
    std::string decoded[3];  // attribute values whose references had to be decoded
    for (;;) {
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                const std::string_view name = reader.name();
                // Elements before <sheetData> are skipped. After </sheetData>, reading waits for
                // another sheetData start tag.
                if (!inSheetData) {
                    if (SameName(name, "sheetData")) inSheetData = true;
                    break;
                }
                if (SameName(name, "c")) {
                    std::string_view reference, style, type;
                    const bool hasReference = reader.Attribute("r", reference, decoded[0]);
                    const bool hasStyle = reader.Attribute("s", style, decoded[1]);
                    // The cell's position and style are settled at its start tag. Its value is
                    // gathered by later events and finished at </c>.
                    if (const WorkbookFailure f = StartCell(hasReference, reference, StyleIndex(hasStyle, style));
                        f != WorkbookFailure::None)
                        return f;
                    reader.Attribute("t", type, decoded[2]);
                    // The type is copied because FinishCell runs at the end tag, after later
                    // events have been read.
                    cellType_.assign(type);
                    // Cleared so that a cell without <v> or <is> does not inherit the previous
                    // cell's text.
                    cellValue_.clear();
                    cellInline_.clear();
                    cellHasInline_ = false;
                    inCell = true;
                } else if (inCell && SameName(name, "v")) {
                    in = In::Value;
                } else if (SameName(name, "row")) {
                    std::string_view reference;
                    const bool hasReference = reader.Attribute("r", reference, decoded[0]);
                    if (const WorkbookFailure f = StartRow(hasReference, reference); f != WorkbookFailure::None)
                        return f;
                } else if (inCell && SameName(name, "is")) {
                    inInline = true;
                    cellHasInline_ = true;
                } else if (inInline && SameName(name, "rPh")) {
                    // Phonetic depth is only counted inside <is>.
                    ++phonetic;
                } else if (inInline && SameName(name, "t") && phonetic == 0) {
                    in = In::InlineText;
                }
                break;
            }
            case XmlPullReader::Event::EndElement: {
                const std::string_view name = reader.name();
                if (SameName(name, "c") && inCell) {
                    inCell = false;
                    in = In::Nothing;
                    // A false from FinishCell leaves its reason in the builder, which supplies the
                    // failure.
                    if (!FinishCell(cellType_, cellValue_, cellHasInline_, cellInline_)) return builder_.failure();
                } else if (SameName(name, "v") || SameName(name, "t")) {
                    in = In::Nothing;
                } else if (SameName(name, "sheetData")) {
                    inSheetData = false;
                } else if (SameName(name, "rPh")) {
                    // The depth is never taken below zero.
                    if (phonetic > 0) --phonetic;
                } else if (SameName(name, "is")) {
                    inInline = false;
                }
                break;
            }
            case XmlPullReader::Event::Text:
                // Text may arrive in several events. Each one is appended until the element ends,
                // capped at 16 MiB.
                if (in == In::Value) {
                    reader.AppendText(cellValue_);
                    if (cellValue_.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                } else if (in == In::InlineText) {
                    reader.AppendText(cellInline_);
                    if (cellInline_.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                }
                break;
            case XmlPullReader::Event::End:
                // A sheet without sheetData adds no cells and still succeeds.
                return WorkbookFailure::None;
            case XmlPullReader::Event::Error:
                return StreamFailure(reader);
        }
    }
}

}  // namespace

// Reads a workbook held in memory.
WorkbookLoad ReadXlsx(const QByteArray& bytes, const WorkbookLimits& limits) {
    XlsxReader reader(bytes, limits);
    return reader.Read();
}

// Reads a workbook from a file path; the archive opens the file itself.
WorkbookLoad ReadXlsxFile(const QString& path, const WorkbookLimits& limits) {
    XlsxReader reader(path, limits);
    return reader.Read();
}
