// OpenDocument spreadsheets (.ods): the first table of content.xml, streamed.
//
// A cell shows the text of its paragraphs, which the program that saved the file wrote as it
// displayed the value under its data style (dates, percentages, currency, leading zeros,
// fractions, booleans); a cell without paragraphs shows its value in a plain form. Repeated rows
// and cells are kept as one record with a count until they are stored: empty repeats only move
// the position, and repeats that hold something are checked against the cell limit before any is
// stored.

#include <charconv>
#include <cstdint>
#include <string>
#include <vector>

#include "workbook/NumberFormat.h"
#include "workbook/SheetBuilder.h"
#include "workbook/WorkbookFormats.h"
#include "workbook/ZipArchive.h"

namespace {
constexpr std::size_t MaxXmlToken = 16u << 20;
// No spreadsheet nests its content this deep; a file that does is not one.
constexpr int MaxDepth = 256;

// A repeat count as written: at least 1, and never more than a sheet has rows, so that sums of
// counts stay far from overflowing.
std::int64_t RepeatCount(const XmlPullReader& reader, std::string_view name, std::string& scratch) {
    if (!reader.Attribute(name, scratch)) return 1;
    std::int64_t value = 0;
    for (const char c : scratch) {
        if (c < '0' || c > '9') break;
        value = std::min<std::int64_t>(value * 10 + (c - '0'), CellAddress::MaxRow + 1);
    }
    return std::max<std::int64_t>(value, 1);
}

// The plain form of a value whose cell has no paragraph.
std::string PlainValue(const XmlPullReader& reader, std::string& scratch) {
    std::string type;
    if (!reader.Attribute("value-type", type)) return {};
    if (type == "string") return reader.Attribute("string-value", scratch) ? scratch : std::string();
    if (type == "boolean")
        return reader.Attribute("boolean-value", scratch) ? (scratch == "true" ? "TRUE" : "FALSE") : std::string();
    if (type == "date") {
        if (!reader.Attribute("date-value", scratch)) return {};
        for (char& c : scratch)
            if (c == 'T') c = ' ';
        return scratch;
    }
    if (type == "time") {
        // PT12H30M05S as 12:30:05.
        if (!reader.Attribute("time-value", scratch)) return {};
        long long parts[3] = {0, 0, 0};
        long long number = 0;
        for (const char c : scratch) {
            if (c >= '0' && c <= '9')
                number = std::min(number * 10 + (c - '0'), 1'000'000'000LL);
            else if (c == 'H')
                parts[0] = number, number = 0;
            else if (c == 'M')
                parts[1] = number, number = 0;
            else if (c == 'S' || c == '.') {
                if (c == '.' || parts[2] == 0) parts[2] = number;
                number = 0;
                if (c == '.') break;
            }
        }
        char out[64];
        std::snprintf(out, sizeof out, "%02lld:%02lld:%02lld", parts[0], parts[1], parts[2]);
        return out;
    }
    // float, percentage, currency
    if (!reader.Attribute("value", scratch)) return {};
    double value = 0;
    const auto [end, error] = std::from_chars(scratch.data(), scratch.data() + scratch.size(), value);
    if (error != std::errc()) return scratch;
    if (type == "percentage") return NumberFormats::GeneralText(value * 100).toStdString() + "%";
    return NumberFormats::GeneralText(value).toStdString();
}

class OdsReader {
public:
    OdsReader(ZipArchive& zip, const WorkbookLimits& limits) : zip_(zip), limits_(limits), builder_(limits) {}

    WorkbookLoad Read() {
        const auto index = zip_.Locate("content.xml");
        if (!index) return Failed(WorkbookFailure::NotWorkbook);
        WorkbookFailure failure = WorkbookFailure::None;
        std::unique_ptr<ByteStream> stream = zip_.OpenStream(*index, failure);
        if (!stream) return Failed(failure);
        XmlPullReader reader(*stream, MaxXmlToken);
        if (const WorkbookFailure f = ReadContent(reader); f != WorkbookFailure::None) return Failed(f);
        if (builder_.failure() != WorkbookFailure::None) return Failed(builder_.failure());
        builder_.SetName(QString::fromStdString(name_));
        std::shared_ptr<LoadedSheet> sheet = builder_.Finish();
        WorkbookLoad load;
        load.sheet = std::move(sheet);
        load.format = SheetFormat::Ods;
        return load;
    }

private:
    // What a cell of the row being read holds: `count` cells from `column` with the same text.
    struct Run {
        std::int64_t column;
        std::int64_t count;
        std::uint32_t text;
    };

    WorkbookLoad Failed(WorkbookFailure failure) const {
        return FailedLoad(failure, SheetFormat::Ods, builder_.reason());
    }

    // The text of the cell being read has passed what a cell holds: a UTF-16 unit is at most three
    // bytes of UTF-8, so more bytes than three a unit are surely too many. Its gathering stops
    // here rather than at the end of the cell, however long it runs.
    bool CellTextTooLong() const { return static_cast<std::int64_t>(cellText_.size()) > 3 * limits_.cellUnits; }
    WorkbookFailure RefuseLongCell() {
        builder_.TextFitsCell(static_cast<int>(row_), static_cast<int>(column_), QString::fromUtf8(cellText_));
        return builder_.failure();
    }

    WorkbookFailure StreamFailure() const {
        return zip_.streamFailure() != WorkbookFailure::None ? zip_.streamFailure() : WorkbookFailure::Damaged;
    }

    WorkbookFailure ReadContent(XmlPullReader& reader);
    WorkbookFailure StartCell(const XmlPullReader& reader, bool covered);
    WorkbookFailure FinishCell();
    WorkbookFailure FinishRow();
    void AppendParagraphText(const XmlPullReader& reader);
    // Spaces, tabs and line breaks written as elements; a space pending before them is kept.
    void AppendMarkup(std::string_view units, std::size_t count = 1) {
        if (pendingSpace_) cellText_ += ' ';
        pendingSpace_ = false;
        paragraphStarted_ = true;
        for (std::size_t i = 0; i < count; ++i) cellText_ += units;
    }

    ZipArchive& zip_;
    WorkbookLimits limits_;
    SheetBuilder builder_;
    std::string name_;
    std::string scratch_;

    std::int64_t row_ = 1, rowRepeat_ = 1, column_ = 1;
    std::vector<Run> runs_;
    std::int64_t rowCells_ = 0;

    bool cellCovered_ = false;
    std::int64_t cellRepeat_ = 1;
    std::string cellText_;      // UTF-8, paragraphs joined by LF
    std::string cellFallback_;  // the plain value, for a cell without paragraphs
    int paragraphs_ = 0;
    bool paragraphStarted_ = false, pendingSpace_ = false;
    std::string raw_;
};

WorkbookFailure OdsReader::ReadContent(XmlPullReader& reader) {
    int depth = 0;
    // office:body, then its first child: that child alone tells the kind of document. Elements
    // before the body (styles, whose data styles hold <number:text>) say nothing of it.
    int officeBodyDepth = -1;
    int bodyDepth = -1, tableDepth = -1, rowDepth = -1, cellDepth = -1, paragraphDepth = -1, skipDepth = -1;
    bool sawRoot = false;
    for (;;) {
        switch (reader.Next()) {
            case XmlPullReader::Event::StartElement: {
                ++depth;
                if (depth > MaxDepth) return WorkbookFailure::Damaged;
                const std::string_view name = reader.name();
                if (!sawRoot) {
                    sawRoot = true;
                    if (name != "document-content" && name != "document") return WorkbookFailure::NotWorkbook;
                    break;
                }
                if (skipDepth >= 0) break;
                if (officeBodyDepth < 0) {
                    if (name == "body" && depth == 2) officeBodyDepth = depth;
                } else if (bodyDepth < 0) {
                    if (name != "spreadsheet") return WorkbookFailure::NotWorkbook;  // another kind of OpenDocument
                    bodyDepth = depth;
                } else if (tableDepth < 0) {
                    if (name == "table" && depth == bodyDepth + 1) {
                        tableDepth = depth;
                        reader.Attribute("name", name_);
                    }
                } else if (cellDepth >= 0) {
                    if (paragraphDepth < 0) {
                        // Only the cell's own paragraphs: not those of its comment or its shapes.
                        if (name == "p" && depth == cellDepth + 1) {
                            paragraphDepth = depth;
                            if (paragraphs_++ > 0) cellText_ += '\n';
                            paragraphStarted_ = pendingSpace_ = false;
                        }
                    } else if (name == "s") {
                        const std::int64_t spaces = RepeatCount(reader, "c", scratch_);
                        AppendMarkup(" ", static_cast<std::size_t>(std::min(spaces, 3 * limits_.cellUnits + 1)));
                        if (CellTextTooLong()) return RefuseLongCell();
                    } else if (name == "tab") {
                        AppendMarkup("\t");
                    } else if (name == "line-break") {
                        AppendMarkup("\n");
                    } else if (name == "note" || name == "annotation" || name == "ruby-text") {
                        skipDepth = depth;
                    }
                } else if (name == "table-row") {
                    if (rowDepth >= 0) return WorkbookFailure::Damaged;
                    rowDepth = depth;
                    rowRepeat_ = RepeatCount(reader, "number-rows-repeated", scratch_);
                    column_ = 1;
                    runs_.clear();
                    rowCells_ = 0;
                } else if (rowDepth >= 0 && depth == rowDepth + 1 &&
                           (name == "table-cell" || name == "covered-table-cell")) {
                    cellDepth = depth;
                    if (const WorkbookFailure f = StartCell(reader, name == "covered-table-cell");
                        f != WorkbookFailure::None)
                        return f;
                }
                break;
            }
            case XmlPullReader::Event::EndElement:
                if (depth == skipDepth)
                    skipDepth = -1;
                else if (depth == paragraphDepth)
                    paragraphDepth = -1;
                else if (depth == cellDepth) {
                    cellDepth = -1;
                    if (const WorkbookFailure f = FinishCell(); f != WorkbookFailure::None) return f;
                } else if (depth == rowDepth) {
                    rowDepth = -1;
                    if (const WorkbookFailure f = FinishRow(); f != WorkbookFailure::None) return f;
                } else if (depth == tableDepth) {
                    return WorkbookFailure::None;  // the first table is all that is read
                } else if (depth == bodyDepth) {
                    return WorkbookFailure::Damaged;  // a spreadsheet without a table
                } else if (depth == officeBodyDepth && bodyDepth < 0) {
                    return WorkbookFailure::NotWorkbook;  // an empty body
                }
                --depth;
                break;
            case XmlPullReader::Event::Text:
                if (paragraphDepth >= 0 && skipDepth < 0) {
                    AppendParagraphText(reader);
                    if (CellTextTooLong()) return RefuseLongCell();
                }
                break;
            case XmlPullReader::Event::End:
                return bodyDepth < 0 ? WorkbookFailure::NotWorkbook : WorkbookFailure::Damaged;
            case XmlPullReader::Event::Error:
                return StreamFailure();
        }
    }
}

// Text between tags: runs of white space are one space, and none at a paragraph's start or end
// (extra spaces are written as text:s).
void OdsReader::AppendParagraphText(const XmlPullReader& reader) {
    raw_.clear();
    reader.AppendText(raw_);
    for (const char c : raw_) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (paragraphStarted_) pendingSpace_ = true;
            continue;
        }
        if (pendingSpace_) cellText_ += ' ';
        pendingSpace_ = false;
        paragraphStarted_ = true;
        cellText_ += c;
    }
}

