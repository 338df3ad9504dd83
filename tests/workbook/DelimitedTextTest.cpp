// Delimited text (.csv / .txt): fields exactly as written, quoting as spreadsheet programs read
// it, the separator found from the first lines, and the limits of the other formats. The rosters
// in each encoding are in the corpus test (fixtures/csv).

#include <gtest/gtest.h>
#include <iconv.h>

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>

#include "tests/workbook/TestWorkbooks.h"

namespace {
WorkbookLoad LoadAs(const QString& name, const std::string& bytes, const WorkbookLimits& limits = {}) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
        ADD_FAILURE() << "cannot write " << name.toStdString();
        return {};
    }
    file.close();
    return LoadWorkbook(path, limits);
}

std::string Convert(const char* to, const char* from, const char* data, std::size_t size) {
    iconv_t converter = iconv_open(to, from);
    std::string out(size * 4 + 8, '\0');
    char* in = const_cast<char*>(data);
    char* at = out.data();
    std::size_t inLeft = size, outLeft = out.size();
    const bool converted = iconv(converter, &in, &inLeft, &at, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    EXPECT_TRUE(converted) << from << " to " << to;
    out.resize(out.size() - outLeft);
    return out;
}

std::string ToGb18030(const QString& text) {
    return Convert("GB18030", "UTF-16LE", reinterpret_cast<const char*>(text.utf16()),
                   static_cast<std::size_t>(text.size()) * 2);
}

QString FromGb18030(const std::string& bytes) {
    const std::string units = Convert("UTF-16LE", "GB18030", bytes.data(), bytes.size());
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()),
                              static_cast<qsizetype>(units.size() / 2));
}

WorkbookLoad LoadCsv(const std::string& bytes, const WorkbookLimits& limits = {}) {
    return LoadAs(QStringLiteral("名单.csv"), bytes, limits);
}
}  // namespace

TEST(DelimitedText, FieldsAreShownExactlyAsWritten) {
    const struct {
        const char* what;
        std::string bytes;
        std::string usedRange;
        std::vector<std::pair<const char*, const char16_t*>> cells;  // address, text
    } cases[] = {
        {"numbers and dates are not guessed",
         "学号,成绩,日期,公式\n000123,1.50,2024/3/5,=1+1\n",
         "a1:d2",
         {{"a2", u"000123"}, {"b2", u"1.50"}, {"c2", u"2024/3/5"}, {"d2", u"=1+1"}}},
        {"blanks around a field stay", " 张三 ,\t李四\n", "a1:b1", {{"a1", u" 张三 "}, {"b1", u"\t李四"}}},
        {"doubled quotes", "\"他说\"\"好\"\"\",x\n", "a1:b1", {{"a1", u"他说\"好\""}, {"b1", u"x"}}},
        {"a separator inside quotes", "\"朗诵, 一等奖\",x\n", "a1:b1", {{"a1", u"朗诵, 一等奖"}}},
        {"line breaks inside quotes are one LF each",
         "\"一\r\n二\n三\r四\",x\r\ny,z",
         "a1:b2",
         {{"a1", u"一\n二\n三\n四"}, {"b1", u"x"}, {"a2", u"y"}, {"b2", u"z"}}},
        {"CR LF, LF and lone CR end lines", "a\r\nb\nc\rd", "a1:a4", {{"a3", u"c"}, {"a4", u"d"}}},
        {"a quote inside an unquoted field is a character", "ab\"c,d\n", "a1:b1", {{"a1", u"ab\"c"}}},
        {"text after a closing quote is kept", "\"ab\"c,d\n", "a1:b1", {{"a1", u"abc"}, {"b1", u"d"}}},
        {"a quote left open runs to the end", "x,\"a,b\nc", "a1:b1", {{"a1", u"x"}, {"b1", u"a,b\nc"}}},
        {"empty lines keep their row numbers", "a\n\n\nb\n", "a1:a4", {{"a1", u"a"}, {"a4", u"b"}}},
        {"empty fields do not widen the used range", "a,,\n,b,,,\n", "a1:b2", {{"a1", u"a"}, {"b2", u"b"}}},
        {"an empty quoted field is empty", "\"\",b\n", "b1:b1", {{"a1", u""}, {"b1", u"b"}}},
        {"no separator at all: one column", "姓名\n张三\n", "a1:a2", {{"a2", u"张三"}}},
        {"an empty file", "", "empty", {}},
        {"a byte-order mark alone", "\xEF\xBB\xBF", "empty", {}},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadCsv(c.bytes);
        ASSERT_TRUE(load.sheet) << c.what << ": " << load.reason.toStdString();
        EXPECT_EQ(load.format, SheetFormat::DelimitedText);
        EXPECT_EQ(UsedRange(*load.sheet), c.usedRange) << c.what;
        for (const auto& [address, text] : c.cells)
            EXPECT_EQ(CellText(*load.sheet, address), QString::fromUtf16(text)) << c.what << " " << address;
    }
}

