// workbook-dump FILE: the first sheet of a workbook as the reader sees it, as JSON: its name,
// its used range and the displayed text of every non-empty cell in row-major order. For
// looking at a user's workbook; the program itself never runs it.

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <string>

namespace {
std::string JsonString(const QString& text) {
    std::string out = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
            case u'"': out += "\\\""; break;
            case u'\\': out += "\\\\"; break;
            case u'\n': out += "\\n"; break;
            case u'\r': out += "\\r"; break;
            case u'\t': out += "\\t"; break;
            case u'\b': out += "\\b"; break;
            case u'\f': out += "\\f"; break;
            default: {
                const bool pair = QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate();
                if (c < 0x20 || (QChar::isSurrogate(c) && !pair)) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
                    out += buffer;
                } else {
                    out += text.mid(i, pair ? 2 : 1).toStdString();
                    if (pair) ++i;
                }
            }
        }
    }
    return out + "\"";
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: workbook-dump FILE\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const WorkbookLoad load = LoadWorkbook(path);
    if (!load.sheet) {
        std::fprintf(stderr, "%s: %s\n", argv[1], load.reason.toStdString().c_str());
        return 1;
    }
    const LoadedSheet& sheet = *load.sheet;
    std::string out = "{\n";
    out += " \"workbook\": " + JsonString(QFileInfo(path).fileName()) + ",\n";
    out += " \"first_sheet\": " + JsonString(sheet.name) + ",\n";
    out += " \"first_sheet_state\": " + JsonString(sheet.state) + ",\n";
    out += " \"first_row\": " + std::to_string(sheet.firstRow) + ",\n";
    out += " \"first_col\": " + std::to_string(sheet.firstColumn) + ",\n";
    out += " \"last_row\": " + std::to_string(sheet.lastRow) + ",\n";
    out += " \"last_col\": " + std::to_string(sheet.lastColumn) + ",\n";
    out += std::string(" \"date1904\": ") + (sheet.date1904 ? "true" : "false") + ",\n";
    out += " \"cells_complete\": true,\n";
    if (sheet.cells.empty()) {
        out += " \"cells\": {}\n";
    } else {
        out += " \"cells\": {\n";
        for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
            const LoadedSheet::Cell& cell = sheet.cells[i];
            out += "  " + JsonString(CellAddress::Format(static_cast<int>(cell.row), static_cast<int>(cell.column))) +
                   ": " + JsonString(sheet.texts[cell.text]) + (i + 1 < sheet.cells.size() ? ",\n" : "\n");
        }
        out += " }\n";
    }
    out += "}\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
