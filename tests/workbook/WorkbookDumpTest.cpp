// workbook-dump, the command-line view of a workbook's first sheet.

#include <gtest/gtest.h>

#include "tools/workbook-writers/XlsxWriter.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>

namespace {
const QString Tool = QStringLiteral(TESSALY_RUN_DIR "/../tools/workbook-dump");

struct DumpRun {
    int exitCode = -1;
    QByteArray out, err;
};

DumpRun Run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
            process.readAllStandardError()};
}

DumpRun Dump(const QStringList& arguments) {
    return Run(Tool, arguments);
}

// The tool on `book`, written as `name` in a folder of its own.
DumpRun DumpBook(const WorkbookWriters::XlsxBook& book, const QString& name) {
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!dir.isValid() || !WorkbookWriters::WriteXlsx(QFile::encodeName(path).toStdString(), book)) {
        ADD_FAILURE() << "cannot write " << name.toStdString();
        return {};
    }
    return Dump({path});
}

// The tool under an address-space limit, as on a machine with little memory.
DumpRun DumpWithin(std::int64_t bytes, const QString& workbook) {
    return Run(QStringLiteral("prlimit"), {QStringLiteral("--as=%1").arg(bytes), Tool, workbook});
}

// A workbook of rows x 10 cells, every row with its own name and numbers.
QString WriteRoster(const QString& path, int rows) {
    using namespace WorkbookWriters;
    std::string items, sheet;
    for (int r = 1; r <= rows; ++r) {
        items += "<si><t>学生" + std::to_string(r) + "号</t></si>";
        sheet += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\" t=\"s\"><v>" +
                 std::to_string(r - 1) + "</v></c>";
        for (int c = 1; c < 10; ++c)
            sheet += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + std::to_string(r) + "\"><v>" +
                     std::to_string(r * 10 + c) + ".5</v></c>";
        sheet += "</row>";
    }
    XlsxBook book;
    book.sheets.push_back({"名单", WorksheetXml(sheet), "", ""});
    book.sharedStrings = SharedStringsXml(items, rows);
    return WriteXlsx(QFile::encodeName(path).toStdString(), book) ? path : QString();
}
}  // namespace

TEST(WorkbookDump, PrintsTheExpectedFileFormat) {
    const QString workbook = QStringLiteral(TESSALY_SHARED_DIR "/workbooks/poi__Employee.xls");
    const DumpRun run = Dump({workbook});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QFile expectedFile(workbook + QStringLiteral(".expected.json"));
    ASSERT_TRUE(expectedFile.open(QIODevice::ReadOnly));
    // The expected file is what the tool prints, byte for byte.
    EXPECT_EQ(run.out.toStdString(), expectedFile.readAll().toStdString());
}