TEST(DelimitedText, TheSeparatorIsFoundFromTheFirstLines) {
    const struct {
        const char* what;
        std::string bytes;
        const char16_t* b1;  // the second field of the first line
    } cases[] = {
        {"comma", "姓名,班级\n张三,一班\n", u"班级"},
        {"tab", "姓名\t班级\n张三\t一班, 二组\n", u"班级"},
        {"semicolon", "姓名;班级\n张三;一班\n", u"班级"},
        {"semicolons on every line beat a stray comma", "姓名;班级;备注\n张三;一班;好, 很好\n李四;二班;x\n", u"班级"},
        {"tabs on every line beat commas inside fields", "a,b\tc\nd\te,f,g\n", u"c"},
        {"separators inside quotes are not counted", "\"a,b,c\";d\n\"e,f\";g\n", u"d"},
        {"a quoted line break is not a line end", "\"a;b\n;c\",x\n\"y\",z\n", u"x"},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadCsv(c.bytes);
        ASSERT_TRUE(load.sheet) << c.what;
        EXPECT_EQ(CellText(*load.sheet, "b1"), QString::fromUtf16(c.b1)) << c.what;
    }
}

TEST(DelimitedText, EncodingsAreToldByTheMarkOrByTheBytes) {
    // 姓名 in each encoding; GB18030 bytes that are not UTF-8 are read as GB18030, including the
    // four-byte form of a character outside the basic plane (𠮷, U+20BB7).
    const struct {
        const char* what;
        std::string bytes;
        const char16_t* a1;
    } cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF\xE5\xA7\x93\xE5\x90\x8D,x", u"姓名"},
        {"UTF-8 without", "\xE5\xA7\x93\xE5\x90\x8D,x", u"姓名"},
        {"UTF-16LE", std::string("\xFF\xFE\xD3\x59\x0D\x54,\0x\0", 10), u"姓名"},
        {"UTF-16BE", std::string("\xFE\xFF\x59\xD3\x54\x0D\0,\0x", 10), u"姓名"},
        {"GBK", "\xD0\xD5\xC3\xFB,x", u"姓名"},
        {"GB18030 four-byte", "\x95\x34\xB2\x35\xCC\xEF,x", u"𠮷田"},
        {"an invalid byte in GB18030 is one replacement", "\xD0\xD5\xFF,x", u"姓\uFFFD"},
        {"UTF-16 of an odd length", std::string("\xFF\xFEx\0y", 5), u"x\uFFFD"},
        // Without a mark, UTF-16 is told by the zero bytes of its ASCII characters, which text in
        // the other encodings never has.
        {"UTF-16LE without a mark", std::string("\xD3\x59\x0D\x54,\0x\0", 8), u"姓名"},
        {"UTF-16BE without a mark", std::string("\x59\xD3\x54\x0D\0,\0x", 8), u"姓名"},
        {"ASCII in UTF-16LE without a mark", std::string("I\0D\0,\0x\0", 8), u"ID"},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadCsv(c.bytes);
        ASSERT_TRUE(load.sheet) << c.what;
        EXPECT_EQ(CellText(*load.sheet, "a1"), QString::fromUtf16(c.a1)) << c.what;
    }
    // Zero bytes on both sides are not UTF-16.
    const WorkbookLoad zeros = LoadCsv(std::string("a\0\0b,x", 6));
    ASSERT_TRUE(zeros.sheet);
    EXPECT_EQ(CellText(*zeros.sheet, "a1"), QString::fromLatin1("a\0\0b", 4));
}

