// .xlsx / .xlsm: the package relationships lead to the workbook part, whose first <sheet> (tab
// order, whatever its visibility) leads to the sheet part. The small parts (relationships,
// workbook, styles) are read whole with pugixml; the shared strings and the sheet, which grow
// with the data, are streamed.

#include "platform/workbook/CellAddress.h"
#include "platform/workbook/FormatTable.h"
#include "platform/workbook/NumberTextCache.h"
#include "platform/workbook/SheetBuilder.h"
#include "platform/workbook/WorkbookFormats.h"
#include "platform/workbook/XmlPullReader.h"
#include "platform/workbook/ZipArchive.h"

#include <pugixml.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

// The cap on any single XML token read by the pull reader, and on the text collected for one
// shared string, cell value or inline text: 16 << 20 is 16,777,216 bytes.
constexpr std::size_t MaxXmlToken = 16u << 20;

// Drops a namespace prefix by cutting at the last colon, so "x:sheet" and "sheet" both give
// "sheet"; a name with no colon comes back whole.
std::string_view LocalName(const char* name) {
    std::string_view view(name);
    const std::size_t colon = view.rfind(':');
    return colon == std::string_view::npos ? view : view.substr(colon + 1);
}

// Returns the first child whose local name matches, or a null node; pugixml gives a null node
// empty attributes, so callers can chain .attribute(...).value() and get "".
pugi::xml_node Child(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_node child : node.children())
        if (LocalName(child.name()) == localName) return child;
    return {};
}

// Matches an attribute whatever its prefix, as with the relationship id on <sheet>, whose prefix
// is declared by the document.
pugi::xml_attribute AttributeOf(pugi::xml_node node, std::string_view localName) {
    for (pugi::xml_attribute a : node.attributes())
        if (LocalName(a.name()) == localName) return a;
    return {};
}

// Only "1" and "true" count; an empty or absent value, as from a null node, is false.
bool XmlTrue(std::string_view value) {
    return value == "1" || value == "true";
}

