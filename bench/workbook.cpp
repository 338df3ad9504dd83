// The workbook reader behind the spreadsheet operations: open a large workbook and read every
// cell the way the import and the data sources do, three operations a cell.
//
//   Xlsx100k: 100,000 data rows x 10 columns, Chinese shared strings, numbers and dates in
//             their formats. Target: at most 1.0 s, peak resident memory at most 300 MB.
//   Xls65k:   65,000 data rows x 10 columns (BIFF8). Target: at most 1.5 s.
//
// The workbooks are made once, by a child process (so that making them does not count in this
// process's peak memory), and kept in the build directory's bench-data folder.
// tools/openpyxl-compare.py runs the same read with openpyxl and prints the ratio.

#include <benchmark/benchmark.h>

#include "bench/PeakMemory.h"

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"
#include "tools/workbook-writers/XlsWriter.h"
#include "tools/workbook-writers/XlsxWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {
using namespace WorkbookWriters;

constexpr int Columns = 10;

QString DataDir() {
    return QDir::cleanPath(QStringLiteral(TESSALY_RUN_DIR "/../bench-data"));
}

// Recipients of made-up certificates: 100 surnames x 1,000 given names gives 100,000 different
// names; the other text columns repeat a few values, as real lists do.
const std::array<const char*, 20> Surnames = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周",
                                              "徐", "孙", "马", "朱", "胡", "郭", "何", "高", "林", "罗"};
const std::array<const char*, 50> GivenParts = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋",
                                                "勇", "艳", "杰", "娟", "涛", "明", "超", "秀", "霞", "平",
                                                "刚", "桂", "英", "华", "文", "玉", "兰", "斌", "辉", "鹏",
                                                "宇", "浩", "凯", "健", "俊", "帆", "帅", "旭", "宁", "颖",
                                                "婷", "琳", "晨", "欣", "博", "雪", "梅", "鑫", "亮", "峰"};
const std::array<const char*, 6> Classes = {"一年级一班", "一年级二班", "二年级一班", "二年级三班", "三年级二班", "六年级四班"};
const std::array<const char*, 4> Awards = {"三好学生", "优秀学生干部", "学习标兵", "进步之星"};
const std::array<const char*, Columns> Headers = {"姓名", "性别", "班级", "学号", "成绩",
                                                  "奖项", "学校", "颁奖日期", "备注", "编号"};

std::string Name(int i) {
    return std::string(Surnames[static_cast<std::size_t>(i % 20)]) + GivenParts[static_cast<std::size_t>(i / 20 % 50)] +
           GivenParts[static_cast<std::size_t>(i / 1000 % 50)] + (i >= 50000 ? "子" : "");
}

std::u16string Utf16(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toStdU16String();
}