TEST(DelimitedText, ChunkBoundariesDoNotSplitCharactersOrFields) {
    // Long enough for several chunks of the decoder; every character crosses a boundary somewhere.
    std::string utf8, utf16 = "\xFF\xFE", gb;
    QString expectedA, expectedB;
    for (int row = 1; row <= 40'000; ++row) {
        const QString a = QStringLiteral("学生%1号𠮷").arg(row);
        const QString b = QStringLiteral("第\"%1\"\n行").arg(row);
        QString line = a + u',' + u'"' + QString(b).replace(u'"', QStringLiteral("\"\"")) + u'"' + u'\n';
        utf8 += line.toStdString();
        utf16.append(reinterpret_cast<const char*>(line.utf16()), static_cast<std::size_t>(line.size()) * 2);
        gb += ToGb18030(line);
        if (row == 39'999) {
            expectedA = a;
            expectedB = b;
        }
    }
    for (const std::string* bytes : {&utf8, &utf16, &gb}) {
        const WorkbookLoad load = LoadCsv(*bytes);
        ASSERT_TRUE(load.sheet);
        EXPECT_EQ(UsedRange(*load.sheet), "a1:b40000");
        EXPECT_EQ(CellText(*load.sheet, "a39999"), expectedA);
        EXPECT_EQ(CellText(*load.sheet, "b39999"), expectedB);
    }
}

