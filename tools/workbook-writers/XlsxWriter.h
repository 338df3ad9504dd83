/*
 * Builds an .xlsx package in memory. XlsxEntries turns an XlsxBook into zip entries in a fixed
 * order: content types, package relationships, workbook.xml and its relationships, the sheet
 * parts, the optional shared-string and styles parts, then the caller's extras. BuildXlsx zips
 * that list with BuildZip, and WriteXlsx saves the result to a file. WorksheetXml,
 * SharedStringsXml and StylesXml only make part bodies, which callers put into XlsxSheet.xml,
 * sharedStrings and styles. A sheet's part name is computed by the same rule in three loops, so
 * the content types, the relationships and the archive names always agree.
 */
#pragma once
// Minimal .xlsx packages for tests and benchmarks: the parts an office program needs, with the
// sheets' XML given by the caller, so a test can show one fault in one place.

#include "tools/workbook-writers/ZipWriter.h"

#include <fstream>
#include <string>
#include <vector>

namespace WorkbookWriters {

struct XlsxSheet {
    std::string name;
    std::string xml;            // the whole worksheet part
    // Written into the state attribute without escaping; empty leaves the attribute out.
    std::string state;          // "", "hidden" or "veryHidden"
    // Empty means worksheets/sheetN.xml, where N is the sheet's 1-based position in sheets; for
    // example, the third sheet gets worksheets/sheet3.xml. The value is placed unescaped into
    // attributes and archive names.
    std::string part;           // part name under xl/, e.g. "worksheets/sheet1.xml"
};

struct XlsxBook {
    std::vector<XlsxSheet> sheets;
    std::string sharedStrings;  // the whole part; omitted when empty
    std::string styles;         // the whole part; omitted when empty
    bool date1904 = false;
    // Matched by exact name against every generated entry, "[Content_Types].xml" and "_rels/.rels"
    // included.
    std::vector<ZipEntry> extra;  // further parts, or replacements of the ones above
};

inline const char* SpreadsheetNamespace() {
    return "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
}

// A worksheet part around the given <sheetData> content.
inline std::string WorksheetXml(const std::string& sheetData, const std::string& before = {}) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<worksheet xmlns=\"") +
           SpreadsheetNamespace() +
           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">" + before +
           "<sheetData>" + sheetData + "</sheetData></worksheet>";
}

// A shared-string part around the given <si> items.
inline std::string SharedStringsXml(const std::string& items, int count) {
    // Both count and uniqueCount take the one given number, so 3 writes count="3" uniqueCount="3";
    // the items are not counted here.
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"") +
           SpreadsheetNamespace() + "\" count=\"" + std::to_string(count) + "\" uniqueCount=\"" +
           std::to_string(count) + "\">" + items + "</sst>";
}

// A styles part with the given <numFmt> elements and one <xf> per numFmtId in cellXfs.
inline std::string StylesXml(const std::string& numFmts, const std::vector<int>& xfFormatIds) {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<styleSheet xmlns=\"") +
                      SpreadsheetNamespace() + "\">";
    // With no numFmts the element is left out entirely, and only built-in format ids are usable.
    if (!numFmts.empty()) xml += "<numFmts>" + numFmts + "</numFmts>";
    // One font, fill, border and cell style xf, so each cellXfs entry can point at index 0 of all
    // four.
    xml += "<fonts count=\"1\"><font><sz val=\"11\"/><name val=\"宋体\"/></font></fonts>"
           "<fills count=\"1\"><fill><patternFill patternType=\"none\"/></fill></fills>"
           "<borders count=\"1\"><border/></borders>"
           "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>";
    // A cell's s attribute indexes this list: with xfFormatIds {0, 14}, s="1" selects numFmtId 14.
    xml += "<cellXfs count=\"" + std::to_string(xfFormatIds.size()) + "\">";
    for (const int id : xfFormatIds) xml += "<xf numFmtId=\"" + std::to_string(id) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/>";
    xml += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>"
           "</styleSheet>";
    return xml;
}