void MakeXlsx(const QString& path, int rows) {
    // Shared strings: the headers, the fixed values, then one name per row.
    std::string items;
    int count = 0;
    auto add = [&](const std::string& text) {
        items += "<si><t>" + text + "</t></si>";
        return count++;
    };
    std::array<int, Columns> header{};
    for (int c = 0; c < Columns; ++c) header[static_cast<std::size_t>(c)] = add(Headers[static_cast<std::size_t>(c)]);
    const int male = add("男"), female = add("女"), school = add("某县某镇初级中学"), note = add("备注：按时领取");
    std::array<int, 6> classes{};
    for (std::size_t i = 0; i < classes.size(); ++i) classes[i] = add(Classes[i]);
    std::array<int, 4> awards{};
    for (std::size_t i = 0; i < awards.size(); ++i) awards[i] = add(Awards[i]);
    const int firstName = count;
    for (int r = 0; r < rows; ++r) add(Name(r));

    std::string sheet;
    sheet.reserve(static_cast<std::size_t>(rows) * 330);
    auto text = [&](int column, int row, int index) {
        sheet += "<c r=\"" + CellAddress::Format(row, column).toUpper().toStdString() + "\" t=\"s\"><v>" +
                 std::to_string(index) + "</v></c>";
    };
    auto number = [&](int column, int row, int style, const std::string& value) {
        sheet += "<c r=\"" + CellAddress::Format(row, column).toUpper().toStdString() + "\" s=\"" + std::to_string(style) +
                 "\"><v>" + value + "</v></c>";
    };
    sheet += "<row r=\"1\">";
    for (int c = 1; c <= Columns; ++c) text(c, 1, header[static_cast<std::size_t>(c - 1)]);
    sheet += "</row>";
    for (int r = 0; r < rows; ++r) {
        const int row = r + 2;
        sheet += "<row r=\"" + std::to_string(row) + "\">";
        text(1, row, firstName + r);
        text(2, row, r % 3 ? male : female);
        text(3, row, classes[static_cast<std::size_t>(r % 6)]);
        number(4, row, 1, std::to_string(20140000 + r));
        number(5, row, 2, std::to_string(60 + r % 40) + "." + std::to_string(r % 10));
        text(6, row, awards[static_cast<std::size_t>(r % 4)]);
        text(7, row, school);
        number(8, row, 3, std::to_string(41977 + r % 365));
        text(9, row, note);
        number(10, row, 4, std::to_string(r + 1));
        sheet += "</row>";
    }
    XlsxBook book;
    book.sheets.push_back({"获奖名单", WorksheetXml(sheet), "", ""});
    book.sharedStrings = SharedStringsXml(items, count);
    book.styles = StylesXml("<numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
                            "<numFmt numFmtId=\"165\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
                            "<numFmt numFmtId=\"166\" formatCode=\"000000\"/>",
                            {0, 0, 164, 165, 166});
    const std::string bytes = BuildXlsx(book);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

void MakeXls(const QString& path, int rows) {
    XlsBook book;
    std::vector<std::u16string>& strings = book.sharedStrings;
    for (const char* h : Headers) strings.push_back(Utf16(h));
    const std::uint32_t male = static_cast<std::uint32_t>(strings.size());
    strings.push_back(u"男");
    strings.push_back(u"女");
    const std::uint32_t school = static_cast<std::uint32_t>(strings.size());
    strings.push_back(u"某县某镇初级中学");
    const std::uint32_t classes = static_cast<std::uint32_t>(strings.size());
    for (const char* c : Classes) strings.push_back(Utf16(c));
    const std::uint32_t awards = static_cast<std::uint32_t>(strings.size());
    for (const char* a : Awards) strings.push_back(Utf16(a));
    const std::uint32_t firstName = static_cast<std::uint32_t>(strings.size());
    for (int r = 0; r < rows; ++r) strings.push_back(Utf16(Name(r)));
    book.formats = {{164, u"0.0"}, {165, u"yyyy\"年\"m\"月\"d\"日\""}, {166, u"000000"}};
    book.xfFormats = {0, 0, 164, 165, 166};
    std::string cells;
    cells.reserve(static_cast<std::size_t>(rows) * 160);
    for (int c = 1; c <= Columns; ++c) cells += LabelSstCell(1, c, 0, static_cast<std::uint32_t>(c - 1));
    for (int r = 0; r < rows; ++r) {
        const int row = r + 2;
        cells += LabelSstCell(row, 1, 0, firstName + static_cast<std::uint32_t>(r));
        cells += LabelSstCell(row, 2, 0, male + (r % 3 ? 0 : 1));
        cells += LabelSstCell(row, 3, 0, classes + static_cast<std::uint32_t>(r % 6));
        cells += RkCell(row, 4, 1, RkInteger(20140000 + r));
        cells += NumberCell(row, 5, 2, 60 + r % 40 + (r % 10) / 10.0);
        cells += LabelSstCell(row, 6, 0, awards + static_cast<std::uint32_t>(r % 4));
        cells += LabelSstCell(row, 7, 0, school);
        cells += MulRkCells(row, 8, {{3, RkInteger(41977 + r % 365)}, {0, RkInteger(r % 7)}, {4, RkInteger(r + 1)}});
    }
    book.sheets.push_back({u"获奖名单", {}, 0, cells, true});
    const std::string bytes = BuildXls(book);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// The workbook's path, made first if missing, by a child process.
QString Workbook(const QString& name, void (*make)(const QString&, int), int rows) {
    const QString path = DataDir() + u'/' + name;
    if (QFileInfo::exists(path)) return path;
    QDir().mkpath(DataDir());
    const pid_t child = fork();
    if (child == 0) {
        make(path + QStringLiteral(".part"), rows);
        _exit(QFile::rename(path + QStringLiteral(".part"), path) ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return path;
}

// The import (used range, header row) and then every data cell of every column, as the data
// sources read them: straight from the loaded sheet.
void ImportAndReadAll(benchmark::State& state, const QString& path) {
    std::size_t cells = 0;
    for (auto _ : state) {
        const WorkbookLoad load = LoadWorkbook(path);
        if (!load.sheet) {
            state.SkipWithError(load.reason.toStdString().c_str());
            return;
        }
        const LoadedSheet& sheet = *load.sheet;
        const int rowCount = sheet.rowCount();
        const int columnCount = sheet.columnCount();
        QStringList names;
        for (int column = 1; column <= columnCount; ++column) names.append(sheet.Text(1, column));
        std::vector<QStringList> values(static_cast<std::size_t>(columnCount));
        for (int column = 1; column <= columnCount; ++column) {
            QStringList& list = values[static_cast<std::size_t>(column - 1)];
            list.reserve(rowCount);
            for (int record = 1; record <= rowCount; ++record) list.append(sheet.Text(1 + record, column));
        }
        cells = static_cast<std::size_t>(rowCount) * static_cast<std::size_t>(columnCount);
        benchmark::DoNotOptimize(values);
    }
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["peak_rss_mb"] = BenchSupport::PeakResidentMegabytes();
}

void BM_Xlsx100kImportAndReadAllCells(benchmark::State& state) {
    ImportAndReadAll(state, Workbook(QStringLiteral("certificates-100k.xlsx"), MakeXlsx, 100000));
}
BENCHMARK(BM_Xlsx100kImportAndReadAllCells)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Xls65kImportAndReadAllCells(benchmark::State& state) {
    ImportAndReadAll(state, Workbook(QStringLiteral("certificates-65k.xls"), MakeXls, 65000));
}
BENCHMARK(BM_Xls65kImportAndReadAllCells)->Unit(benchmark::kMillisecond)->Iterations(5);

// Loading alone, to tell the reader's share from the operations'.
void BM_Xlsx100kLoadOnly(benchmark::State& state) {
    const QString path = Workbook(QStringLiteral("certificates-100k.xlsx"), MakeXlsx, 100000);
    for (auto _ : state) benchmark::DoNotOptimize(LoadWorkbook(path));
}
BENCHMARK(BM_Xlsx100kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Xls65kLoadOnly(benchmark::State& state) {
    const QString path = Workbook(QStringLiteral("certificates-65k.xls"), MakeXls, 65000);
    for (auto _ : state) benchmark::DoNotOptimize(LoadWorkbook(path));
}
BENCHMARK(BM_Xls65kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace

BENCHMARK_MAIN();
