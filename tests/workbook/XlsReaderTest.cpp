// Binary workbooks made here, each showing one thing the .xls reader must get right.

#include <gtest/gtest.h>

#include "tests/workbook/TestWorkbooks.h"
#include "tools/workbook-writers/XlsWriter.h"

using namespace WorkbookWriters;

namespace {
// One visible sheet (state 0) holding the given cell records, placed right after the globals as
// its position says.
XlsBook Biff8(const std::string& cells) {
    XlsBook book;
    book.sheets.push_back({u"第一页", {}, 0, cells, true});
    return book;
}

// Fails the test with the loader's reason when no sheet comes back, but still returns the empty
// pointer, so callers must ASSERT on it before use.
std::shared_ptr<const LoadedSheet> Load(const XlsBook& book) {
    const WorkbookLoad load = LoadBytes(BuildXls(book));
    EXPECT_TRUE(load.sheet) << load.reason.toStdString();
    return load.sheet;
}
}  // namespace

TEST(XlsReader, Biff8CellKindsShowAsASpreadsheetProgramShowsThem) {
    // The RK value 9550 with its low bit set must read as 95.5 in f1, and the formula result
    // 2.675, stored as a double just below 2.675, must still round to 2.68 under two decimals.
    XlsBook book = Biff8(LabelSstCell(1, 1, 0, 0) + LabelCell(1, 2, 0, u"荣誉证书") + NumberCell(1, 3, 1, 95.5) +
                         NumberCell(1, 4, 2, 123) + RkCell(1, 5, 0, RkInteger(-7)) + RkCell(1, 6, 0, RkInteger(9550) | 1) +
                         MulRkCells(2, 1, {{0, RkInteger(1)}, {3, RkInteger(41977)}, {4, RkInteger(41977)}}) +
                         BoolErrCell(2, 4, 0, 1, false) + BoolErrCell(2, 5, 0, 0, false) + BoolErrCell(2, 6, 0, 0x07, true) +
                         FormulaNumberCell(3, 1, 1, 2.675) + FormulaTextCells(3, 2, 0, u"公式结果") +
                         FormulaCell(3, 3, 0, FormulaSpecialResult(1, 1)) + FormulaCell(3, 4, 0, FormulaSpecialResult(2, 0x2A)) +
                         FormulaCell(3, 5, 0, FormulaSpecialResult(3, 0)) + LabelSstCell(3, 6, 5, 1) +
                         NumberCell(3, 7, 6, 0.9125));
    book.sharedStrings = {u"张三", u"王五"};
    book.formats = {{164, u"000000"}, {165, u"yyyy\"年\"m\"月\"d\"日\""}, {166, u"\"姓名：\"@"}};
    // Each cell's xf index picks a format here: xf 1 is format 2 (95.5 shows as 95.50), xf 2 is
    // 000000 (123 shows as 000123), xf 3 and 4 are the custom date and format 14 (41977 shows as
    // 2014年12月4日 and 2014/12/4), xf 5 puts a prefix before text, and xf 6 is format 10 (0.9125
    // shows as 91.25%).
    book.xfFormats = {0, 2, 164, 165, 14, 166, 10};
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name(), QStringLiteral("第一页"));
    const struct {
        const char* cell;
        const char16_t* text;
    } cases[] = {
        {"a1", u"张三"},  {"b1", u"荣誉证书"}, {"c1", u"95.50"}, {"d1", u"000123"},       {"e1", u"-7"},
        {"f1", u"95.5"},  {"a2", u"1"},        {"b2", u"2014年12月4日"},                 {"c2", u"2014/12/4"},
        {"d2", u"TRUE"},  {"e2", u"FALSE"},    {"f2", u"#DIV/0!"}, {"a3", u"2.68"},      {"b3", u"公式结果"},
        {"c3", u"TRUE"},  {"d3", u"#N/A"},     {"e3", u""},        {"f3", u"姓名：王五"}, {"g3", u"91.25%"},
    };
    for (const auto& c : cases) EXPECT_EQ(CellText(*sheet, c.cell), QString::fromUtf16(c.text)) << c.cell;
    EXPECT_EQ(UsedRange(*sheet), "a1:g3");
}

