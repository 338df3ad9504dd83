// Damaged, hostile and foreign files: each is refused with its reason, quickly, and without
// memory growing with what the file claims.

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <random>

#include "tests/workbook/TestWorkbooks.h"
#include "tools/workbook-writers/XlsxWriter.h"

using namespace WorkbookWriters;

namespace {
// Wraps raw sheet XML in a one-sheet package named S, so a case can break just the sheet part
// while the rest of the package stays as BuildXlsx writes it.
std::string XlsxWithSheet(const std::string& sheetXml) {
    XlsxBook book;
    book.sheets.push_back({"S", sheetXml, "", ""});
    return BuildXlsx(book);
}

// The row markup goes through WorksheetXml to make a whole worksheet, for cases about cell content
// rather than XML structure.
std::string XlsxWithCells(const std::string& sheetData) {
    return XlsxWithSheet(WorksheetXml(sheetData));
}

// Seeding mt19937 with the variant gives the same bytes on every run, so a failure on random input
// reproduces; each byte is the low eight bits of one draw.
std::string RandomBytes(std::size_t size, unsigned variant) {
    std::mt19937 random(variant);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}
}  // namespace

// Every case must give no sheet, the NotWorkbook failure and its reason, including zero-length
// input and an archive with no entries at all.
TEST(HostileInputs, ForeignFilesAreNotWorkbooks) {
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "姓名,年龄\n张三,18\n"},
        {"random", RandomBytes(4096, 7)},
        {"html saved as xls", "<html><body><table><tr><td>1</td></tr></table></body></html>"},
        {"a zip without a workbook", BuildZip({{"word/document.xml", "<w:document/>"}})},
        {"an empty zip", BuildZip({})},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadBytes(c.bytes);
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, WorkbookFailure::NotWorkbook) << c.what;
        EXPECT_EQ(load.reason, QStringLiteral("文件不是EXCEL工作簿")) << c.what;
    }
}

TEST(HostileInputs, DamagedPackagesAreReportedDamaged) {
    // The intact package must load first, so each variant below fails because of its damage and
    // not because of the builder.
    const std::string good = XlsxWithCells("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
    ASSERT_TRUE(LoadBytes(good).sheet);
    XlsxBook noSheets;
    noSheets.sheets.push_back({"S", WorksheetXml(""), "", ""});
    // Adds an xl/workbook.xml whose sheets list is empty.
    noSheets.extra.push_back({"xl/workbook.xml", "<workbook xmlns=\"x\"><sheets/></workbook>"});
    XlsxBook missingSheetPart;
    missingSheetPart.sheets.push_back({"S", WorksheetXml(""), "", ""});
    std::vector<ZipEntry> entries = XlsxEntries(missingSheetPart);
    // The package still has sheet S but no part under this name.
    std::erase_if(entries, [](const ZipEntry& e) { return e.name == "xl/worksheets/sheet1.xml"; });
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"truncated to half", good.substr(0, good.size() / 2)},
        {"truncated to the first header", good.substr(0, 40)},
        {"no sheets", BuildXlsx(noSheets)},
        {"sheet part missing", BuildZip(entries)},
        {"unclosed cell",
         XlsxWithSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row></sheetData></worksheet>")},
        {"mismatched tags", XlsxWithSheet("<worksheet><sheetData><row><c><v>1</c></v></row></sheetData></worksheet>")},
        {"ends inside a tag", XlsxWithSheet("<worksheet><sheetData><row r=\"1\"><c r=\"A1")},
        {"unquoted attribute", XlsxWithSheet("<worksheet><sheetData><row r=1/></sheetData></worksheet>")},
        {"two roots", XlsxWithSheet("<worksheet/><worksheet/>")},
        {"not xml at all", XlsxWithSheet(RandomBytes(2000, 3))},
        {"entity bomb", XlsxWithSheet("<!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
                                      "<worksheet><sheetData><row><c t=\"inlineStr\"><is><t>&b;</t></is></c></row>"
                                      "</sheetData></worksheet>")},
        {"nested too deeply", XlsxWithSheet(std::string(300 * 3, ' ')
                                                .replace(0, 0,
                                                         [] {
                                                             // 300 nested <a> tags that are never closed, put in
                                                             // front of 900 spaces, so the nesting depth is the
                                                             // thing to refuse.
                                                             std::string s;
                                                             for (int i = 0; i < 300; ++i) s += "<a>";
                                                             return s;
                                                         }()))},
        {"workbook part not xml",
         [] {
             XlsxBook b;
             b.sheets.push_back({"S", WorksheetXml(""), "", ""});
             // This workbook part ends inside an unclosed sheet tag, so the zip is sound but the
             // part that lists the sheets cannot be parsed.
             b.extra.push_back({"xl/workbook.xml", "<workbook><sheets><sheet name=\"S\" r:id=\"rIdSheet1\""});
             return BuildXlsx(b);
         }()},
    };
    // Every variant, including the cut to half and the cut to 40 bytes, must come back Damaged
    // with its reason, never NotWorkbook.
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadBytes(c.bytes);
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, WorkbookFailure::Damaged) << c.what;
        EXPECT_EQ(load.reason, QStringLiteral("文件已损坏")) << c.what;
    }
}

