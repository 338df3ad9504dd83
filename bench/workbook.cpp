// The workbook reader, alone and behind the spreadsheet operations, beside what bounds it and
// what other readers take for the same workbooks.
//
//   Xlsx100k: 100,000 data rows x 10 columns, Chinese shared strings, numbers and dates in
//             their formats.
//     UnzipSheet      `unzip -p FILE xl/worksheets/sheet1.xml > /dev/null` as a process: merely
//                     inflating the sheet's XML, as anyone times it from a shell (Info-ZIP's
//                     own inflate); process_cpu_ms its CPU time.
//     InflateSheet    libzip (zlib) inflating the sheet's XML in this process and nothing else:
//                     a stricter floor, since zlib inflates about three times faster than unzip.
//     InflateSheetAsTheReader   the same part inflated as the reader inflates it (ISA-L behind
//                     ZipArchive): what keeping ISA-L buys over libzip's own zlib.
//     LoadOnly        LoadWorkbook, again and again in one process; bytes_per_row is the growth
//                     of peak resident memory over one load in a child process, per data row,
//                     and first_load_ms / first_load_cpu_ms that load's times.
//     Openpyxl        Debian's python3-openpyxl in read-only mode reading every cell (the time
//                     of the read inside Python, without starting Python).
//     Dump            the workbook-dump tool printing the sheet as JSON, as a whole process.
//     LoadProcess     the same load alone as a whole process (this program, run to load once):
//                     the dump without its printing, to compare it with like for like.
//     ImportAndReadAllCells   the load, then every cell read back the way the import reads it.
//   Xlsx3k:   the same columns, 3,000 data rows: a school's roster, what the reader mostly gets.
//     LoadOnly, InflateSheet, InflateSheetAsTheReader.
//   Xls65k:   65,000 data rows x 10 columns (BIFF8).
//     LoadOnly, Xlrd (python3-xlrd with formatting_info=True, every cell), ImportAndReadAllCells.
//   Xlsx1MRefused: 1,000,000 rows x 10 columns, twice the cell limit: how soon and with how
//     little memory the workbook is refused.
//   Ods100k:  the 100,000-row workbook saved as .ods by Gnumeric's ssconvert.
//     LoadOnly; SsconvertToCsv (`ssconvert FILE.ods OUT.csv` as a process: Gnumeric reading it and
//     writing its first sheet as text).
//   Csv100k:  the same rows as UTF-8 delimited text (the texts a spreadsheet shows), and as GBK.
//     LoadOnly, GbkLoadOnly, PythonCsv and GbkPythonCsv (Python's csv module reading every field
//     of each, the time of the read inside Python).
//
// Targets for the other formats: Ods100k LoadOnly at least 5x faster than SsconvertToCsv,
// Csv100k LoadOnly at least as fast as PythonCsv.
//
// Targets (medians on the 2-core development machine; tools/workbook-compare.py runs everything
// and prints the ratios): Xlsx100k LoadOnly at least 20x faster than openpyxl, its CPU time at
// most twice the inflate floor (UnzipSheet's CPU time; InflateSheet's is shown beside it), at
// most 400 bytes a row; Xls65k at least 5x faster than xlrd; the over-limit workbook refused
// within 0.2 s and 50 MB; Dump at most 1.3x the reader alone, process against process
// (LoadProcess; LoadOnly and the first load in a process are shown beside it).
//
// The workbooks are made once, by a child process (so that making them does not count in this
// process's peak memory), and kept in the build directory's bench-data folder.

#include "workbook/Workbook.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "app/HeapTuning.h"
#include "bench/PeakMemory.h"
#include "tools/workbook-writers/XlsWriter.h"
#include "tools/workbook-writers/XlsxWriter.h"
#include "workbook/CellAddress.h"
#include "workbook/ZipArchive.h"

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
const std::array<const char*, 50> GivenParts = {
    "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰", "娟", "涛", "明", "超",
    "秀", "霞", "平", "刚", "桂", "英", "华", "文", "玉", "兰", "斌", "辉", "鹏", "宇", "浩", "凯", "健",
    "俊", "帆", "帅", "旭", "宁", "颖", "婷", "琳", "晨", "欣", "博", "雪", "梅", "鑫", "亮", "峰"};
const std::array<const char*, 6> Classes = {"一年级一班", "一年级二班", "二年级一班",
                                            "二年级三班", "三年级二班", "六年级四班"};
