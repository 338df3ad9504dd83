// workbook-dump FILE: the first sheet of a workbook as the reader sees it, as JSON: its name,
// its used range and the displayed text of every non-empty cell in row-major order. For
// looking at a user's workbook; the program itself never runs it.
//
// The JSON is written straight from the loaded sheet's UTF-16 texts into a fixed buffer that
// goes to standard output whenever it fills: nothing is converted twice. The cell lines are
// written by two threads, a stretch of cells each in turn, the second into a buffer of its own
// that is written out in its place; when that thread or its buffer cannot be had, one thread
// writes them all, so a workbook that loads is always printed whole.

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <semaphore>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {
class JsonOut {
public:
    // Written to standard output through its own buffer.
    JsonOut() : buffer_(ownBuffer_), capacity_(sizeof ownBuffer_), toStandardOutput_(true) {}
    // Kept in `buffer`, which the writer never lets overflow (see Fits).
    JsonOut(char* buffer, std::size_t capacity) : buffer_(buffer), capacity_(capacity), toStandardOutput_(false) {}
    ~JsonOut() { Flush(); }
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    std::string_view written() const { return std::string_view(buffer_, used_); }
    void Clear() { used_ = 0; }
    // Whether a cell line of this many units goes in without writing anything out.
    bool Fits(qsizetype units) const {
        return units <= Slice && capacity_ - used_ >= static_cast<std::size_t>(6 * units) + 48;
    }

    void Raw(std::string_view text) {
        while (!text.empty()) {
            const std::size_t n = std::min(text.size(), capacity_);
            std::memcpy(Room(n), text.data(), n);
            used_ += n;
            text.remove_prefix(n);
        }
    }

    void Number(long long value) {
        used_ = static_cast<std::size_t>(Digits(Room(24), value) - buffer_);
    }

    // A JSON string of UTF-16 text: quotes, backslashes and control characters escaped, lone
    // surrogates as \u escapes, everything else in UTF-8. Written a slice at a time into room
    // for the longest form (six bytes a unit), so no byte needs a check of its own.
    void String(QStringView text) {
        *Room(1) = '"';
        ++used_;
        const char16_t* p = text.utf16();
        qsizetype n = text.size();
        while (n > 0) {
            qsizetype slice = std::min<qsizetype>(n, Slice);
            // A surrogate pair is never cut in two.
            if (slice < n && p[slice - 1] >= 0xD800 && p[slice - 1] <= 0xDBFF) --slice;
            char* out = Room(static_cast<std::size_t>(6 * Slice));
            used_ = static_cast<std::size_t>(Encode(out, p, slice) - buffer_);
            p += slice;
            n -= slice;
        }
        *Room(1) = '"';
        ++used_;
    }

    // A cell line's start, "  \"" and the column's letters, and its middle, the row's digits and
    // "\": \"", each padded to a fixed size: copied whole and the cursor moved by their length,
    // so a line costs no call to copy a few bytes.
    struct LineStart {
        char bytes[8] = {};
        std::uint8_t length = 0;
    };
    struct LineMiddle {
        char bytes[16] = {};
        std::uint8_t length = 0;
    };
    static LineStart StartOf(int column) {
        LineStart start;
        char* end = Letters(std::copy_n("  \"", 3, start.bytes), column);
        start.length = static_cast<std::uint8_t>(end - start.bytes);
        return start;
    }
    static LineMiddle MiddleOf(std::uint32_t row) {
        LineMiddle middle;
        char* end = std::copy_n("\": \"", 4, Digits(middle.bytes, row));
        middle.length = static_cast<std::uint8_t>(end - middle.bytes);
        return middle;
    }

    // One line of the cells: "  \"b3\": \"text\"," with its line end. Reserved and written in
    // one go for the texts a sheet mostly has (encoding a short text costs less than looking it
    // up anywhere), through String() for very long ones.
    void Cell(const LineStart& start, const LineMiddle& middle, QStringView text, bool last) {
        const qsizetype units = text.size();
        if (units > Slice) {
            Raw(std::string_view(start.bytes, start.length));
            Raw(std::string_view(middle.bytes, middle.length - 1));
            String(text);
            Raw(last ? "\n" : ",\n");
            return;
        }
        // The padded copies reach at most 22 bytes in, well inside the slack reserved past the
        // encoded text.
        char* out = Room(static_cast<std::size_t>(6 * units) + 48);
        std::memcpy(out, start.bytes, sizeof start.bytes);
        out += start.length;
        std::memcpy(out, middle.bytes, sizeof middle.bytes);
        out += middle.length;
        out = Encode(out, reinterpret_cast<const char16_t*>(text.utf16()), units);
        *out++ = '"';
        if (!last) *out++ = ',';
        *out++ = '\n';
        used_ = static_cast<std::size_t>(out - buffer_);
    }

    void Flush() {
        if (!toStandardOutput_) return;
        if (used_ > 0) std::fwrite(buffer_, 1, used_, stdout);
        used_ = 0;
    }

private:
    static constexpr qsizetype Slice = 4096;

    // Room for n more bytes (at most the buffer's size) at the end of what is buffered.
    char* Room(std::size_t n) {
        if (capacity_ - used_ < n) Flush();
        return buffer_ + used_;
    }

    static char* Digits(char* out, long long value) {
        char digits[24];
        char* p = digits + sizeof digits;
        const bool negative = value < 0;
        unsigned long long n = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do {
            *--p = static_cast<char>('0' + n % 10);
            n /= 10;
        } while (n != 0);
        if (negative) *--p = '-';
        while (p != digits + sizeof digits) *out++ = *p++;
        return out;
    }

    static char* Letters(char* out, int column) {
        char letters[8];
        int n = 0;
        for (int c = column; c > 0; c = (c - 1) / 26) letters[n++] = static_cast<char>('a' + (c - 1) % 26);
        while (n > 0) *out++ = letters[--n];
        return out;
    }

    // The units of a JSON string's inside, at most six bytes each.
    static char* Encode(char* out, const char16_t* p, qsizetype n) {
        for (qsizetype i = 0; i < n; ++i) {
            const char16_t c = p[i];
            if (c >= 0x20 && c < 0x80) {
                if (c == u'"' || c == u'\\') *out++ = '\\';
                *out++ = static_cast<char>(c);
            } else if (c < 0x20) {
                *out++ = '\\';
                switch (c) {
                    case u'\n': *out++ = 'n'; break;
                    case u'\r': *out++ = 'r'; break;
                    case u'\t': *out++ = 't'; break;
                    case u'\b': *out++ = 'b'; break;
                    case u'\f': *out++ = 'f'; break;
                    default: out = Escaped(out - 1, c);
                }
            } else if (c < 0x800) {
                *out++ = static_cast<char>(0xC0 | (c >> 6));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                const bool pair = c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF;
                if (!pair) {
                    out = Escaped(out, c);
                    continue;
                }
                const char32_t code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (p[++i] - 0xDC00);
                *out++ = static_cast<char>(0xF0 | (code >> 18));
                *out++ = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (code & 0x3F));
            } else {
                *out++ = static_cast<char>(0xE0 | (c >> 12));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    }

    static char* Escaped(char* out, char16_t c) {
        static const char hex[] = "0123456789abcdef";
        *out++ = '\\';
        *out++ = 'u';
        for (int shift = 12; shift >= 0; shift -= 4) *out++ = hex[(c >> shift) & 0xF];
        return out;
    }

    char ownBuffer_[1 << 16];
    char* const buffer_;
    const std::size_t capacity_;
    const bool toStandardOutput_;
    std::size_t used_ = 0;
};

// The lines of a sheet's cells, any stretch of them, from any thread.
class CellLines {
public:
    explicit CellLines(const LoadedSheet& sheet) : sheet_(sheet), starts_(CellAddress::MaxColumn + 1) {
        // Every column's line start once: in row-major order the column changes with every cell.
        for (int column = sheet.firstColumn(); column <= sheet.lastColumn() && column > 0; ++column)
            starts_[static_cast<std::size_t>(column)] = JsonOut::StartOf(column);
    }

    // Cells [from, to) into out. Into a buffer that is not written out, only while the next
    // line fits: the index of the first cell not written.
    std::size_t Write(JsonOut& out, std::size_t from, std::size_t to, bool bounded) const {
        const auto& cells = sheet_.cells();
        constexpr std::size_t Ahead = 64;
        JsonOut::LineMiddle middle;
        std::uint32_t lastRow = 0;
        for (std::size_t i = from; i < to; ++i) {
            const LoadedSheet::Cell& cell = cells[i];
            // The cells are read from memory the load wrote long before: they are asked for ahead,
            // so that the waits overlap instead of adding up.
            if (i + Ahead < to) __builtin_prefetch(&cells[i + Ahead]);
            const QStringView text = sheet_.TextViewAt(cell.text);
            if (bounded && !out.Fits(text.size())) return i;
            if (cell.row != lastRow) middle = JsonOut::MiddleOf(lastRow = cell.row);
            out.Cell(starts_[cell.column], middle, text, i + 1 == cells.size());
        }
        return to;
    }

private:
    const LoadedSheet& sheet_;
    std::vector<JsonOut::LineStart> starts_;
};

// A second thread writing every other stretch of cells into its own buffer, a stretch ahead of
// the main thread.
class StretchWriter {
public:
    static constexpr std::size_t StretchCells = 16384;
    static constexpr std::size_t BufferBytes = 2u << 20;  // a stretch of usual cells takes about 600 KB

    // Stretch k is cells [k * StretchCells, StretchEnd(k, cellCount)).
    static std::size_t StretchEnd(std::size_t k, std::size_t cellCount) {
        return std::min((k + 1) * StretchCells, cellCount);
    }

    // Nullptr when the thread or the buffer cannot be had.
    static std::unique_ptr<StretchWriter> Start(const CellLines& lines, std::size_t cellCount) {
        try {
            auto writer = std::make_unique<StretchWriter>(lines, cellCount);
            writer->thread_ = std::thread([w = writer.get()] { w->Run(); });
            return writer;
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    StretchWriter(const CellLines& lines, std::size_t cellCount)
        : lines_(lines), cellCount_(cellCount), buffer_(new char[BufferBytes]), out_(buffer_.get(), BufferBytes) {}
    ~StretchWriter() {
        if (thread_.joinable()) thread_.join();
    }

    // Writes stretch k (odd) after what `main` holds: the lines the thread made, then any it left
    // for want of room.
    void WriteStretch(std::size_t k, JsonOut& main) {
        written_.acquire();
        main.Flush();
        const std::string_view lines = out_.written();
        std::fwrite(lines.data(), 1, lines.size(), stdout);
        const std::size_t stoppedAt = stoppedAt_;
        free_.release();
        lines_.Write(main, stoppedAt, StretchEnd(k, cellCount_), false);
    }

private:
    void Run() {
        for (std::size_t k = 1; k * StretchCells < cellCount_; k += 2) {
            free_.acquire();
            out_.Clear();
            stoppedAt_ = lines_.Write(out_, k * StretchCells, StretchEnd(k, cellCount_), true);
            written_.release();
        }
    }

    const CellLines& lines_;
    const std::size_t cellCount_;
    std::unique_ptr<char[]> buffer_;
    JsonOut out_;
    std::size_t stoppedAt_ = 0;
    std::binary_semaphore free_{1}, written_{0};
    std::thread thread_;
};

void Print(const QString& fileName, const LoadedSheet& sheet) {
    JsonOut out;
    out.Raw("{\n \"workbook\": ");
    out.String(fileName);
    out.Raw(",\n \"first_sheet\": ");
    out.String(sheet.name());
    out.Raw(",\n \"first_sheet_state\": ");
    out.String(sheet.state());
    out.Raw(",\n \"first_row\": ");
    out.Number(sheet.firstRow());
    out.Raw(",\n \"first_col\": ");
    out.Number(sheet.firstColumn());
    out.Raw(",\n \"last_row\": ");
    out.Number(sheet.lastRow());
    out.Raw(",\n \"last_col\": ");
    out.Number(sheet.lastColumn());
    out.Raw(sheet.date1904() ? ",\n \"date1904\": true" : ",\n \"date1904\": false");
    out.Raw(",\n \"cells_complete\": true,\n");
    if (sheet.cells().empty()) {
        out.Raw(" \"cells\": {}\n");
    } else {
        out.Raw(" \"cells\": {\n");
        const CellLines lines(sheet);
        const std::size_t count = sheet.cells().size();
        const std::unique_ptr<StretchWriter> second =
            count > StretchWriter::StretchCells ? StretchWriter::Start(lines, count) : nullptr;
        for (std::size_t k = 0; k * StretchWriter::StretchCells < count; ++k) {
            if (second && k % 2 == 1)
                second->WriteStretch(k, out);
            else
                lines.Write(out, k * StretchWriter::StretchCells, StretchWriter::StretchEnd(k, count), false);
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
        // The sheet's memory goes back with the process: freeing its texts one by one first
        // would only take time.
        const bool written = std::fflush(stdout) == 0 && !std::ferror(stdout);
        std::_Exit(written ? 0 : 1);
    } catch (const std::bad_alloc&) {
        // Before anything is printed: the file name and the reason only.
        std::fprintf(stderr, "%s: %s\n", argv[1],
                     WorkbookFailureText(WorkbookFailure::OutOfMemory).toUtf8().constData());
        return 1;
    }
}