// Part names inside the package: targets are relative to the source part's folder unless they
// start with '/'; "." and ".." segments are resolved, percent escapes decoded.
std::string FolderOf(const std::string& part) {
    // Keeps the trailing slash so a relative target can be appended directly: "xl/workbook.xml"
    // gives "xl/", and a part at the top level gives "".
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// Percent escapes are decoded before the path is split, so "%2F" acts as a separator; the result
// has no leading slash and no empty, "." or ".." segments.
std::string ResolvePart(const std::string& sourcePart, std::string_view target) {
    std::string decoded;
    for (std::size_t i = 0; i < target.size(); ++i) {
        // An escape is decoded only when two hex digits follow the '%'; a trailing "%2" is copied
        // as it stands.
        if (target[i] == '%' && i + 2 < target.size() && std::isxdigit(static_cast<unsigned char>(target[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(target[i + 2]))) {
            decoded.push_back(static_cast<char>(std::stoi(std::string(target.substr(i + 1, 2)), nullptr, 16)));
            i += 2;
        } else {
            decoded.push_back(target[i] == '\\' ? '/' : target[i]);
        }
    }
    // Example: source "xl/workbook.xml" with target "worksheets/sheet1.xml" gives
    // "xl/worksheets/sheet1.xml", while "/xl/styles.xml" is taken from the package root and gives
    // "xl/styles.xml".
    std::string path = (!decoded.empty() && decoded[0] == '/') ? decoded.substr(1) : FolderOf(sourcePart) + decoded;
    std::vector<std::string> segments;
    std::size_t start = 0;
    // The loop runs while start <= size so that the segment after the last slash is also taken.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string segment = path.substr(start, slash - start);
        if (segment == "..") {
            // A ".." with nothing left to drop is ignored, so "../../a" resolved from the root is
            // just "a" and the result never climbs above the package.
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

// Example: "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels", and the package itself, named by
// "", gives "_rels/.rels".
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
    // Most texts contain no escape at all; these return at once, unchanged and uncopied.
    if (text.indexOf(QLatin1StringView("_x"), 0, Qt::CaseInsensitive) < 0) return;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // An escape needs seven units, '_', 'x' or 'X', four hex digits and '_', so i + 6 must
        // still be inside the text.
        if (c == u'_' && i + 6 < n && (text[i + 1] == u'x' || text[i + 1] == u'X') && text[i + 6] == u'_') {
            bool ok = true;
            unsigned value = 0;
            // Any non-hex digit clears ok, and then only the '_' is copied and scanning carries on
            // from the next unit.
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
                // Four hex digits fit one UTF-16 unit, so "_x000D_" becomes a CR; "_x005F_x0041_"
                // becomes '_' followed by the literal "x0041_", giving "_x0041_".
                out += QChar(static_cast<char16_t>(value));
                i += 6;
                continue;
            }
        }
        out += c;
    }
    text = out;
}

// Texts of the parts arrive as UTF-8 bytes; the escape pass runs after conversion, on UTF-16
// units.
QString TextOf(const std::string& utf8) {
    QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    DecodeEscapes(text);
    return text;
}

// Leading and trailing XML whitespace is ignored, and the rest must be consumed whole: " 12 "
// gives 12, while "12a", "+5" (from_chars takes no '+') and values past long long fail.
bool ParseInt(std::string_view text, long long& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' || text.front() == '\r'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (text.empty()) return false;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size();
}

// One leading '+' is dropped because from_chars rejects it; "1e3" gives 1000, while "inf", "nan"
// and values out of double's range are refused.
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

// An ISO 8601 date and time (t="d" cells) as a serial day number of the workbook's system.
bool ParseIsoDate(std::string_view text, bool date1904, double& serial) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    double second = 0;
    // Reads exactly digits decimal digits at i and moves i past them only on success.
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
    // The date part is read only when the text has at least ten characters and a '-' at index 4;
    // otherwise the text is taken as a time alone, so "12:30" gives 45000 / 86400 = 0.520833.
    if (text.size() >= 10 && text[4] == '-') {
        if (!number(i, 4, year) || text[i++] != '-' || !number(i, 2, month) || text[i++] != '-' || !number(i, 2, day))
            return false;
        hasDate = true;
    }
    // The separator between date and time may be 'T', a space, or nothing.
    if (i < text.size() && (text[i] == 'T' || text[i] == ' ')) ++i;
    if (i < text.size()) {
        // Hours and minutes are each exactly two digits; seconds are optional and may carry a
        // fraction, such as "08:15:30.5".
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
        // Only these ranges are checked: month 1 to 12 and day 1 to 31.
        if (month < 1 || month > 12 || day < 1 || day > 31) return false;
        // days from civil (1970-01-01 = 0)
        const int y = year - (month <= 2);
        const int era = (y >= 0 ? y : y - 399) / 400;
        const unsigned yoe = static_cast<unsigned>(y - era * 400);
        // Day of the year from 1 March: March gives (0 * 153 + 2) / 5 = 0, January gives (10 * 153
        // + 2) / 5 = 306.
        const unsigned doy = static_cast<unsigned>((153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1);
        const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
        // Example: 1970-01-01 gives y = 1969, era = 4, yoe = 369, doy = 306, doe = 135080, and z =
        // 584388 + 135080 - 719468 = 0.
        const long long z = static_cast<long long>(era) * 146097 + doe - 719468;
        if (date1904) {
            // In the 1904 system day 0 is 1904-01-01, which lies 24107 days before 1970-01-01.
            days = static_cast<double>(z + 24107);
        } else {
            // 1970-01-01 is serial 25569 in the 1900 system, a count that includes the
            // spreadsheet's 29 February 1900, so earlier dates are one day lower: 1900-02-28 gives
            // 60 - 1 = 59, while 1900-03-01 stays 61.
            days = static_cast<double>(z + 25569);
            if (days < 61) days -= 1;  // before the spreadsheet's 29 February 1900
        }
        // Dates before the system's first day give a negative serial and are refused; a time
        // alone, with days 0, always passes.
        if (days < 0) return false;
    }
    // The time is a fraction of a day: 06:00 adds 21600 / 86400 = 0.25.
    serial = days + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

// One reader serves one load: Read is meant to be called once, since styles, shared strings and
// text ids accumulate in its members.
class XlsxReader {
public:
    // Source is handed to ZipArchive, as the bytes of a workbook or a file path; the format table
    // starts without legacy defaults.
    template <typename Source>
    XlsxReader(const Source& source, const WorkbookLimits& limits)
        : limits_(limits), zip_(source, limits.inflatedBytes), builder_(limits), formats_(false) {}

    WorkbookLoad Read();

private:
    WorkbookFailure ReadXml(const std::string& part, pugi::xml_document& document, bool required);
    std::map<std::string, Relationship> ReadRelationships(const std::string& part);
    WorkbookFailure ReadStyles(const std::string& part);
    WorkbookFailure ReadSharedStrings(const std::string& part);
    WorkbookFailure ReadSheet(const std::string& part);
    WorkbookFailure StreamFailure(const XmlPullReader& reader) const;
    bool FinishCell();

    WorkbookLimits limits_;
    ZipArchive zip_;
    SheetBuilder builder_;
    FormatTable formats_;
    NumberTextCache numbers_;
    std::vector<std::uint32_t> sharedStrings_;  // shared string -> text index

    // The cell being read.
    int cellRow_ = 0, cellColumn_ = 0;
    // Index into the cellXfs styles, taken from the cell's s attribute; 0 when absent or
    // unreadable.
    std::size_t cellStyle_ = 0;
    // The t attribute, the text of <v>, and the text of the <t> elements under <is>, each cleared
    // at every <c>.
    std::string cellType_, cellValue_, cellInline_;
    bool cellHasInline_ = false;
    // Text ids for TRUE and FALSE, added on first use; 0 means not yet added.
    std::uint32_t trueText_ = 0, falseText_ = 0;
};

// An absent part is Damaged only when required; otherwise None is returned and the document stays
// empty.
WorkbookFailure XlsxReader::ReadXml(const std::string& part, pugi::xml_document& document, bool required) {
    const auto index = zip_.Locate(part);
    if (!index) return required ? WorkbookFailure::Damaged : WorkbookFailure::None;
    std::string bytes;
    // Each part read whole is bounded by limits_.partBytes.
    const WorkbookFailure failure = zip_.ReadPart(*index, limits_.partBytes, bytes);
    if (failure != WorkbookFailure::None) return failure;
    // No DOCTYPE handling: pugixml does not expand entities it does not know.
    const pugi::xml_parse_result parsed =
        document.load_buffer(bytes.data(), bytes.size(), pugi::parse_default & ~pugi::parse_doctype, pugi::encoding_auto);
    // Running out of memory is told apart from a part that does not parse.
    if (parsed.status == pugi::status_out_of_memory) return WorkbookFailure::OutOfMemory;
    if (!parsed) return WorkbookFailure::Damaged;
    return WorkbookFailure::None;
}

// Maps each relationship Id to its type and resolved target; an absent or unreadable .rels part
// gives an empty map, and a repeated Id keeps the later entry.
std::map<std::string, Relationship> XlsxReader::ReadRelationships(const std::string& part) {
    std::map<std::string, Relationship> relationships;
    pugi::xml_document document;
    if (ReadXml(RelationshipsPartOf(part), document, false) != WorkbookFailure::None) return relationships;
    for (pugi::xml_node r : document.document_element().children()) {
        if (LocalName(r.name()) != "Relationship") continue;
        // External targets point outside the package and can never name a part.
        if (std::string_view(r.attribute("TargetMode").value()) == "External") continue;
        std::string_view type = r.attribute("Type").value();
        const std::size_t slash = type.rfind('/');
        // Example: a type ending in ".../relationships/worksheet" is stored as "worksheet".
        if (slash != std::string_view::npos) type = type.substr(slash + 1);
        relationships[r.attribute("Id").value()] = {std::string(type), ResolvePart(part, r.attribute("Target").value())};
    }
    return relationships;
}

WorkbookLoad XlsxReader::Read() {
    // The archive is opened in the constructor, so a failure there is reported before any part is
    // read.
    if (zip_.openFailure() != WorkbookFailure::None) return FailedLoad(zip_.openFailure());

    // The workbook part: named by the package relationships, else where it usually is.
    std::string workbookPart;
    // The package relationships are those of the part named ""; the map is sorted by Id, so the
    // first officeDocument whose target exists, in Id order, is taken.
    for (const auto& [id, r] : ReadRelationships(std::string()))
        if (r.type == "officeDocument" && zip_.Locate(r.target)) {
            workbookPart = r.target;
            break;
        }
    if (workbookPart.empty()) workbookPart = "xl/workbook.xml";
    if (!zip_.Locate(workbookPart)) return FailedLoad(WorkbookFailure::NotWorkbook);

    pugi::xml_document workbook;
    if (const WorkbookFailure f = ReadXml(workbookPart, workbook, true); f != WorkbookFailure::None)
        return FailedLoad(f);
    const pugi::xml_node root = workbook.document_element();
    // Guards against a part that parses but is not a workbook, which might be another kind of
    // package.
    if (LocalName(root.name()) != "workbook") return FailedLoad(WorkbookFailure::NotWorkbook);
    LoadedSheet& sheet = builder_.sheet();
    // Without workbookPr or date1904, the 1900 system is used.
    sheet.date1904 = XmlTrue(Child(root, "workbookPr").attribute("date1904").value());
    pugi::xml_node first;
    // The first <sheet> in document order, whether hidden or not.
    for (pugi::xml_node s : Child(root, "sheets").children())
        if (LocalName(s.name()) == "sheet") {
            first = s;
            break;
        }
    if (!first) return FailedLoad(WorkbookFailure::Damaged);
    sheet.name = QString::fromUtf8(first.attribute("name").value());
    const std::string_view state = first.attribute("state").value();
    // Any state other than hidden and veryHidden, including none, is shown as visible.
    sheet.state = state == "hidden"       ? QStringLiteral("hidden")
                  : state == "veryHidden" ? QStringLiteral("veryHidden")
                                          : QStringLiteral("visible");

    const std::map<std::string, Relationship> relationships = ReadRelationships(workbookPart);
    std::string sheetPart, stylesPart, sharedStringsPart;
    const auto sheetRelationship = relationships.find(AttributeOf(first, "id").value());
    if (sheetRelationship != relationships.end()) sheetPart = sheetRelationship->second.target;
    // When several relationships share a type, the one with the lowest Id wins.
    for (const auto& [id, r] : relationships) {
        if (r.type == "styles" && stylesPart.empty()) stylesPart = r.target;
        if (r.type == "sharedStrings" && sharedStringsPart.empty()) sharedStringsPart = r.target;
    }
    // Without a relationship, both parts are looked for beside the workbook part, e.g.
    // "xl/styles.xml"; if they are absent too, the readers below carry on without them.
    if (stylesPart.empty()) stylesPart = ResolvePart(workbookPart, "styles.xml");
    if (sharedStringsPart.empty()) sharedStringsPart = ResolvePart(workbookPart, "sharedStrings.xml");
    if (sheetPart.empty() || !zip_.Locate(sheetPart)) return FailedLoad(WorkbookFailure::Damaged);

    // The order matters: FinishCell needs the format table finished and sharedStrings_ complete
    // before the first cell of the sheet.
    if (const WorkbookFailure f = ReadStyles(stylesPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadSharedStrings(sharedStringsPart); f != WorkbookFailure::None) return FailedLoad(f);
    if (const WorkbookFailure f = ReadSheet(sheetPart); f != WorkbookFailure::None) return FailedLoad(f);

    WorkbookLoad load;
    load.sheet = builder_.Finish();
    return load;
}

// An absent styles part leaves the document empty, so no codes or styles are added before Finish
// is still called.
WorkbookFailure XlsxReader::ReadStyles(const std::string& part) {
    pugi::xml_document document;
    if (const WorkbookFailure f = ReadXml(part, document, false); f != WorkbookFailure::None) return f;
    const pugi::xml_node root = document.document_element();
    for (pugi::xml_node f : Child(root, "numFmts").children()) {
        if (LocalName(f.name()) != "numFmt") continue;
        // A numFmt without numFmtId is defined under -1.
        formats_.DefineCode(f.attribute("numFmtId").as_int(-1), QString::fromUtf8(f.attribute("formatCode").value()));
    }
    for (pugi::xml_node xf : Child(root, "cellXfs").children()) {
        if (LocalName(xf.name()) != "xf") continue;
        // Styles are appended in document order, so a cell's s value is its xf's position in
        // cellXfs; an xf without numFmtId uses format 0.
        formats_.AddStyle(xf.attribute("numFmtId").as_int(0));
    }
    formats_.Finish();
    return WorkbookFailure::None;
}

WorkbookFailure XlsxReader::StreamFailure(const XmlPullReader&) const {
    // A failure of the compressed stream (for example a size limit) is reported as such; anything
    // else the pull reader stops at is Damaged.
    return zip_.streamFailure() != WorkbookFailure::None ? zip_.streamFailure() : WorkbookFailure::Damaged;
}

// Builds sharedStrings_, whose position i holds the builder's text id of shared string i; an
// absent part leaves it empty.
WorkbookFailure XlsxReader::ReadSharedStrings(const std::string& part) {
    const auto index = zip_.Locate(part);
    if (!index) return WorkbookFailure::None;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return failure;
    XmlPullReader reader(*stream, MaxXmlToken);
    std::string current;
    bool inItem = false, inText = false;
    // Depth of open <rPh> phonetic runs, whose <t> text is left out of the string.
    int phonetic = 0;
    for (;;) {
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                const std::string_view name = reader.name();
                if (name == "si") {
                    inItem = true;
                    current.clear();
                } else if (name == "rPh") {
                    ++phonetic;
                } else if (name == "t") {
                    // Both <si><t> and the runs of <si><r><t> are collected, so a rich-text string
                    // is its runs' text joined.
                    inText = inItem && phonetic == 0;
                }
                break;
            }
            case XmlPullReader::Event::EndElement: {
                const std::string_view name = reader.name();
                if (name == "t") {
                    inText = false;
                } else if (name == "rPh") {
                    --phonetic;
                } else if (name == "si" && inItem) {
                    inItem = false;
                    // The count of shared strings is capped at limits_.cells, the cell limit.
                    if (static_cast<std::int64_t>(sharedStrings_.size()) >= limits_.cells)
                        return WorkbookFailure::TooLarge;
                    std::uint32_t text = 0;
                    // Each string is stored once in the builder, and cells point at it by id; the
                    // builder's own failure is passed on.
                    if (!builder_.AddText(TextOf(current), text)) return builder_.failure();
                    sharedStrings_.push_back(text);
                }
                break;
            }
            case XmlPullReader::Event::Text:
                if (inText) {
                    reader.AppendText(current);
                    // The check follows the append, so a string may pass the cap by one event's
                    // text before reading stops.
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

// Turns the buffered cell into a text id by its t attribute and its style's format, then adds it
// to the builder; false only when the builder fails.
bool XlsxReader::FinishCell() {
    std::uint32_t text = 0;
    const NumberFormat& format = formats_.ForStyle(cellStyle_);
    auto addString = [&](QString value) {
        // The format's text section applies only when it changes the text; otherwise the text is
        // kept as stored.
        if (!format.showsTextAsStored()) value = format.FormatText(value);
        return builder_.AddText(std::move(value), text);
    };
    const std::string& type = cellType_;
    if (type == "s") {
        long long index = -1;
        // An unreadable or out-of-range index leaves text at 0, and the cell is still added.
        if (ParseInt(cellValue_, index) && index >= 0 && index < static_cast<long long>(sharedStrings_.size())) {
            text = sharedStrings_[static_cast<std::size_t>(index)];
            // The shared id is reused as it stands; a new text is added only when the format
            // changes it.
            if (text != 0 && !format.showsTextAsStored() && !addString(builder_.text(text))) return false;
        }
    } else if (type == "inlineStr") {
        // The text under <is> is used when present, else any <v> text.
        if (cellHasInline_ && !addString(TextOf(cellInline_))) return false;
        if (!cellHasInline_ && !cellValue_.empty() && !addString(TextOf(cellValue_))) return false;
    } else if (type == "str") {
        // A "str" cell holds a formula's string result in <v>.
        if (!addString(TextOf(cellValue_))) return false;
    } else if (type == "b") {
        if (!cellValue_.empty()) {
            long long flag = 0;
            // "true" or any non-zero integer is TRUE; "false", "0" and anything unreadable are
            // FALSE.
            const bool isTrue = cellValue_ == "true" || (ParseInt(cellValue_, flag) && flag != 0);
            std::uint32_t& cached = isTrue ? trueText_ : falseText_;
            // TRUE and FALSE are each added at most once per load, then shared by every boolean
            // cell.
            if (cached == 0 && !builder_.AddText(isTrue ? QStringLiteral("TRUE") : QStringLiteral("FALSE"), cached))
                return false;
            text = cached;
        }
    } else if (type == "e") {
        // An error value such as "#DIV/0!" is shown as written, with no format applied.
        if (!builder_.AddText(QString::fromUtf8(cellValue_.data(), static_cast<qsizetype>(cellValue_.size())), text))
            return false;
    } else if (type == "d") {
        double serial = 0;
        if (!cellValue_.empty()) {
            // A readable ISO date goes through the style's format as a serial day number of the
            // workbook's system; otherwise the stored text is shown.
            const QString shown = ParseIsoDate(cellValue_, builder_.sheet().date1904, serial)
                                      ? format.FormatNumber(serial, builder_.sheet().date1904)
                                      : QString::fromUtf8(cellValue_.data(), static_cast<qsizetype>(cellValue_.size()));
            if (!builder_.AddText(shown, text)) return false;
        }
    } else if (!cellValue_.empty()) {  // a number
        double value = 0;
        if (ParseNumber(cellValue_, value)) {
            // Formatting of numbers is cached in numbers_ by format and value.
            if (!numbers_.Text(builder_, format, value, text)) return false;
        } else if (!builder_.AddText(QString::fromUtf8(cellValue_.data(), static_cast<qsizetype>(cellValue_.size())),
                                     text)) {
            return false;
        }
    }
    // Every cell reaching here is added, even with text still 0.
    return builder_.AddCell(cellRow_, cellColumn_, text);
}

// Streams the sheet part; unlike the others it is required, and cells are handed to FinishCell as
// each </c> closes.
WorkbookFailure XlsxReader::ReadSheet(const std::string& part) {
    const auto index = zip_.Locate(part);
    if (!index) return WorkbookFailure::Damaged;
    WorkbookFailure failure = WorkbookFailure::None;
    std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
    if (!stream) return failure;
    XmlPullReader reader(*stream, MaxXmlToken);
    // Which text the next Text events belong to: the <v> value or an inline <t>.
    enum class In { Nothing, Value, InlineText };
    bool inSheetData = false, inCell = false, inInline = false;
    int phonetic = 0;
    In in = In::Nothing;
    int row = 0, column = 0;
    std::string attribute;
    for (;;) {
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                const std::string_view name = reader.name();
                // Elements before <sheetData>, such as the dimension and columns, are skipped.
                if (!inSheetData) {
                    if (name == "sheetData") inSheetData = true;
                    break;
                }
                if (name == "row") {
                    // An explicit r must be 1 to MaxRow; a row without r is the one after the
                    // previous row.
                    if (reader.Attribute("r", attribute)) {
                        long long r = 0;
                        if (!ParseInt(attribute, r) || r < 1 || r > CellAddress::MaxRow) return WorkbookFailure::Damaged;
                        row = static_cast<int>(r);
                    } else {
                        if (++row > CellAddress::MaxRow) return WorkbookFailure::Damaged;
                    }
                    // Column 0 makes the first cell without r in this row fall in column 1.
                    column = 0;
                } else if (name == "c") {
                    // An explicit reference such as "B3" sets both row and column; without one the
                    // cell is the next column of the current row, and a cell before any row falls
                    // in row 1.
                    if (reader.Attribute("r", attribute)) {
                        const CellAddress::Cell cell = CellAddress::Parse(std::string_view(attribute));
                        if (!cell.valid()) return WorkbookFailure::Damaged;
                        cellRow_ = cell.row;
                        cellColumn_ = cell.column;
                    } else {
                        cellRow_ = row == 0 ? 1 : row;
                        cellColumn_ = column + 1;
                        if (cellColumn_ > CellAddress::MaxColumn) return WorkbookFailure::Damaged;
                    }
                    // Example: in row 3, a cell "B3" followed by a cell without r gives C3, row 3
                    // column 3.
                    row = cellRow_;
                    column = cellColumn_;
                    // A missing, unreadable or negative s leaves style 0.
                    cellStyle_ = 0;
                    if (reader.Attribute("s", attribute)) {
                        long long s = 0;
                        if (ParseInt(attribute, s) && s >= 0) cellStyle_ = static_cast<std::size_t>(s);
                    }
                    // Without t the cell is a number; the type is cleared so the last cell's does
                    // not carry over.
                    if (!reader.Attribute("t", cellType_)) cellType_.clear();
                    cellValue_.clear();
                    cellInline_.clear();
                    cellHasInline_ = false;
                    inCell = true;
                } else if (inCell && name == "v") {
                    in = In::Value;
                } else if (inCell && name == "is") {
                    // Marks the cell as inline so FinishCell prefers this text over <v>.
                    inInline = true;
                    cellHasInline_ = true;
                } else if (inInline && name == "rPh") {
                    // Phonetic runs inside an inline string are left out, as in shared strings.
                    ++phonetic;
                } else if (inInline && name == "t" && phonetic == 0) {
                    in = In::InlineText;
                }
                break;
            }
            case XmlPullReader::Event::EndElement: {
                const std::string_view name = reader.name();
                // Elements after </sheetData> are ignored again by the check above.
                if (name == "sheetData") {
                    inSheetData = false;
                } else if (name == "v" || name == "t") {
                    in = In::Nothing;
                } else if (name == "rPh") {
                    // The guard keeps the depth from going negative on an unmatched </rPh>.
                    if (phonetic > 0) --phonetic;
                } else if (name == "is") {
                    inInline = false;
                } else if (name == "c" && inCell) {
                    inCell = false;
                    in = In::Nothing;
                    // The builder reports its own failure, such as passing a limit.
                    if (!FinishCell()) return builder_.failure();
                }
                break;
            }
            case XmlPullReader::Event::Text:
                if (in == In::Value) {
                    // Text is appended, so several Text events inside one <v> join into one value,
                    // capped as in shared strings.
                    reader.AppendText(cellValue_);
                    if (cellValue_.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                } else if (in == In::InlineText) {
                    reader.AppendText(cellInline_);
                    if (cellInline_.size() > MaxXmlToken) return WorkbookFailure::TooLarge;
                }
                break;
            case XmlPullReader::Event::End:
                // The sheet is complete when the stream ends without error.
                return WorkbookFailure::None;
            case XmlPullReader::Event::Error:
                return StreamFailure(reader);
        }
    }
}

}  // namespace

// Reads a workbook held in memory; each call uses a fresh reader.
WorkbookLoad ReadXlsx(const QByteArray& bytes, const WorkbookLimits& limits) {
    XlsxReader reader(bytes, limits);
    return reader.Read();
}

// Reads a workbook from a file path; each call uses a fresh reader.
WorkbookLoad ReadXlsxFile(const QString& path, const WorkbookLimits& limits) {
    XlsxReader reader(path, limits);
    return reader.Read();
}