TEST(HostileInputs, AbsurdCellReferencesAreRefused) {
    // Too many letters, column XFE one past the last column XFD, row 1048577 one past the last
    // row, row zero, letters after the digits, a sign, an empty reference and an embedded space.
    const char* const references[] = {"AAAAAAA1", "XFE1", "XFE16777217", "A1048577", "A0", "1A", "A-1", "", "B 2"};
    for (const char* reference : references) {
        const WorkbookLoad load =
            LoadBytes(XlsxWithCells(std::string("<row r=\"1\"><c r=\"") + reference + "\"><v>1</v></c></row>"));
        EXPECT_EQ(load.failure, WorkbookFailure::Damaged) << reference;
    }
    // Row numbers get the same checks, and twenty nines are more than any 64-bit integer holds, so
    // the value must be rejected rather than wrap.
    for (const char* row : {"0", "1048577", "99999999999999999999", "-3", "x"}) {
        const WorkbookLoad load = LoadBytes(XlsxWithCells(std::string("<row r=\"") + row + "\"><c><v>1</v></c></row>"));
        EXPECT_EQ(load.failure, WorkbookFailure::Damaged) << row;
    }
    // The largest real cell is fine.
    const WorkbookLoad corner = LoadBytes(XlsxWithCells("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"));
    ASSERT_TRUE(corner.sheet);
    // The used range holds only that one cell, and UsedRange writes it in lower case.
    EXPECT_EQ(UsedRange(*corner.sheet), "xfd1048576:xfd1048576");
}

TEST(HostileInputs, InflatedBytesAreCappedWhateverTheArchiveDeclares) {
    // 40 MB of sheet that deflates to a few tens of kilobytes.
    std::string filler;
    // 40u << 20 is 40 MiB; reserving it up front avoids reallocating while 4096-space blocks are
    // appended until that size is reached.
    filler.reserve(40u << 20);
    filler += "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
    while (filler.size() < (40u << 20)) filler += std::string(4096, ' ');
    filler += "</sheetData></worksheet>";
    const std::string honest = XlsxWithSheet(filler);
    // The package stays under 1 MiB, so a small archive really does inflate forty-fold or more.
    ASSERT_LT(honest.size(), 1u << 20);
    std::string lying = honest;
    // The lying copy claims 100 bytes uncompressed, so the archive's claim cannot be what stops
    // inflation; for both copies the test accepts either TooLarge or Damaged.
    DeclareUncompressedSize(lying, 100);

    WorkbookLimits limits;
    // 8 << 20 is 8 MiB, a fifth of the 40 MiB the sheet inflates to.
    limits.inflatedBytes = 8 << 20;
    for (const std::string* bytes : std::initializer_list<const std::string*>{&honest, &lying}) {
        const WorkbookLoad load = LoadBytes(*bytes, limits);
        EXPECT_FALSE(load.sheet);
        EXPECT_TRUE(load.failure == WorkbookFailure::TooLarge || load.failure == WorkbookFailure::Damaged)
            << static_cast<int>(load.failure);
    }
    // Within the default limit the same sheet reads (the whitespace is only whitespace).
    const WorkbookLoad load = LoadBytes(honest);
    // Without the limits argument the default limits apply, and under them the same 40 MiB sheet
    // loads and its single cell reads 1.
    ASSERT_TRUE(load.sheet) << load.reason.toStdString();
    EXPECT_EQ(CellText(*load.sheet, "a1"), QStringLiteral("1"));
}