TEST(XlsReader, SharedStringsSplitAcrossContinueRecords) {
    // Tiny records force every long string across CONTINUE records, switching between one-byte
    // and two-byte characters at the splits.
    const std::vector<std::u16string> strings = {
        u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
        u"中华人民共和国教育部颁发荣誉证书以资鼓励",
        u"mixed 混合 text 文本 across 边界 records",
        u"",
        u"short",
    };
    XlsBook book = Biff8("");
    book.sharedStrings = strings;
    // At most 23 bytes of data per record; the ASSERT below checks that the strings really take
    // more than 40 records.
    book.maxRecordData = 23;
    for (std::size_t i = 0; i < strings.size(); ++i)
        book.sheets[0].cellRecords += LabelSstCell(static_cast<int>(i) + 1, 1, 0, static_cast<std::uint32_t>(i));
    ASSERT_GT(SstRecords(strings, 23).size(), 10u * 4);
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    for (std::size_t i = 0; i < strings.size(); ++i)
        EXPECT_EQ(sheet->Text(static_cast<int>(i) + 1, 1), QString::fromStdU16String(strings[i])) << i;
}

TEST(XlsReader, SharedStringsFillingWholeRecordsKeepTheirCharacters) {
    // Thousands of two-byte strings in full-size records: somewhere a string's header ends
    // exactly where a record does, and its characters start behind the next record's flags.
    XlsBook book = Biff8("");
    // Each string is 王伟 plus its own character from 0x4E00 on, so no two of the 3000 are equal and
    // a shifted read shows up as a wrong text.
    for (int i = 0; i < 3000; ++i) {
        book.sharedStrings.push_back(std::u16string(u"王伟") + static_cast<char16_t>(0x4E00 + i));
        book.sheets[0].cellRecords += LabelSstCell(i + 1, 1, 0, static_cast<std::uint32_t>(i));
    }
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    // Counts the mismatches instead of one EXPECT per row, so a fault reports one number rather
    // than thousands of failures.
    int wrong = 0;
    for (int i = 0; i < 3000; ++i)
        wrong += sheet->Text(i + 1, 1) != QString::fromStdU16String(book.sharedStrings[static_cast<std::size_t>(i)]);
    EXPECT_EQ(wrong, 0);
}

TEST(XlsReader, UsedRangeCountsBlankRecordsAndDate1904Applies) {
    // A blank record at b2, a number 0 at c3 and a run of blanks on row 9 reaching column e: the
    // blanks widen the used range to b2:e9, but the last row with a value stays 3.
    XlsBook book = Biff8(BlankCell(2, 2, 0) + NumberCell(3, 3, 1, 0) + MulBlankCells(9, 2, 4, 0));
    book.date1904 = true;
    // xf 1 uses format 14, so c3's 0 shows as a date, and with date1904 set that date is 1904/1/1.
    book.xfFormats = {0, 14};
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->date1904());
    EXPECT_EQ(CellText(*sheet, "c3"), QStringLiteral("1904/1/1"));
    EXPECT_EQ(UsedRange(*sheet), "b2:e9");
    EXPECT_EQ(sheet->lastValueRow(), 3);
}

TEST(XlsReader, Biff5TextsUseTheWorkbookCodePage) {
    // BIFF5 keeps text as bytes, so the sheet name and the label are both decoded with the book's
    // code page; -1 writes no code page at all, and the same bytes as 1252 must then give the same
    // text.
    const struct {
        int codepage;
        std::string bytes;  // 荣誉 / Grüße / Œuvre in that code page
        const char16_t* text;
    } cases[] = {
        {936, "\xC8\xD9\xD3\xFE", u"荣誉"},
        {1252, "Gr\xFC\xDF" "e", u"Grüße"},
        {10000, "\xCE" "uvre", u"Œuvre"},
        {-1, "Gr\xFC\xDF" "e", u"Grüße"},  // no CODEPAGE record: Windows-1252
    };
    for (const auto& c : cases) {
        XlsBook book;
        book.biff8 = false;
        book.codepage = c.codepage;
        // Format 164 is 0.0, so 92.46 on xf 1 shows as 92.5 in every case.
        book.formatBytes = {{164, "0.0"}};
        book.xfFormats = {0, 164};
        book.sheets.push_back({{}, c.bytes, 0, LabelBytesCell(1, 1, 0, c.bytes) + NumberCell(1, 2, 1, 92.46), true});
        const auto sheet = Load(book);
        ASSERT_TRUE(sheet) << c.codepage;
        EXPECT_EQ(sheet->name(), QString::fromUtf16(c.text)) << c.codepage;
        EXPECT_EQ(CellText(*sheet, "a1"), QString::fromUtf16(c.text)) << c.codepage;
        EXPECT_EQ(CellText(*sheet, "b1"), QStringLiteral("92.5")) << c.codepage;
    }
}

TEST(XlsReader, FirstSheetIsTheFirstBoundSheetWhateverItsState) {
    XlsBook book;
    // Order decides, not visibility: the hidden sheet (state 1) comes first and is the one read.
    book.sheets.push_back({u"隐藏", {}, 1, NumberCell(1, 1, 0, 1), true});
    book.sheets.push_back({u"可见", {}, 0, NumberCell(1, 1, 0, 2), true});
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->name(), QStringLiteral("隐藏"));
    EXPECT_EQ(sheet->state(), QStringLiteral("hidden"));
    EXPECT_EQ(CellText(*sheet, "a1"), QStringLiteral("1"));
}