TEST(DelimitedText, OneFileIsReadInOneEncoding) {
    // A GBK roster whose first megabyte is ASCII: its Chinese comes long after the first bytes
    // read, and every row is still read as GBK, the first ones included.
    std::string gbk;
    for (int row = 1; row <= 60'000; ++row)
        gbk += "2014" + std::to_string(row) + ",class-" + std::to_string(row % 9) + "\n";
    gbk += "\xD5\xC5\xC8\xFD,\xD2\xBB\xB0\xE0\n";  // 张三,一班
    const WorkbookLoad load = LoadCsv(gbk);
    ASSERT_TRUE(load.sheet);
    EXPECT_EQ(CellText(*load.sheet, "a60001"), QStringLiteral("张三"));
    EXPECT_EQ(CellText(*load.sheet, "b60001"), QStringLiteral("一班"));
    EXPECT_EQ(CellText(*load.sheet, "b60000"), QStringLiteral("class-6"));

    // What is not strict UTF-8 makes the file GB18030. Each of these is GB18030 text and UTF-8
    // but for one fault: overlong forms, an encoded surrogate, a code past U+10FFFF, a sequence
    // cut off by the file's end.
    for (const std::string field :
         {"\xE0\x9F\xBF\x41", "\xF0\x8F\xBF\xBF", "\xED\xB0\xBF\x41", "\xF4\x90\xBF\xBF", "\xE5\xA7"}) {
        const WorkbookLoad read = LoadCsv("x," + field);
        ASSERT_TRUE(read.sheet);
        const QString expected = FromGb18030(field);
        EXPECT_FALSE(expected.contains(QChar::ReplacementCharacter));
        EXPECT_EQ(CellText(*read.sheet, "b1"), expected);
    }
    const WorkbookLoad utf8 = LoadCsv("\xF0\xA0\xAE\xB7,x");  // 𠮷, a four-byte UTF-8 character
    ASSERT_TRUE(utf8.sheet);
    EXPECT_EQ(CellText(*utf8.sheet, "a1"), QStringLiteral("𠮷"));
}

TEST(DelimitedText, TheLimitsOfTheOtherFormatsHold) {
    WorkbookLimits limits;
    limits.cells = 10;
    std::string elevenCells;
    for (int i = 0; i < 11; ++i) elevenCells += "x" + std::to_string(i) + "\n";
    EXPECT_TRUE(LoadCsv(elevenCells.substr(0, elevenCells.size() - 4)).sheet);
    const WorkbookLoad tooMany = LoadCsv(elevenCells, limits);
    EXPECT_EQ(tooMany.failure, WorkbookFailure::TooLarge);
    EXPECT_EQ(tooMany.reason, QStringLiteral("CSV文本文件太大，无法读取"));

    limits = {};
    limits.textUnits = 1000;
    EXPECT_EQ(LoadCsv(std::string(1001, 'x'), limits).failure, WorkbookFailure::TooLarge);
    EXPECT_EQ(LoadCsv("\"" + std::string(2000, ',') + "\"", limits).failure, WorkbookFailure::TooLarge);
    EXPECT_TRUE(LoadCsv(std::string(999, 'x'), limits).sheet);

    limits = {};
    limits.fileBytes = 100;
    EXPECT_EQ(LoadCsv(std::string(200, 'x'), limits).failure, WorkbookFailure::TooLarge);

    // Past the largest sheet: refused, not cut short, with how wide the line is or how many rows
    // a sheet has. Empty fields and lines past it are nothing.
    EXPECT_EQ(LoadCsv(std::string(16384, ',') + "x").failure, WorkbookFailure::TooLarge);
    EXPECT_TRUE(LoadCsv(std::string(16383, ',') + "x").sheet);
    const WorkbookLoad tooLong = LoadCsv(std::string(1048576, '\n') + "x");
    EXPECT_EQ(tooLong.failure, WorkbookFailure::TooLarge);
    EXPECT_EQ(tooLong.reason, QStringLiteral("CSV文本文件超过表格程序最多的 1048576 行，无法读取"));
    const WorkbookLoad lastRow =
        LoadCsv(std::string(1048575, '\n') + "x" + std::string(1000, '\n') + std::string(40000, ','));
    ASSERT_TRUE(lastRow.sheet);
    EXPECT_EQ(UsedRange(*lastRow.sheet), "a1048576:a1048576");
}

TEST(DelimitedText, FormatsAreToldByTheNameAndTheBytes) {
    const std::string text = "姓名,班级\n张三,一班\n";
    for (const char16_t* name : {u"名单.csv", u"名单.TXT", u"名单.Csv"}) {
        const WorkbookLoad load = LoadAs(QString::fromUtf16(name), text);
        ASSERT_TRUE(load.sheet);
        EXPECT_EQ(CellText(*load.sheet, "b2"), QStringLiteral("一班"));
        EXPECT_EQ(load.sheet->name(), QStringLiteral("名单"));
    }
    // Text under a workbook's name is not a workbook; under no known name the reason lists the
    // formats that are read.
    EXPECT_EQ(LoadAs(QStringLiteral("名单.xlsx"), text).reason, QStringLiteral("文件不是EXCEL工作簿"));
    EXPECT_EQ(LoadAs(QStringLiteral("名单.ods"), text).reason, QStringLiteral("文件不是ODS表格"));
    EXPECT_EQ(LoadAs(QStringLiteral("名单.dat"), text).reason,
              QStringLiteral("文件不是可以导入的表格文件（.xlsx、.xlsm、.xls、.ods、.csv、.txt）"));
    // A WPS spreadsheet in its own format is not read: the user is asked to save it as .xlsx.
    const WorkbookLoad wps = LoadAs(QStringLiteral("名单.et"), std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    EXPECT_EQ(wps.failure, WorkbookFailure::WpsFormat);
    EXPECT_TRUE(wps.reason.contains(QStringLiteral("另存为.xlsx"))) << wps.reason.toStdString();
}

TEST(DelimitedText, AFieldLongerThanACellHoldsIsRefusedWithItsPlace) {
    const std::string fits(32767, 'x'), over(32768, 'x');
    QString chinese;
    for (int i = 0; i < 32767; ++i) chinese += QChar(u'字');
    const std::string chineseOver = (chinese + u'字').toStdString();
    // Rows enough to put the long field across the reader's first chunk boundary.
    std::string before;
    while (before.size() < 250'000) before += "学号" + std::to_string(before.size()) + ",一班\n";
    const int beforeRows = static_cast<int>(std::count(before.begin(), before.end(), '\n'));
    const struct {
        const char* what;
        std::string bytes;
        const char* address;  // of the long field
        int row, column;      // its place, when it is refused
        std::size_t length;   // its length, when it is read
    } cases[] = {
        {"32767 characters fit", "姓名,感言\n张三," + fits + "\n", "b2", 0, 0, 32767},
        {"32767 Chinese characters fit", "a\n" + chinese.toStdString(), "a2", 0, 0, 32767},
        {"32768 do not", "姓名,感言\n张三,李四\n王五," + over + ",x\n", "b3", 3, 2, 0},
        {"nor in Chinese", "a,b\n" + chineseOver, "a2", 2, 1, 0},
        {"nor quoted", "a\n\"" + over + "\"", "a2", 2, 1, 0},
        {"nor a quote left open", "a,\"b,c\n" + over, "b1", 1, 2, 0},
        {"nor across a chunk boundary", before + "x," + over + "\n", "b1", beforeRows + 1, 2, 0},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadCsv(c.bytes);
        if (c.row == 0) {
            ASSERT_TRUE(load.sheet) << c.what << ": " << load.reason.toStdString();
            EXPECT_EQ(static_cast<std::size_t>(CellText(*load.sheet, c.address).size()), c.length) << c.what;
            continue;
        }
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, WorkbookFailure::TooLarge) << c.what;
        EXPECT_TRUE(
            load.reason.startsWith(QStringLiteral("第 %1 行第 %2 列的内容超过 32767 个字符，表格程序的单元格放不下：")
                                       .arg(c.row)
                                       .arg(c.column)))
            << c.what << ": " << load.reason.toStdString();
    }
    // The reason quotes the start of the field, so that it can be found.
    EXPECT_EQ(LoadCsv("a,\"一二三\n" + over).reason,
              QStringLiteral("第 1 行第 2 列的内容超过 32767 个字符，表格程序的单元格放不下：“一二三 xxxxxx……”"));
}

TEST(DelimitedText, AHugeFieldIsRefusedBeforeItTakesItsSizeInMemory) {
    if (QStandardPaths::findExecutable(QStringLiteral("prlimit")).isEmpty()) GTEST_SKIP() << "no prlimit";
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "address-space limits do not apply under AddressSanitizer";
#endif
    // 100 MiB in one field: read whole, it takes gigabytes. In a process with 512 MiB of address
    // space the reader refuses it with its place, in well under the time reading it would take.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("名单.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("name,text\nx,");
    const QByteArray block(1 << 20, 'y');
    for (int i = 0; i < 100; ++i) ASSERT_EQ(file.write(block), block.size());
    file.close();
    QElapsedTimer timer;
    timer.start();
    const DumpRun run = DumpWithin(std::int64_t{512} << 20, path);
    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    EXPECT_TRUE(QString::fromUtf8(run.err).contains(QStringLiteral("第 2 行第 2 列的内容超过 32767 个字符")))
        << run.err.toStdString();
    EXPECT_LT(timer.elapsed(), 3000);
}

TEST(DelimitedText, ALineWiderThanASheetIsRefusedWithItsWidth) {
    // 4 MB of a million columns a line is not too large a file; it is too wide a sheet.
    std::string wide;
    for (int i = 0; i < 1'000'000; ++i) wide += i == 0 ? "x" : ",x";
    const struct {
        const char* what;
        std::string bytes;
        const char16_t* reason;
    } cases[] = {
        {"a million columns in each line", "a,b\n" + wide + "\n" + wide + "\n",
         u"CSV文本文件第 2 行有 1000000 列，超过表格程序最多的 16384 列，无法读取"},
        {"one field past the last column, then empty ones",
         "a\n" + std::string(16384, ',') + "x" + std::string(50, ','),
         u"CSV文本文件第 2 行有 16385 列，超过表格程序最多的 16384 列，无法读取"},
        {"the last line, without its line end", "a\n" + std::string(20000, ';') + "x",
         u"CSV文本文件第 2 行有 20001 列，超过表格程序最多的 16384 列，无法读取"},
    };
    for (const auto& c : cases) {
        const WorkbookLoad load = LoadCsv(c.bytes);
        EXPECT_FALSE(load.sheet) << c.what;
        EXPECT_EQ(load.failure, WorkbookFailure::TooLarge) << c.what;
        EXPECT_EQ(load.reason, QString::fromUtf16(c.reason)) << c.what << ": " << load.reason.toStdString();
    }
}

TEST(DelimitedText, UTF16WithoutAMarkIsToldFromMostlyChineseText) {
    // A roster of long Chinese texts: its only ASCII characters are the separators and line ends,
    // three characters in twenty-six, and 一 (U+4E00) has a zero byte on the other side.
    QString text = QStringLiteral("姓名,获奖感言\r\n");
    for (int row = 2; row <= 300; ++row)
        text += QStringLiteral("学生%1,感谢老师和同学们一学期以来的耐心帮助与鼓励\r\n").arg(QChar(u'甲' + row));
    for (const bool little : {true, false}) {
        std::string bytes;
        for (const QChar c : text) {
            const char high = static_cast<char>(c.unicode() >> 8), low = static_cast<char>(c.unicode() & 0xFF);
            bytes += little ? std::string{low, high} : std::string{high, low};
        }
        const WorkbookLoad load = LoadCsv(bytes);
        ASSERT_TRUE(load.sheet) << little;
        EXPECT_EQ(UsedRange(*load.sheet), "a1:b300") << little;
        EXPECT_EQ(CellText(*load.sheet, "b1"), QStringLiteral("获奖感言")) << little;
        EXPECT_EQ(CellText(*load.sheet, "a300"), QStringLiteral("学生") + QChar(u'甲' + 300)) << little;
    }
}
