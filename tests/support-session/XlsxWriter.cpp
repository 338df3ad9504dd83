/*
 * Builds a minimal .xlsx package and zips it with libzip. Cells are grouped by row number and
 * written as inline strings in one worksheet. The workbook, its relationships, the root
 * relationships and the content types tie that sheet into the package. Each part's bytes are kept
 * in a vector until the archive is closed, because the zip sources point into those bytes and are
 * read only when the archive is written.
 */
#include "tests/support-session/XlsxWriter.h"

#include <zip.h>

#include <QByteArray>
#include <QRegularExpression>
#include <vector>

namespace {
// Escapes &, < and > only. & goes first so that the entities added for the others are not escaped
// a second time.
QByteArray Escape(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('&'), QStringLiteral("&amp;"))
        .replace(QLatin1Char('<'), QStringLiteral("&lt;"))
        .replace(QLatin1Char('>'), QStringLiteral("&gt;"));
    return escaped.toUtf8();
}

// The row comes from the trailing digits: "b3" gives 3 and "AA12" gives 12. An address without
// trailing digits gives 0.
int RowOf(const QString& address) {
    static const QRegularExpression digits(QStringLiteral("[0-9]+$"));
    return digits.match(address).captured().toInt();
}

// The caller reserves room for 8 parts and adds 5, so push_back never reallocates and the pointers
// handed to earlier sources stay valid. Freeing is 0, so libzip does not take ownership of the
// buffer.
bool Add(zip_t* archive, const char* name, const QByteArray& content, std::vector<QByteArray>& keep) {
    keep.push_back(content);
    zip_source_t* source = zip_source_buffer(archive, keep.back().constData(), keep.back().size(), 0);
    return source && zip_file_add(archive, name, source, ZIP_FL_OVERWRITE) >= 0;
}
}  // namespace

bool WriteTestXlsx(const QString& path, const TestSheet& sheet) {
    QByteArray rows;
    // Ordered maps put the rows in numeric order and the cells within a row in address-string
    // order. For example, "b3" and "a3" are written as A3 and then B3.
    std::map<int, std::map<QString, QString>> byRow;
    for (const auto& [address, text] : sheet.Cells) byRow[RowOf(address)][address] = text;
    for (const auto& [row, cells] : byRow) {
        rows += "<row r=\"" + QByteArray::number(row) + "\">";
        for (const auto& [address, text] : cells) {
            // Addresses are upper-cased for the r attribute: "b3" becomes "B3".
            const QByteArray ref = address.toUpper().toUtf8();
            // An empty text writes a cell with style 0 and no value, which is the styled empty
            // cell that TestSheet describes.
            if (text.isEmpty())
                rows += "<c r=\"" + ref + "\" s=\"0\"/>";
            else
                rows += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t xml:space=\"preserve\">" + Escape(text) +
                        "</t></is></c>";
        }
        rows += "</row>";
    }
    const QByteArray worksheet =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
        rows + "</sheetData></worksheet>";
    const QByteArray workbook =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><workbook "
        "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets><sheet name=\"" +
        Escape(sheet.Name) + "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";
    const QByteArray workbookRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
        "Target=\"worksheets/sheet1.xml\"/></Relationships>";
    const QByteArray rootRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
        "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
        "Target=\"xl/workbook.xml\"/></Relationships>";
    const QByteArray contentTypes =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types "
        "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"><Default Extension=\"rels\" "
        "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/><Default Extension=\"xml\" "
        "ContentType=\"application/xml\"/><Override PartName=\"/xl/workbook.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
        "PartName=\"/xl/worksheets/sheet1.xml\" "
        "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>";

    int error = 0;
    // ZIP_TRUNCATE replaces any file already at the path.
    zip_t* archive = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) return false;
    std::vector<QByteArray> keep;
    keep.reserve(8);
    const bool added = Add(archive, "[Content_Types].xml", contentTypes, keep) &&
                       Add(archive, "_rels/.rels", rootRels, keep) && Add(archive, "xl/workbook.xml", workbook, keep) &&
                       Add(archive, "xl/_rels/workbook.xml.rels", workbookRels, keep) &&
                       Add(archive, "xl/worksheets/sheet1.xml", worksheet, keep);
    // zip_discard drops the archive without writing it, so a failed part leaves no new workbook
    // behind.
    if (!added) {
        zip_discard(archive);
        return false;
    }
    // Only zip_close writes the file and reads the kept buffers, so its result decides success.
    return zip_close(archive) == 0;
}