TEST(XlsReader, ABoundSheetPointingNowhereFallsBackToTheSheetAfterTheGlobals) {
    XlsBook book = Biff8(NumberCell(4, 2, 0, 42));
    // The first sheet's position points nowhere; its cell b4 = 42 must still be found in the sheet
    // that follows the globals.
    book.sheets[0].pointAfterGlobals = false;
    const auto sheet = Load(book);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(CellText(*sheet, "b4"), QStringLiteral("42"));
}

TEST(XlsReader, Biff4WorksheetFileWithoutContainer) {
    // Excel 4 saved a worksheet as a bare BIFF stream with its formats numbered in order.
    const std::string stream =
        BiffRecord(0x0409, U16le(0) + U16le(0x0010) + U16le(0)) + BiffRecord(0x0042, U16le(936)) +
        BiffRecord(0x041E, U16le(0) + std::string(1, 7) + "General") +
        BiffRecord(0x041E, U16le(0) + std::string(1, 4) + "0.00") +
        BiffRecord(0x0443, std::string(1, 0) + std::string(1, 0) + std::string(10, '\0')) +
        BiffRecord(0x0443, std::string(1, 0) + std::string(1, 1) + std::string(10, '\0')) +
        NumberCell(1, 1, 1, 95.5) + LabelBytesCell(1, 2, 0, "\xD5\xC5\xC8\xFD") + BiffRecord(0x000A, "");
    // Formats are numbered by their order in the stream, so the cell on xf 1 ends up with 0.00 and
    // 95.5 shows as 95.50; b1's bytes read as 张三 only through the 936 code page the stream names.
    const WorkbookLoad load = LoadBytes(stream);
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    EXPECT_EQ(CellText(*load.sheet, "a1"), QStringLiteral("95.50"));
    EXPECT_EQ(CellText(*load.sheet, "b1"), QStringLiteral("张三"));
}

TEST(XlsHostileInputs, EncryptedWorkbooksAreReportedEncrypted) {
    // A BIFF workbook flagged as protected and a container holding EncryptionInfo and
    // EncryptedPackage streams both give no sheet, the Encrypted failure and the same reason text.
    XlsBook protectedBook = Biff8(NumberCell(1, 1, 0, 1));
    protectedBook.encrypted = true;
    const std::string encryptedPackage =
        CompoundFileBytes({{u"EncryptionInfo", std::string(200, '\x04')}, {u"EncryptedPackage", std::string(5000, '\x33')}});
    for (const std::string& bytes : {BuildXls(protectedBook), encryptedPackage}) {
        const WorkbookLoad load = LoadBytes(bytes);
        EXPECT_FALSE(load.sheet);
        EXPECT_EQ(load.failure, WorkbookFailure::Encrypted);
        EXPECT_EQ(load.reason, QStringLiteral("工作簿有密码保护"));
    }
}

TEST(XlsHostileInputs, DamagedContainersAndStreamsAreReportedDamaged) {
    const std::string good = BuildXls(Biff8(NumberCell(1, 1, 0, 1) + NumberCell(2, 1, 0, 2)));
    ASSERT_TRUE(LoadBytes(good).sheet);
    // Returns a copy of the good file with bytes overwritten from offset at on, keeping its
    // length.
    auto patched = [&](std::size_t at, const std::string& bytes) {
        std::string copy = good;
        copy.replace(at, bytes.size(), bytes);
        return copy;
    };
    // The Workbook stream's records: the globals start at the first data sector.
    // A stream long enough to need no padding, whose last NUMBER loses its end.
    std::string many;
    for (int row = 1; row <= 400; ++row) many += NumberCell(row, 1, 0, row);
    const std::string stream = XlsStream(Biff8(many));
    ASSERT_GT(stream.size(), 4096u);
    // Cutting 6 bytes off the stream's end must be reported as damage, not read as a shorter
    // sheet.
    const std::string cutRecord = stream.substr(0, stream.size() - 6);
    // Broken container structures and cut records are Damaged; a sound container with no Workbook
    // stream, or a stream that does not start a workbook, is NotWorkbook instead.
    const struct {
        const char* what;
        std::string bytes;
        WorkbookFailure failure;
    } cases[] = {
        {"header only", good.substr(0, 512), WorkbookFailure::Damaged},
        {"sector size nonsense", patched(0x1E, U16le(17)), WorkbookFailure::Damaged},
        {"FAT sector past the end", patched(0x4C, U32le(0x00FFFFFF)), WorkbookFailure::Damaged},
        {"directory chain loops", patched(512 + 4, U32le(1)), WorkbookFailure::Damaged},
        {"random after the signature", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + std::string(3000, '\x11'),
         WorkbookFailure::Damaged},
        {"record cut short", CompoundFileBytes({{u"Workbook", cutRecord}}), WorkbookFailure::Damaged},
        {"no workbook stream", CompoundFileBytes({{u"WordDocument", std::string(5000, '\0')}}), WorkbookFailure::NotWorkbook},
        {"stream without BOF", CompoundFileBytes({{u"Workbook", std::string(5000, '\x07')}}), WorkbookFailure::NotWorkbook},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadBytes(c.bytes);
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, c.failure) << c.what << ": " << load.reason.toStdString();
    }
}