// A zip entry's local header and central directory record, by the entry's name.
struct EntryHeaders {
    // Byte offsets of the local header and central record; each stays npos until HeadersOf finds
    // it.
    std::size_t local = std::string::npos, central = std::string::npos;
    // The data follows a 30-byte fixed local header, then the name and the extra field, whose
    // 16-bit lengths sit at offsets 26 and 28; the 24-byte sheet1 name with no extra field puts
    // the data at local + 54.
    std::size_t DataStart(const std::string& zip) const {
        // Reads two bytes little-endian; each is cast to unsigned char first so a high byte cannot
        // sign-extend.
        auto u16 = [&](std::size_t at) {
            return static_cast<unsigned char>(zip[at]) | static_cast<unsigned char>(zip[at + 1]) << 8;
        };
        return local + 30 + static_cast<std::size_t>(u16(local + 26)) + static_cast<std::size_t>(u16(local + 28));
    }
};

// Tries every offset for PK\3\4 with the name 30 bytes later and for PK\1\2 with the name 46 bytes
// later; the last match of each wins, and npos stays when nothing matches.
EntryHeaders HeadersOf(const std::string& zip, const std::string& name) {
    EntryHeaders at;
    for (std::size_t i = 0; i + 46 + name.size() <= zip.size(); ++i) {
        if (zip.compare(i, 4, "PK\x03\x04") == 0 && zip.compare(i + 30, name.size(), name) == 0) at.local = i;
        if (zip.compare(i, 4, "PK\x01\x02") == 0 && zip.compare(i + 46, name.size(), name) == 0) at.central = i;
    }
    return at;
}

// Writes value little-endian, low byte first, as zip fields are stored.
void Put32(std::string& bytes, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Starts from the highest of the four bytes and shifts each one up as the lower bytes are added.
std::uint32_t Get32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

TEST(HostileInputs, APartThatDoesNotInflateToWhatTheArchiveDeclaresIsDamaged) {
    std::string cells;
    // 200 rows whose values are r × 37 give the part enough deflated bytes to cut and alter; row
    // 200 holds 7400, which is checked at the end.
    for (int r = 1; r <= 200; ++r)
        cells += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r * 37) + "</v></c></row>";
    XlsxBook book;
    book.sheets.push_back({"S", WorksheetXml(cells), "", ""});
    const std::string sheetPart = "xl/worksheets/sheet1.xml";
    std::vector<ZipEntry> entries = XlsxEntries(book);
    const std::string good = BuildZip(entries);
    const EntryHeaders sheet = HeadersOf(good, sheetPart);
    ASSERT_NE(sheet.local, std::string::npos);
    ASSERT_NE(sheet.central, std::string::npos);
    ASSERT_TRUE(LoadBytes(good).sheet);
    // In the central record the CRC-32, compressed size and uncompressed size are at offsets 16,
    // 20 and 24.
    const std::uint32_t crc = Get32(good, sheet.central + 16), packed = Get32(good, sheet.central + 20),
                        size = Get32(good, sheet.central + 24);
    // The cut-short case takes off 8 bytes and the flip lands at packed / 2, so the part needs
    // more than 16 deflated bytes.
    ASSERT_GT(packed, 16u);

    // Writes the same value into the local field and its central counterpart (14/16, 18/20,
    // 22/24), so the two records agree and only the data contradicts them.
    auto patched = [&](std::size_t localField, std::size_t centralField, std::uint32_t value) {
        std::string bytes = good;
        Put32(bytes, sheet.local + localField, value);
        Put32(bytes, sheet.central + centralField, value);
        return bytes;
    };
    std::string flipped = good;
    // Changes one byte in the middle of the deflated data while every header stays as written.
    flipped[sheet.DataStart(good) + packed / 2] ^= 0x5A;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"another CRC-32", patched(14, 16, crc ^ 0x1000u)},
        {"one byte more declared", patched(22, 24, size + 1)},
        {"one byte fewer declared", patched(22, 24, size - 1)},
        {"deflated bytes cut short", patched(18, 20, packed - 8)},
        {"a deflated byte changed", flipped},
    };
    // Each mismatch must be Damaged: a different CRC, a size one off either way, data cut short,
    // or data changed.
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadBytes(c.bytes);
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, WorkbookFailure::Damaged) << c.what;
    }

    // The same part stored rather than deflated reads alike.
    for (ZipEntry& e : entries)
        if (e.name == sheetPart) e.store = true;
    // A stored sheet part carries the same data uncompressed, so it must load, with row 200
    // reading 7400.
    const WorkbookLoad stored = LoadBytes(BuildZip(entries));
    ASSERT_TRUE(stored.sheet) << stored.reason.toStdString();
    EXPECT_EQ(CellText(*stored.sheet, "a200"), QStringLiteral("7400"));
}