TEST(WorkbookDump, KeepsRowMajorOrderAndEscapesControlCharacters) {
    const DumpRun run = Dump({QStringLiteral(TESSALY_SHARED_DIR "/workbooks/calamine__has_x000D_inline.xlsx")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_NE(run.out.indexOf("\"a1\": \"ABC\\r\\nDEF\""), -1) << run.out.toStdString();
    const QJsonObject parsed = QJsonDocument::fromJson(run.out).object();
    EXPECT_EQ(parsed.value(QStringLiteral("first_sheet")).toString(), QStringLiteral("Sheet1"));
    EXPECT_TRUE(parsed.value(QStringLiteral("cells_complete")).toBool());

    const DumpRun rows = Dump({QStringLiteral(TESSALY_SHARED_DIR "/workbooks/poi__chinese-provinces.xls")});
    ASSERT_EQ(rows.exitCode, 0);
    EXPECT_LT(rows.out.indexOf("\"b1\""), rows.out.indexOf("\"a2\""));
    EXPECT_LT(rows.out.indexOf("\"a2\""), rows.out.indexOf("\"b2\""));
}

TEST(WorkbookDump, FailsWithTheReasonOnStandardError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile text(dir.filePath(QStringLiteral("名单.xlsx")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("姓名,成绩\n");
    text.close();
    const DumpRun run = Dump({text.fileName()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("文件不是EXCEL工作簿"))) << run.err.toStdString();

    const DumpRun missing = Dump({dir.filePath(QStringLiteral("没有.xls"))});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(missing.err).contains(QStringLiteral("无法读取文件")));

    EXPECT_EQ(Dump({}).exitCode, 2);
}

TEST(WorkbookDump, EscapesWhatJsonMustAndWritesTheRestAsUtf8) {
    using namespace WorkbookWriters;
    XlsxBook book;
    book.sheets.push_back({"S",
                           WorksheetXml("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c><c r=\"AB1\" t=\"s\"><v>1</v></c>"
                                        "</row>"
                                        // The same texts again, and texts of every length around
                                        // and far past what is kept encoded between uses.
                                        "<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c><c r=\"B2\" t=\"s\"><v>2</v></c>"
                                        "<c r=\"C2\" t=\"s\"><v>3</v></c><c r=\"D2\" t=\"s\"><v>4</v></c>"
                                        "<c r=\"E2\" t=\"s\"><v>5</v></c></row>"
                                        "<row r=\"3\"><c r=\"AB3\" t=\"s\"><v>1</v></c><c r=\"B3\" t=\"s\"><v>2</v></c>"
                                        "<c r=\"C3\" t=\"s\"><v>3</v></c><c r=\"D3\" t=\"s\"><v>4</v></c>"
                                        "<c r=\"E3\" t=\"s\"><v>5</v></c></row>"),
                           "", ""});
    // A quote, a backslash, a tab, a control character, a character outside the basic plane
    // (a surrogate pair) and a lone surrogate.
    const std::string nine = "某县某镇初级中学门", ten = "某县某镇初级中学门口", ascii(27, 'x'), longText(9000, 'y');
    book.sharedStrings = SharedStringsXml("<si><t>\"引号\"\\\t_x0001_</t></si><si><t>\xF0\x9F\x8F\x86_xD800_</t></si>"
                                          "<si><t>" + nine + "</t></si><si><t>" + ten + "</t></si><si><t>" + ascii +
                                              "</t></si><si><t>" + longText + "</t></si>",
                                          6);
    const DumpRun run = DumpBook(book, QStringLiteral("转义.xlsx"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_NE(run.out.indexOf("\"workbook\": \"转义.xlsx\""), -1) << run.out.toStdString();
    EXPECT_NE(run.out.indexOf("\"a1\": \"\\\"引号\\\"\\\\\\t\\u0001\""), -1) << run.out.toStdString();
    EXPECT_NE(run.out.indexOf("\"ab1\": \"\xF0\x9F\x8F\x86\\ud800\""), -1) << run.out.toStdString();
    // And it is JSON that reads back to the same texts.
    const QJsonObject cells = QJsonDocument::fromJson(run.out).object().value(QStringLiteral("cells")).toObject();
    EXPECT_EQ(cells.value(QStringLiteral("a1")).toString(), QStringLiteral("\"引号\"\\\t\u0001"));
    // Each text where it is first printed and where it comes again.
    const struct {
        const char *first, *again;
        QString text;
    } uses[] = {{"a1", "a2", QStringLiteral("\"引号\"\\\t\u0001")},
                {"ab1", "ab3", QString::fromUtf8("\xF0\x9F\x8F\x86") + QChar(0xD800)},
                {"b2", "b3", QString::fromStdString(nine)},
                {"c2", "c3", QString::fromStdString(ten)},
                {"d2", "d3", QString::fromStdString(ascii)},
                {"e2", "e3", QString::fromStdString(longText)}};
    for (const auto& use : uses) {
        EXPECT_EQ(cells.value(QLatin1String(use.first)).toString(), use.text) << use.first;
        EXPECT_EQ(cells.value(QLatin1String(use.again)).toString(), use.text) << use.again;
    }
}

TEST(WorkbookDump, PrintsEveryCellOfALargeSheetOnceAndInOrder) {
    // Enough rows for the cells to be printed in several stretches, and texts long enough that
    // a stretch's lines take more room than is kept for them ahead of printing.
    using namespace WorkbookWriters;
    constexpr int Rows = 40000;
    auto textOf = [](int r) { return "行" + std::to_string(r) + std::string(static_cast<std::size_t>(40 + r % 500), 'x'); };
    std::string items, sheet, expected;
    for (int r = 1; r <= Rows; ++r) {
        items += "<si><t>" + textOf(r) + "</t></si>";
        const std::string row = std::to_string(r);
        sheet += "<row r=\"" + row + "\"><c r=\"A" + row + "\" t=\"s\"><v>" + std::to_string(r - 1) +
                 "</v></c><c r=\"B" + row + "\"><v>" + row + "</v></c></row>";
        expected += "  \"a" + row + "\": \"" + textOf(r) + "\",\n  \"b" + row + "\": \"" + row + "\"" +
                    (r == Rows ? "\n" : ",\n");
    }
    XlsxBook book;
    book.sheets.push_back({"S", WorksheetXml(sheet), "", ""});
    book.sharedStrings = SharedStringsXml(items, Rows);
    const DumpRun run = DumpBook(book, QStringLiteral("长.xlsx"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::string out = run.out.toStdString();
    const std::size_t cells = out.find(" \"cells\": {\n");
    ASSERT_NE(cells, std::string::npos);
    // Compared whole, shown where they first differ (a diff of megabytes would take gigabytes).
    const std::string printed = out.substr(cells + 12), wanted = expected + " }\n}\n";
    const std::size_t at = static_cast<std::size_t>(
        std::mismatch(printed.begin(), printed.end(), wanted.begin(), wanted.end()).first - printed.begin());
    EXPECT_TRUE(printed == wanted) << "from byte " << at << ": " << printed.substr(at, 120) << "\ninstead of: "
                                   << wanted.substr(at, 120);
}

TEST(WorkbookDump, WithLittleMemoryPrintsTheSheetOrSaysSoButNeverCrashes) {
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty()) GTEST_SKIP() << "no prlimit";
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer reserves terabytes of shadow address space before main(); no address-space
    // limit leaves room for that, so this is measured in the plain build only.
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString small = QStringLiteral(TESSALY_SHARED_DIR "/workbooks/poi__Employee.xls");
    const QString large = WriteRoster(dir.filePath(QStringLiteral("名单.xlsx")), 30000);
    ASSERT_FALSE(large.isEmpty());

    // 1 GiB of address space is plenty for either.
    const std::int64_t GiB = std::int64_t{1} << 30;
    const DumpRun smallRun = DumpWithin(GiB, small);
    ASSERT_EQ(smallRun.exitCode, 0) << smallRun.err.toStdString();
    QFile expected(small + QStringLiteral(".expected.json"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    EXPECT_EQ(smallRun.out.toStdString(), expected.readAll().toStdString());
    const DumpRun largeRun = DumpWithin(GiB, large);
    ASSERT_EQ(largeRun.exitCode, 0) << largeRun.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(largeRun.out).object().value(QStringLiteral("cells")).toObject().size(), 300000);

    // Less and less: from where the tool starts at all (it prints the small workbook) up to where
    // the large one fits, every run prints the whole sheet or says the memory ran out.
    const std::int64_t MiB = std::int64_t{1} << 20;
    std::int64_t limit = 16 * MiB;
    while (limit < GiB && DumpWithin(limit, small).exitCode != 0) limit += 16 * MiB;
    int printed = 0, outOfMemory = 0;
    for (; limit < GiB && printed < 2; limit += 16 * MiB) {
        const DumpRun run = DumpWithin(limit, large);
        ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1) << limit / MiB << " MiB: " << run.err.toStdString();
        if (run.exitCode == 0) {
            ++printed;
            EXPECT_EQ(run.out, largeRun.out) << limit / MiB << " MiB";
        } else {
            ++outOfMemory;
            EXPECT_TRUE(run.out.isEmpty()) << limit / MiB << " MiB";
            EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("内存不足"))) << run.err.toStdString();
        }
    }
    EXPECT_GT(outOfMemory, 0);
    EXPECT_EQ(printed, 2);
}