TEST(XlsHostileInputs, CellCountIsCapped) {
    std::string cells;
    // Each pair's first element is the xf index (a2..c2 above show this), so every row adds three
    // cells: 200 rows give 600, over a cap of 500 and under one of 700.
    for (int row = 1; row <= 200; ++row) cells += MulRkCells(row, 1, {{0, RkInteger(row)}, {0, RkInteger(row)}, {0, RkInteger(1)}});
    WorkbookLimits limits;
    limits.cells = 500;
    EXPECT_EQ(LoadBytes(BuildXls(Biff8(cells)), limits).failure, WorkbookFailure::TooLarge);
    limits.cells = 700;
    EXPECT_TRUE(LoadBytes(BuildXls(Biff8(cells)), limits).sheet);
}

TEST(XlsReader, AStreamWhoseSectorsLieOutOfOrderReadsTheSame) {
    // Office programs mostly write a stream's sectors one after the other, and the reader then
    // reads them where they lie; after edits they can be anywhere. Here the Workbook stream's
    // sectors are laid out back to front, the allocation table leading through them in order.
    std::string cells;
    for (int row = 1; row <= 300; ++row) cells += NumberCell(row, 1, 0, row * 1.5) + LabelCell(row, 2, 0, u"行");
    const std::string inOrder = BuildXls(Biff8(cells));
    auto u32 = [](const std::string& s, std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 8 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 16 |
               static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
    };
    // Sectors are 512 bytes, and sector 0 begins after the 512-byte header.
    auto sectorAt = [](std::uint32_t sector) { return 512 + static_cast<std::size_t>(sector) * 512; };
    const std::size_t directory = sectorAt(u32(inOrder, 0x30));
    const std::uint32_t start = u32(inOrder, directory + 128 + 0x74);  // the entry after the root
    // The stream's length rounded up to whole sectors, e.g. 5000 bytes make (5000+511)/512 = 10;
    // more than 8 keeps the reversal from being trivial.
    const std::size_t sectors = (u32(inOrder, directory + 128 + 0x78) + 511) / 512;
    ASSERT_GT(sectors, 8u);
    const std::size_t fat = sectorAt(u32(inOrder, 0x4C));  // one FAT sector is enough here
    std::string reversed = inOrder;
    // Logical sector i moves to start+sectors-1-i, and its allocation entry points one sector
    // down, to where i+1 now lies; the last gets the end marker. With 10 sectors from s, sector 0
    // lands at s+9 pointing to s+8, and sector 9 at s. Copies come from inOrder, so nothing is
    // read after being overwritten.
    for (std::size_t i = 0; i < sectors; ++i) {
        const auto physical = static_cast<std::uint32_t>(start + sectors - 1 - i);
        reversed.replace(sectorAt(physical), 512, inOrder, sectorAt(start + static_cast<std::uint32_t>(i)), 512);
        reversed.replace(fat + 4 * physical, 4, U32le(i + 1 < sectors ? physical - 1 : 0xFFFFFFFEu));
    }
    // The directory entry now starts the chain at the highest sector, where logical sector 0 went.
    reversed.replace(directory + 128 + 0x74, 4, U32le(static_cast<std::uint32_t>(start + sectors - 1)));
    ASSERT_NE(reversed, inOrder);

    const auto expected = Load(Biff8(cells));
    const WorkbookLoad load = LoadBytes(reversed);
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    ASSERT_TRUE(expected);
    EXPECT_EQ(UsedRange(*load.sheet), "a1:b300");
    for (int row = 1; row <= 300; row += 37)
        for (int column = 1; column <= 2; ++column)
            EXPECT_EQ(load.sheet->Text(row, column), expected->Text(row, column)) << row << "," << column;
    // The last row holds 300 * 1.5 = 450, shown with no decimals.
    EXPECT_EQ(load.sheet->Text(300, 1), QStringLiteral("450"));
}