TEST(HostileInputs, CellAndStringCountsAreCapped) {
    std::string cells;
    // 300 rows of two cells make 600 cells, over the 500 limit here and under the 1000 limit
    // below.
    for (int r = 1; r <= 300; ++r) cells += "<row r=\"" + std::to_string(r) + "\"><c><v>1</v></c><c><v>2</v></c></row>";
    WorkbookLimits limits;
    limits.cells = 500;
    const WorkbookLoad tooMany = LoadBytes(XlsxWithCells(cells), limits);
    EXPECT_EQ(tooMany.failure, WorkbookFailure::TooLarge);
    EXPECT_EQ(tooMany.reason, QStringLiteral("工作簿太大，无法读取"));

    XlsxBook strings;
    strings.sheets.push_back({"S", WorksheetXml(""), "", ""});
    std::string items;
    for (int i = 0; i < 600; ++i) items += "<si><t>s" + std::to_string(i) + "</t></si>";
    // The sheet has no cells, but 600 shared strings still exceed the cells limit of 500.
    strings.sharedStrings = SharedStringsXml(items, 600);
    EXPECT_EQ(LoadBytes(BuildXlsx(strings), limits).failure, WorkbookFailure::TooLarge);

    limits.cells = 1000;
    // At 1000 the same 600 cells load, so the cap is a threshold on the count.
    EXPECT_TRUE(LoadBytes(XlsxWithCells(cells), limits).sheet);
}

TEST(HostileInputs, EncryptedZipEntriesAreReportedEncrypted) {
    // Writing the encrypted entry needs libzip with AES-256 encoding; without it the case is
    // skipped rather than failed.
    if (!zip_encryption_method_supported(ZIP_EM_AES_256, 1)) GTEST_SKIP() << "libzip built without AES";
    XlsxBook book;
    book.sheets.push_back({"S", WorksheetXml("<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>"), "", ""});
    std::vector<ZipEntry> entries = XlsxEntries(book);
    // Only the sheet part gets a password, and that one entry is enough for the whole load to be
    // reported Encrypted.
    for (ZipEntry& e : entries)
        if (e.name == "xl/worksheets/sheet1.xml") e.password = "secret";
    const WorkbookLoad load = LoadBytes(BuildZip(entries));
    EXPECT_EQ(load.failure, WorkbookFailure::Encrypted);
    EXPECT_EQ(load.reason, QStringLiteral("工作簿有密码保护"));
}

TEST(HostileInputs, FilesThatCannotBeReadAreUnreadable) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A missing file, a directory and an empty path must each be Unreadable, with the same reason.
    for (const QString& path : {dir.filePath(QStringLiteral("没有这个文件.xlsx")), dir.path(), QString()}) {
        const WorkbookLoad load = LoadWorkbook(path);
        EXPECT_EQ(load.failure, WorkbookFailure::Unreadable) << path.toStdString();
        EXPECT_EQ(load.reason, QStringLiteral("无法读取文件"));
    }
    WorkbookLimits limits;
    limits.fileBytes = 100;
    // 200 bytes against a 100-byte fileBytes limit give TooLarge rather than NotWorkbook, so the
    // size is checked before the format.
    EXPECT_EQ(LoadBytes(std::string(200, 'x'), limits).failure, WorkbookFailure::TooLarge);
}