WorkbookFailure OdsReader::StartCell(const XmlPullReader& reader, bool covered) {
    cellCovered_ = covered;
    cellRepeat_ = RepeatCount(reader, "number-columns-repeated", scratch_);
    cellText_.clear();
    paragraphs_ = 0;
    cellFallback_ = covered ? std::string() : PlainValue(reader, scratch_);
    return WorkbookFailure::None;
}

WorkbookFailure OdsReader::FinishCell() {
    const std::int64_t column = column_;
    column_ = std::min<std::int64_t>(column_ + cellRepeat_, CellAddress::MaxColumn + 1);
    // A covered cell is hidden under the merged cell that covers it: it shows nothing.
    if (cellCovered_) return WorkbookFailure::None;
    const std::string& shown = paragraphs_ > 0 ? cellText_ : cellFallback_;
    if (shown.empty()) return WorkbookFailure::None;
    if (column > CellAddress::MaxColumn || column + cellRepeat_ - 1 > CellAddress::MaxColumn)
        return WorkbookFailure::Damaged;
    rowCells_ += cellRepeat_;
    if (rowCells_ > limits_.cells) return WorkbookFailure::TooLarge;
    const QString shownText = QString::fromUtf8(shown);
    std::uint32_t text = 0;
    if (!builder_.TextFitsCell(static_cast<int>(row_), static_cast<int>(column), shownText) ||
        !builder_.AddText(shownText, text))
        return builder_.failure();
    runs_.push_back({column, cellRepeat_, text});
    return WorkbookFailure::None;
}

WorkbookFailure OdsReader::FinishRow() {
    const std::int64_t first = row_;
    row_ = std::min<std::int64_t>(row_ + rowRepeat_, CellAddress::MaxRow + 1);
    if (runs_.empty()) return WorkbookFailure::None;
    // Counted before any is stored: a repeated row of content is refused, not walked, when it
    // would pass the limit.
    if (static_cast<std::int64_t>(builder_.cellCount()) + rowCells_ * rowRepeat_ > limits_.cells)
        return WorkbookFailure::TooLarge;
    if (first + rowRepeat_ - 1 > CellAddress::MaxRow) return WorkbookFailure::Damaged;
    for (std::int64_t row = first; row < first + rowRepeat_; ++row)
        for (const Run& run : runs_)
            for (std::int64_t column = run.column; column < run.column + run.count; ++column)
                if (!builder_.AddCell(static_cast<int>(row), static_cast<int>(column), run.text))
                    return builder_.failure();
    return WorkbookFailure::None;
}
}  // namespace

WorkbookLoad ReadOds(ZipArchive& zip, const WorkbookLimits& limits) {
    OdsReader reader(zip, limits);
    return reader.Read();
}