// Only the sheet name goes through this, and it lands in a double-quoted attribute, so apostrophes
// can stay. Other bytes pass through, which keeps UTF-8 intact; for example, "A&B" becomes
// "A&amp;B".
inline std::string XmlEscape(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

inline std::vector<ZipEntry> XlsxEntries(const XlsxBook& book) {
    std::vector<ZipEntry> entries;
    std::string types =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    // Each sheet part needs its own Override: the xml Default gives only application/xml, which is
    // not a worksheet type.
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const XlsxSheet& s = book.sheets[i];
        const std::string part = s.part.empty() ? "worksheets/sheet" + std::to_string(i + 1) + ".xml" : s.part;
        types += "<Override PartName=\"/xl/" + part +
                 "\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    if (!book.sharedStrings.empty())
        types += "<Override PartName=\"/xl/sharedStrings.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    if (!book.styles.empty())
        types += "<Override PartName=\"/xl/styles.xml\" "
                 "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    types += "</Types>";
    entries.push_back({"[Content_Types].xml", types});
    entries.push_back({"_rels/.rels",
                       "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
                       "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
                       "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
                       "Target=\"xl/workbook.xml\"/></Relationships>"});
    std::string workbook = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<workbook xmlns=\"") +
                           SpreadsheetNamespace() +
                           "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // Written only when set; leaving workbookPr out keeps the 1900 date system.
    if (book.date1904) workbook += "<workbookPr date1904=\"1\"/>";
    workbook += "<sheets>";
    std::string rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    for (std::size_t i = 0; i < book.sheets.size(); ++i) {
        const XlsxSheet& s = book.sheets[i];
        // The same id joins the sheet element to its relationship; sheetId is also the 1-based
        // position, so ids are unique.
        const std::string id = "rIdSheet" + std::to_string(i + 1);
        const std::string part = s.part.empty() ? "worksheets/sheet" + std::to_string(i + 1) + ".xml" : s.part;
        // The name is escaped, but state and part are written as given.
        workbook += "<sheet name=\"" + XmlEscape(s.name) + "\" sheetId=\"" + std::to_string(i + 1) + "\"" +
                    (s.state.empty() ? std::string() : " state=\"" + s.state + "\"") + " r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id +
                "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" Target=\"" +
                part + "\"/>";
    }
    workbook += "</sheets></workbook>";
    // Targets here are relative to xl/, the folder of workbook.xml, so "sharedStrings.xml"
    // resolves to xl/sharedStrings.xml.
    if (!book.sharedStrings.empty())
        rels += "<Relationship Id=\"rIdStrings\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings\" "
                "Target=\"sharedStrings.xml\"/>";
    if (!book.styles.empty())
        rels += "<Relationship Id=\"rIdStyles\" "
                "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" "
                "Target=\"styles.xml\"/>";
    rels += "</Relationships>";
    entries.push_back({"xl/workbook.xml", workbook});
    entries.push_back({"xl/_rels/workbook.xml.rels", rels});
    // Sheets go into the archive last-first, so that zip order never stands in for tab order.
    for (std::size_t i = book.sheets.size(); i-- > 0;) {
        const XlsxSheet& s = book.sheets[i];
        const std::string part = s.part.empty() ? "worksheets/sheet" + std::to_string(i + 1) + ".xml" : s.part;
        entries.push_back({"xl/" + part, s.xml});
    }
    if (!book.sharedStrings.empty()) entries.push_back({"xl/sharedStrings.xml", book.sharedStrings});
    if (!book.styles.empty()) entries.push_back({"xl/styles.xml", book.styles});
    // An extra replaces every entry of the same name. If extra holds two entries of one new name,
    // the first is appended, and the second then replaces it, so the later one wins.
    for (const ZipEntry& e : book.extra) {
        bool replaced = false;
        for (ZipEntry& existing : entries)
            if (existing.name == e.name) {
                existing = e;
                replaced = true;
            }
        if (!replaced) entries.push_back(e);
    }
    return entries;
}

inline std::string BuildXlsx(const XlsxBook& book) {
    // BuildZip gives an empty string when libzip fails, so the result here can be empty.
    return BuildZip(XlsxEntries(book));
}

// Writes the workbook to the file `path` (a name in the file system's encoding); false when it
// could not be written whole.
inline bool WriteXlsx(const std::string& path, const XlsxBook& book) {
    const std::string bytes = BuildXlsx(book);
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The check comes after close, so it also catches a flush that fails there. A file that could
    // not be opened has already set failbit, and the call returns false.
    out.close();
    return !out.fail();
}

}  // namespace WorkbookWriters