TEST(HostileInputs, ASheetFarPastTheCellLimitIsRefusedFromItsFirstRows) {
    WorkbookLimits limits;
    limits.cells = 40'000;
    auto rows = [](int count, int columns) {
        std::string data;
        for (int r = 1; r <= count; ++r) {
            data += "<row r=\"" + std::to_string(r) + "\">";
            for (int c = 0; c < columns; ++c)
                data += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + std::to_string(r) + "\"><v>" +
                        std::to_string(r * 7 + c) + "</v></c>";
            data += "</row>";
        }
        return data;
    };
    // The dimension says 100,000 cells; the first megabyte holds some 35,000 of them and the part
    // is six megabytes long. The reader believes the two declarations once they agree and refuses
    // the sheet from its first rows: it never reaches the broken end (which would make the sheet
    // damaged) nor the limit (these 35,000 cells are all there are).
    const std::string dense = XlsxWithSheet(WorksheetXml(rows(3'500, 10), "<dimension ref=\"A1:J10000\"/>") +
                                            std::string(5u << 20, ' ') + "<broken");
    // At 40,000 the refusal is TooLarge.
    EXPECT_EQ(LoadBytes(dense, limits).failure, WorkbookFailure::TooLarge);
    limits.cells = 5'000'000;
    // At 5,000,000 the declared cells fit, so reading goes on to the trailing <broken and gives
    // Damaged; the early refusal above therefore comes from the declaration.
    EXPECT_EQ(LoadBytes(dense, limits).failure, WorkbookFailure::Damaged);
    // The sparse case below depends on the 40,000 limit again.
    limits.cells = 40'000;

    // 30,000 cells at the top and one stray cell in the last row and column: the dimension spans
    // the whole sheet, but the part is small for it, and the sheet loads.
    const std::string sparse =
        XlsxWithSheet(WorksheetXml(rows(3'000, 10) + "<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>",
                                   "<dimension ref=\"A1:XFD1048576\"/>"));
    const WorkbookLoad loaded = LoadBytes(sparse, limits);
    ASSERT_TRUE(loaded.sheet) << loaded.reason.toStdString();
    // 3,000 rows of 10 cells plus the one corner cell make 30,001.
    EXPECT_EQ(loaded.sheet->cells().size(), 30'001u);
}

TEST(HostileInputs, AFilePastTheSizeLimitIsRefusedWithItsSizeAndTheLimit) {
    // 1 GiB that starts like a zip archive, made sparse: what it holds is never read.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        const char16_t* reason;
    } cases[] = {
        {"名单.ods", u"ODS表格有 1 GB，超过能读取的上限 512 MB"},
        {"名单.xlsx", u"工作簿有 1 GB，超过能读取的上限 512 MB"},
        {"名单.csv", u"CSV文本文件有 1 GB，超过能读取的上限 512 MB"},
        {"名单.dat", u"文件有 1 GB，超过能读取的上限 512 MB"},
    };
    // The reason's wording follows the extension (.ods, .xlsx, .csv, or a generic one for anything
    // else), while 1 << 30 bytes is always shown as 1 GB against 512 MB.
    for (const auto& c : cases) {
        QFile file(dir.filePath(QString::fromUtf8(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04", 4);
        ASSERT_TRUE(file.resize(std::int64_t{1} << 30));
        file.close();
        const WorkbookLoad load = LoadWorkbook(file.fileName());
        EXPECT_EQ(load.failure, WorkbookFailure::TooLarge) << c.name;
        EXPECT_EQ(load.reason, QString::fromUtf16(c.reason)) << c.name << ": " << load.reason.toStdString();
        // Removing each file inside the loop leaves at most one 1 GiB file in the temporary
        // directory at a time.
        file.remove();
    }
    // Bytes in memory say no format before they are read; sizes below a megabyte in their units.
    WorkbookLimits limits;
    limits.fileBytes = 1024;
    // 1536 / 1024 = 1.5, so the size is shown as 1.5 KB against a 1 KB limit.
    EXPECT_EQ(LoadBytes(std::string(1536, 'x'), limits).reason, QStringLiteral("文件有 1.5 KB，超过能读取的上限 1 KB"));
    limits.fileBytes = 100;
    // Below a kilobyte both sizes are given in whole bytes.
    EXPECT_EQ(LoadBytes(std::string(200, 'x'), limits).reason,
              QStringLiteral("文件有 200 字节，超过能读取的上限 100 字节"));
}
