// workbook-dump FILE: the first sheet of a workbook as the reader sees it, as JSON: its name,
// its used range and the displayed text of every non-empty cell in row-major order. For
// looking at a user's workbook; the program itself never runs it.
//
// The JSON is written straight from the loaded sheet's UTF-16 texts into a fixed buffer that
// goes to standard output whenever it fills: nothing is converted twice, and after loading no
// memory is asked for, so a workbook that loads is always printed whole.

#include "platform/workbook/CellAddress.h"
#include "platform/workbook/Workbook.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <new>

namespace {
class JsonOut {
public:
    ~JsonOut() { Flush(); }

    void Raw(const char* text) {
        while (*text) Byte(*text++);
    }

    void Number(long long value) {
        char digits[24];
        const int n = std::snprintf(digits, sizeof digits, "%lld", value);
        for (int i = 0; i < n; ++i) Byte(digits[i]);
    }

    // A JSON string of UTF-16 text: quotes, backslashes and control characters escaped, lone
    // surrogates as \u escapes, everything else in UTF-8.
    void String(QStringView text) {
        Byte('"');
        const char16_t* p = text.utf16();
        const qsizetype n = text.size();
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c >= 0x20 && c < 0x80) {
                if (c == u'"' || c == u'\\') Byte('\\');
                Byte(static_cast<char>(c));
            } else if (c < 0x20) {
                switch (c) {
                    case u'\n': Raw("\\n"); break;
                    case u'\r': Raw("\\r"); break;
                    case u'\t': Raw("\\t"); break;
                    case u'\b': Raw("\\b"); break;
                    case u'\f': Raw("\\f"); break;
                    default: Escaped(c);
                }
            } else if (c < 0x800) {
                Byte(static_cast<char>(0xC0 | (c >> 6)));
                Byte(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                const bool pair = c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF;
                if (!pair) {
                    Escaped(c);
                    continue;
                }
                const char32_t code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (p[++i] - 0xDC00);
                Byte(static_cast<char>(0xF0 | (code >> 18)));
                Byte(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                Byte(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                Byte(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                Byte(static_cast<char>(0xE0 | (c >> 12)));
                Byte(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                Byte(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        Byte('"');
    }

    // A cell address as the expected files write it: lower-case column letters, then the row.
    void Address(int row, int column) {
        char letters[8];
        int n = 0;
        for (int c = column; c > 0; c = (c - 1) / 26) letters[n++] = static_cast<char>('a' + (c - 1) % 26);
        Byte('"');
        while (n > 0) Byte(letters[--n]);
        Number(row);
        Byte('"');
    }

    void Flush() {
        if (used_ > 0) std::fwrite(buffer_, 1, used_, stdout);
        used_ = 0;
    }

private:
    void Byte(char c) {
        if (used_ == sizeof buffer_) Flush();
        buffer_[used_++] = c;
    }

    void Escaped(char16_t c) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
        Raw(escape);
    }

    char buffer_[1 << 16];
    std::size_t used_ = 0;
};

void Print(const QString& fileName, const LoadedSheet& sheet) {
    JsonOut out;
    out.Raw("{\n \"workbook\": ");
    out.String(fileName);
    out.Raw(",\n \"first_sheet\": ");
    out.String(sheet.name);
    out.Raw(",\n \"first_sheet_state\": ");
    out.String(sheet.state);
    out.Raw(",\n \"first_row\": ");
    out.Number(sheet.firstRow);
    out.Raw(",\n \"first_col\": ");
    out.Number(sheet.firstColumn);
    out.Raw(",\n \"last_row\": ");
    out.Number(sheet.lastRow);
    out.Raw(",\n \"last_col\": ");
    out.Number(sheet.lastColumn);
    out.Raw(sheet.date1904 ? ",\n \"date1904\": true" : ",\n \"date1904\": false");
    out.Raw(",\n \"cells_complete\": true,\n");
    if (sheet.cells.empty()) {
        out.Raw(" \"cells\": {}\n");
    } else {
        out.Raw(" \"cells\": {\n");
        for (std::size_t i = 0; i < sheet.cells.size(); ++i) {
            const LoadedSheet::Cell& cell = sheet.cells[i];
            out.Raw("  ");
            out.Address(static_cast<int>(cell.row), static_cast<int>(cell.column));
            out.Raw(": ");
            out.String(sheet.texts[cell.text]);
            out.Raw(i + 1 < sheet.cells.size() ? ",\n" : "\n");
        }
        out.Raw(" }\n");
    }
    out.Raw("}\n");
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: workbook-dump FILE\n");
        return 2;
    }
    try {
        const QString path = QString::fromLocal8Bit(argv[1]);
        const WorkbookLoad load = LoadWorkbook(path);
        if (!load.sheet) {
            std::fprintf(stderr, "%s: %s\n", argv[1], load.reason.toUtf8().constData());
            return 1;
        }
        Print(QFileInfo(path).fileName(), *load.sheet);
        return 0;
    } catch (const std::bad_alloc&) {
        // Before anything is printed: the file name and the reason only.
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     WorkbookFailureText(WorkbookFailure::OutOfMemory).toUtf8().constData());
        return 1;
    }
}