const std::array<const char*, 4> Awards = {"三好学生", "优秀学生干部", "学习标兵", "进步之星"};
const std::array<const char*, Columns> Headers = {"姓名", "性别", "班级",     "学号", "成绩",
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
    sheet.reserve(static_cast<std::size_t>(rows) * 370);
    auto text = [&](int column, int row, int index) {
        sheet += "<c r=\"" + CellAddress::Format(row, column).toUpper().toStdString() + "\" t=\"s\"><v>" +
                 std::to_string(index) + "</v></c>";
    };
    auto number = [&](int column, int row, int style, const std::string& value) {
        sheet += "<c r=\"" + CellAddress::Format(row, column).toUpper().toStdString() + "\" s=\"" +
                 std::to_string(style) + "\"><v>" + value + "</v></c>";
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
    // As office programs write it; the reader may use it to refuse early, never to allocate.
    const std::string dimension =
        "<dimension ref=\"A1:" + CellAddress::Format(rows + 1, Columns).toUpper().toStdString() + "\"/>";
    book.sheets.push_back({"获奖名单", WorksheetXml(sheet, dimension), "", ""});
    book.sharedStrings = SharedStringsXml(items, count);
    book.styles = StylesXml(
        "<numFmt numFmtId=\"164\" formatCode=\"0.0\"/>"
        "<numFmt numFmtId=\"165\" formatCode=\"yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;\"/>"
        "<numFmt numFmtId=\"166\" formatCode=\"000000\"/>",
        {0, 0, 164, 165, 166});
    WriteXlsx(QFile::encodeName(path).toStdString(), book);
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

QString Xlsx100k() {
    return Workbook(QStringLiteral("certificates-100k.xlsx"), MakeXlsx, 100000);
}

// The 100,000-row workbook as Gnumeric saves it in OpenDocument form.
void MakeOds(const QString& path, int) {
    // ssconvert tells the format by the name's ending.
    const QString named = path + QStringLiteral(".ods");
    const std::string command =
        "ssconvert '" + Xlsx100k().toStdString() + "' '" + named.toStdString() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) QFile::rename(named, path);
}

QString Ods100k() {
    return Workbook(QStringLiteral("certificates-100k.ods"), MakeOds, 100000);
}

// The rows as delimited text, quoted where a field needs it; `gbk` writes GBK as Chinese Excel
// exports it, else UTF-8 with its mark.
void WriteCsv(const QString& path, int rows, bool gbk) {
    QString text = gbk ? QString() : QStringLiteral("\uFEFF");
    for (int c = 0; c < Columns; ++c)
        text += (c ? QStringLiteral(",") : QString()) + QString::fromUtf8(Headers[static_cast<std::size_t>(c)]);
    text += QStringLiteral("\r\n");
    for (int r = 0; r < rows; ++r) {
        const QStringList fields = {QString::fromUtf8(Name(r)),
                                    QString::fromUtf8(r % 3 ? "男" : "女"),
                                    QString::fromUtf8(Classes[static_cast<std::size_t>(r % 6)]),
                                    QString::number(20140000 + r),
                                    QStringLiteral("%1.%2").arg(60 + r % 40).arg(r % 10),
                                    QString::fromUtf8(Awards[static_cast<std::size_t>(r % 4)]),
                                    QStringLiteral("某县某镇初级中学"),
                                    QStringLiteral("2014年%1月%2日").arg(1 + r % 12).arg(1 + r % 28),
                                    QStringLiteral("\"备注：按时领取, 带\"\"证件\"\"\""),
                                    QStringLiteral("%1").arg(r + 1, 6, 10, QLatin1Char('0'))};
        text += fields.join(u',') + QStringLiteral("\r\n");
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    if (!gbk) {
        file.write(text.toUtf8());
        return;
    }
    // GBK through iconv, a process of its own.
    file.close();
    QFile utf8(path + QStringLiteral(".utf8"));
    if (utf8.open(QIODevice::WriteOnly)) utf8.write(text.toUtf8());
    utf8.close();
    const std::string command =
        "iconv -f UTF-8 -t GBK '" + utf8.fileName().toStdString() + "' > '" + path.toStdString() + "'";
    if (std::system(command.c_str()) != 0) QFile::remove(path);
    utf8.remove();
}

void MakeCsv(const QString& path, int rows) {
    WriteCsv(path, rows, false);
}

void MakeGbkCsv(const QString& path, int rows) {
    WriteCsv(path, rows, true);
}

QString Csv100k() {
    return Workbook(QStringLiteral("certificates-100k.csv"), MakeCsv, 100000);
}

QString GbkCsv100k() {
    return Workbook(QStringLiteral("certificates-100k-gbk.csv"), MakeGbkCsv, 100000);
}

QString Xls65k() {
    return Workbook(QStringLiteral("certificates-65k.xls"), MakeXls, 65000);
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double CpuSeconds(const rusage& usage) {
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
    return 0;
}

// What loading a workbook takes in a fresh child process: its peak resident memory above what
// the process held before, the whole peak, and the wall-clock time.
struct LoadFootprint {
    double growthBytes = 0, peakBytes = 0, seconds = 0, cpuSeconds = 0;
    bool loaded = false;
};

LoadFootprint MeasureLoad(const QString& path) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // Memory the parent freed but kept goes back to the system first, so that the load
        // cannot hide in it; then the peak starts afresh at what the child holds now.
        malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKilobytes("VmRSS:");
        rusage usageBefore{}, usageAfter{};
        getrusage(RUSAGE_SELF, &usageBefore);
        const auto start = std::chrono::steady_clock::now();
        const bool loaded = LoadWorkbook(path).sheet != nullptr;
        const double seconds = Seconds(std::chrono::steady_clock::now() - start);
        getrusage(RUSAGE_SELF, &usageAfter);
        const long peak = StatusKilobytes("VmHWM:");
        const double result[5] = {(peak - before) * 1024.0, peak * 1024.0, seconds, loaded ? 1.0 : 0.0,
                                  CpuSeconds(usageAfter) - CpuSeconds(usageBefore)};
        const ssize_t written = write(pipeEnds[1], result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(pipeEnds[1]);
    double result[5] = {};
    const ssize_t got = read(pipeEnds[0], result, sizeof result);
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    if (got != sizeof result) return {};
    return {result[0], result[1], result[2], result[4], result[3] != 0};
}

// Runs a command with its standard output thrown away; its wall-clock and CPU seconds, and its
// exit status (-1 when it could not run or was killed).
struct ChildRun {
    double seconds = 0, cpuSeconds = 0;
    int exitCode = -1;
};

ChildRun RunDiscardingOutput(const std::vector<std::string>& command) {
    // Spawned without copying this process's page tables (posix_spawn shares them until the
    // exec), so the time is the tool's and not that of duplicating the benchmark's memory.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return ChildRun{0, 0, 127};
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    ChildRun run;
    run.seconds = Seconds(std::chrono::steady_clock::now() - start);
    run.cpuSeconds = CpuSeconds(usage);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A command timed as a whole process, its output discarded; process_cpu_ms is its CPU time.
void ProcessBenchmark(benchmark::State& state, const std::vector<std::string>& command, const char* failure) {
    double cpuSeconds = 0;
    for (auto _ : state) {
        const ChildRun run = RunDiscardingOutput(command);
        if (run.exitCode != 0) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(run.seconds);
        cpuSeconds += run.cpuSeconds;
    }
    state.counters["process_cpu_ms"] = cpuSeconds * 1000 / static_cast<double>(state.iterations());
}

// A peer reader run by Debian's Python on a workbook; the script prints the wall-clock and CPU
// seconds of its read and the number of cells it went through.
struct PeerRun {
    double seconds = 0, cpuSeconds = 0;
    long cells = 0;
    std::string error;
};

PeerRun RunPeer(const char* script, const QString& path) {
    const std::string command = std::string("/usr/bin/python3 -c '") + script + "' '" + path.toStdString() + "' 2>&1";
    PeerRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        run.error = "cannot start /usr/bin/python3";
        return run;
    }
    char line[4096] = {};
    std::string output;
    while (std::fgets(line, sizeof line, pipe)) output += line;
    const int status = pclose(pipe);
    if (status != 0 || std::sscanf(output.c_str(), "%lf %lf %ld", &run.seconds, &run.cpuSeconds, &run.cells) != 3)
        run.error = output.empty() ? "the peer failed" : output.substr(0, 300);
    return run;
}

const char* const OpenpyxlScript =
    "import sys, time, openpyxl\n"
    "wall, cpu = time.perf_counter(), time.process_time()\n"
    "book = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
    "cells = 0\n"
    "for row in book.worksheets[0].iter_rows(values_only=True):\n"
    "    for value in row:\n"
    "        cells += 1\n"
    "book.close()\n"
    "print(time.perf_counter() - wall, time.process_time() - cpu, cells)\n";

const char* const XlrdScript =
    "import sys, time, xlrd\n"
    "wall, cpu = time.perf_counter(), time.process_time()\n"
    "book = xlrd.open_workbook(sys.argv[1], formatting_info=True)\n"
    "sheet = book.sheet_by_index(0)\n"
    "cells = 0\n"
    "for r in range(sheet.nrows):\n"
    "    for c in range(sheet.ncols):\n"
    "        value = sheet.cell_value(r, c)\n"
    "        style = sheet.cell_xf_index(r, c)\n"
    "        cells += 1\n"
    "print(time.perf_counter() - wall, time.process_time() - cpu, cells)\n";

void PeerBenchmark(benchmark::State& state, const char* script, const QString& path) {
    PeerRun run;
    for (auto _ : state) {
        run = RunPeer(script, path);
        if (!run.error.empty()) {
            state.SkipWithError(run.error.c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
    }
    state.counters["peer_cpu_ms"] = run.cpuSeconds * 1000;
    state.counters["cells"] = static_cast<double>(run.cells);
}

#define PYTHON_CSV_SCRIPT(encoding)                          \
    "import sys, time, csv\n"                                \
    "wall, cpu = time.perf_counter(), time.process_time()\n" \
    "cells = 0\n"                                            \
    "with open(sys.argv[1], encoding=\"" encoding            \
    "\", newline=\"\") as f:\n"                              \
    "    for row in csv.reader(f):\n"                        \
    "        for value in row:\n"                            \
    "            cells += 1\n"                               \
    "print(time.perf_counter() - wall, time.process_time() - cpu, cells)\n"
const char* const PythonCsvScript = PYTHON_CSV_SCRIPT("utf-8-sig");
const char* const PythonGbkCsvScript = PYTHON_CSV_SCRIPT("gb18030");

// ---------------------------------------------------------------------------------------------

// The sheet's XML of a workbook inflated by libzip (zlib) alone, nothing else done with it.
void InflateWithZlib(benchmark::State& state, const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    std::vector<char> buffer(256 * 1024);
    zip_int64_t total = 0;
    for (auto _ : state) {
        int error = 0;
        zip_t* archive = zip_open(name.constData(), ZIP_RDONLY, &error);
        zip_file_t* part = archive ? zip_fopen(archive, "xl/worksheets/sheet1.xml", 0) : nullptr;
        if (!part) {
            state.SkipWithError("cannot open the sheet part");
            if (archive) zip_discard(archive);
            return;
        }
        total = 0;
        for (zip_int64_t n; (n = zip_fread(part, buffer.data(), buffer.size())) > 0;) total += n;
        zip_fclose(part);
        zip_discard(archive);
    }
    state.counters["inflated_mb"] = static_cast<double>(total) / (1 << 20);
}

// The same part inflated as the reader inflates it (ZipArchive's stream: ISA-L for a deflated
// part, checked against its size and CRC-32).
void InflateAsTheReader(benchmark::State& state, const QString& path) {
    std::vector<char> buffer(256 * 1024);
    std::int64_t total = 0;
    for (auto _ : state) {
        ZipArchive archive(path, std::int64_t{1} << 40);
        const auto index = archive.Locate("xl/worksheets/sheet1.xml");
        WorkbookFailure failure = WorkbookFailure::None;
        std::unique_ptr<ByteStream> part = index ? archive.OpenStream(*index, failure) : nullptr;
        if (!part) {
            state.SkipWithError("cannot open the sheet part");
            return;
        }
        total = 0;
        for (std::int64_t n; (n = part->Read(buffer.data(), buffer.size())) > 0;) total += n;
        if (archive.streamFailure() != WorkbookFailure::None) state.SkipWithError("the sheet part did not inflate");
    }
    state.counters["inflated_mb"] = static_cast<double>(total) / (1 << 20);
}

void BM_Xlsx100kInflateSheet(benchmark::State& state) {
    InflateWithZlib(state, Xlsx100k());
}
BENCHMARK(BM_Xlsx100kInflateSheet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Xlsx100kInflateSheetAsTheReader(benchmark::State& state) {
    InflateAsTheReader(state, Xlsx100k());
}
BENCHMARK(BM_Xlsx100kInflateSheetAsTheReader)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Xlsx3kInflateSheet(benchmark::State& state) {
    InflateWithZlib(state, Workbook(QStringLiteral("certificates-3k.xlsx"), MakeXlsx, 3000));
}
BENCHMARK(BM_Xlsx3kInflateSheet)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(9);

void BM_Xlsx3kInflateSheetAsTheReader(benchmark::State& state) {
    InflateAsTheReader(state, Workbook(QStringLiteral("certificates-3k.xlsx"), MakeXlsx, 3000));
}
BENCHMARK(BM_Xlsx3kInflateSheetAsTheReader)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(9);

// The same inflating as a user would time it from a shell: `unzip -p FILE PART > /dev/null`
// (Info-ZIP's own inflate and CRC), a process of its own.
void BM_Xlsx100kUnzipSheet(benchmark::State& state) {
    const std::string unzip = "/usr/bin/unzip";
    if (access(unzip.c_str(), X_OK) != 0) {
        state.SkipWithError("unzip is not installed");
        return;
    }
    ProcessBenchmark(state, {unzip, "-p", Xlsx100k().toStdString(), "xl/worksheets/sheet1.xml"}, "unzip failed");
}
BENCHMARK(BM_Xlsx100kUnzipSheet)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseManualTime();

void BM_Xlsx100kLoadOnly(benchmark::State& state) {
    const QString path = Xlsx100k();
    for (auto _ : state) benchmark::DoNotOptimize(LoadWorkbook(path));
    const LoadFootprint footprint = MeasureLoad(path);
    if (!footprint.loaded) state.SkipWithError("the workbook did not load");
    state.counters["bytes_per_row"] = footprint.growthBytes / 100000;
    state.counters["peak_rss_mb"] = footprint.peakBytes / (1 << 20);
    // The same load as the first one in a process (the child's), whose memory is all new to it:
    // what a program or a tool that loads once pays, page faults included.
    state.counters["first_load_ms"] = footprint.seconds * 1000;
    state.counters["first_load_cpu_ms"] = footprint.cpuSeconds * 1000;
}
BENCHMARK(BM_Xlsx100kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Xlsx3kLoadOnly(benchmark::State& state) {
    const QString path = Workbook(QStringLiteral("certificates-3k.xlsx"), MakeXlsx, 3000);
    for (auto _ : state) benchmark::DoNotOptimize(LoadWorkbook(path));
}
BENCHMARK(BM_Xlsx3kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(9);

void BM_Xlsx100kOpenpyxl(benchmark::State& state) {
    PeerBenchmark(state, OpenpyxlScript, Xlsx100k());
}
BENCHMARK(BM_Xlsx100kOpenpyxl)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

void BM_Xlsx100kDump(benchmark::State& state) {
    const std::string tool = QDir::cleanPath(QStringLiteral(TESSALY_RUN_DIR "/../tools/workbook-dump")).toStdString();
    ProcessBenchmark(state, {tool, Xlsx100k().toStdString()}, "workbook-dump failed");
}
BENCHMARK(BM_Xlsx100kDump)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseManualTime();

// The reader alone as a process of its own: this program started again to load the workbook
// once and exit, as workbook-dump does but without printing anything (see main). Its libraries
// are the tool's, and Google Benchmark's besides.
void BM_Xlsx100kLoadProcess(benchmark::State& state) {
    const std::string self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().toStdString();
    ProcessBenchmark(state, {self, "--load-once", Xlsx100k().toStdString()}, "the workbook did not load");
}
BENCHMARK(BM_Xlsx100kLoadProcess)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5)->UseManualTime();

void BM_Xlsx100kImportAndReadAllCells(benchmark::State& state) {
    ImportAndReadAll(state, Xlsx100k());
}
BENCHMARK(BM_Xlsx100kImportAndReadAllCells)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void BM_Xls65kLoadOnly(benchmark::State& state) {
    const QString path = Xls65k();
    for (auto _ : state) benchmark::DoNotOptimize(LoadWorkbook(path));
    const LoadFootprint footprint = MeasureLoad(path);
    if (!footprint.loaded) state.SkipWithError("the workbook did not load");
    state.counters["bytes_per_row"] = footprint.growthBytes / 65000;
    state.counters["peak_rss_mb"] = footprint.peakBytes / (1 << 20);
}
BENCHMARK(BM_Xls65kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Xls65kXlrd(benchmark::State& state) {
    PeerBenchmark(state, XlrdScript, Xls65k());
}
BENCHMARK(BM_Xls65kXlrd)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

void BM_Xls65kImportAndReadAllCells(benchmark::State& state) {
    ImportAndReadAll(state, Xls65k());
}
BENCHMARK(BM_Xls65kImportAndReadAllCells)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);

void LoadOnly(benchmark::State& state, const QString& path, int rows) {
    std::size_t cells = 0;
    for (auto _ : state) {
        const WorkbookLoad load = LoadWorkbook(path);
        if (!load.sheet) {
            state.SkipWithError(load.reason.toStdString().c_str());
            return;
        }
        cells = load.sheet->cells().size();
    }
    const LoadFootprint footprint = MeasureLoad(path);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["bytes_per_row"] = footprint.growthBytes / rows;
    state.counters["peak_rss_mb"] = footprint.peakBytes / (1 << 20);
    // The first load of a process, as a peer's script reading the file once pays it.
    state.counters["first_load_ms"] = footprint.seconds * 1000;
}

void BM_Ods100kLoadOnly(benchmark::State& state) {
    LoadOnly(state, Ods100k(), 100000);
}
BENCHMARK(BM_Ods100kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Ods100kSsconvertToCsv(benchmark::State& state) {
    const std::string ssconvert = "/usr/bin/ssconvert";
    if (access(ssconvert.c_str(), X_OK) != 0) {
        state.SkipWithError("ssconvert (gnumeric) is not installed");
        return;
    }
    const std::string out = (DataDir() + QStringLiteral("/ssconvert-out.csv")).toStdString();
    ProcessBenchmark(state, {ssconvert, Ods100k().toStdString(), out}, "ssconvert failed");
    std::remove(out.c_str());
}
BENCHMARK(BM_Ods100kSsconvertToCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

void BM_Csv100kLoadOnly(benchmark::State& state) {
    LoadOnly(state, Csv100k(), 100000);
}
BENCHMARK(BM_Csv100kLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Csv100kGbkLoadOnly(benchmark::State& state) {
    LoadOnly(state, GbkCsv100k(), 100000);
}
BENCHMARK(BM_Csv100kGbkLoadOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(5);

void BM_Csv100kPythonCsv(benchmark::State& state) {
    PeerBenchmark(state, PythonCsvScript, Csv100k());
}
BENCHMARK(BM_Csv100kPythonCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

void BM_Csv100kGbkPythonCsv(benchmark::State& state) {
    PeerBenchmark(state, PythonGbkCsvScript, GbkCsv100k());
}
BENCHMARK(BM_Csv100kGbkPythonCsv)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->UseManualTime();

// Each iteration in its own child process, so that its memory is its own; the time is the
// load's, from inside the child.
void BM_Xlsx1MRefused(benchmark::State& state) {
    const QString path = Workbook(QStringLiteral("certificates-1m.xlsx"), MakeXlsx, 1000000);
    LoadFootprint footprint;
    for (auto _ : state) {
        footprint = MeasureLoad(path);
        state.SetIterationTime(footprint.seconds);
    }
    if (footprint.loaded) state.SkipWithError("a workbook over the cell limit was loaded");
    state.counters["growth_mb"] = footprint.growthBytes / (1 << 20);
    state.counters["peak_rss_mb"] = footprint.peakBytes / (1 << 20);
}
BENCHMARK(BM_Xlsx1MRefused)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseManualTime();
}  // namespace

int main(int argc, char** argv) {
    // The heap as the program has it: the reader's arrays come from the heap, not from pages
    // mapped and unmapped for each load.
    TuneHeap();
    // `--load-once FILE`: the reader alone, for BM_Xlsx100kLoadProcess. The memory goes back with
    // the process, as workbook-dump leaves it.
    if (argc == 3 && std::string(argv[1]) == "--load-once")
        std::_Exit(LoadWorkbook(QString::fromLocal8Bit(argv[2])).sheet ? 0 : 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
