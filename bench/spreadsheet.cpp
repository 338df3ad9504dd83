// The import and the binding of all seven fields through MainWindow, as a user does them, on a
// 100,000-row x 10-column .xlsx with Chinese shared strings. Each binding re-reads every column
// chosen so far, so binding seven fields one after the other reads 28 columns of 100,000 cells.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <string>

#include "app/Application.h"
#include "app/Program.h"
#include "bench/BenchProgram.h"
#include "session/Clock.h"
#include "tools/workbook-writers/XlsxWriter.h"
#include "ui/FileDialogs.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"
#include "ui/PopupComboBox.h"
#include "ui/RecordControls.h"

namespace {
constexpr int Rows = 100'000;
constexpr int Columns = 10;

QString WorkbookPath() {
    // The workbook is made only when this file is missing, so later runs reuse it and the build
    // time never counts in the benchmark.
    const QString path = QDir::cleanPath(QStringLiteral(TESSALY_RUN_DIR "/../bench-data/名单-100000行.xlsx"));
    if (QFile::exists(path)) return path;
    QDir().mkpath(QFileInfo(path).path());
    using namespace WorkbookWriters;
    const char* given[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋"};
    std::string strings;
    int count = 0;
    // Returns the new item's index, taken before the increment, so the first string gets 0 and a
    // cell's <v> can refer to it.
    auto addString = [&](const std::string& text) {
        strings += "<si><t>" + text + "</t></si>";
        return count++;
    };
    std::vector<int> header;
    for (int c = 0; c < Columns; ++c) header.push_back(addString("列" + std::to_string(c + 1)));
    std::string sheetData = "<row r=\"1\">";
    for (int c = 0; c < Columns; ++c)
        sheetData += "<c r=\"" + std::string(1, static_cast<char>('A' + c)) + "1\" t=\"s\"><v>" +
                     std::to_string(header[static_cast<size_t>(c)]) + "</v></c>";
    sheetData += "</row>";
    // Data rows run from 2 to Rows + 1, since row 1 is the header.
    for (int r = 2; r <= Rows + 1; ++r) {
        // The row number at the end makes every name a distinct shared string, so the table grows
        // by one item per row.
        const int name = addString(std::string("王") + given[r % 10] + given[(r / 10) % 10] + std::to_string(r));
        sheetData += "<row r=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < Columns; ++c) {
            const std::string ref = std::string(1, static_cast<char>('A' + c)) + std::to_string(r);
            // Column 0 holds the name, even columns reuse that column's header string, and odd
            // columns hold a plain number, e.g. r = 2, c = 1 gives 15.
            if (c == 0)
                sheetData += "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(name) + "</v></c>";
            else if (c % 2 == 0)
                sheetData +=
                    "<c r=\"" + ref + "\" t=\"s\"><v>" + std::to_string(header[static_cast<size_t>(c)]) + "</v></c>";
            else
                sheetData += "<c r=\"" + ref + "\"><v>" + std::to_string(r * 7 + c) + "</v></c>";
        }
        sheetData += "</row>";
    }
    XlsxBook book;
    book.sheets.push_back({"名单", WorksheetXml(sheetData), "", ""});
    // The item count is passed with the items, so it has to stay equal to the number of addString
    // calls.
    book.sharedStrings = SharedStringsXml(strings, count);
    WriteXlsx(QFile::encodeName(path).toStdString(), book);
    return path;
}

void BM_ImportAndBindSevenFields(benchmark::State& state) {
    const QString path = WorkbookPath();
    BenchSupport::QuietServices quiet;
    quiet.Dialogs.Path = path;
    for (auto _ : state) {
        // A new Program each iteration, so every import and binding starts with no columns bound.
        Program program(quiet.Make());
        MainWindow& window = program.Window();
        BenchSupport::ImportThroughWindow(window);
        int column = 0;
        for (const DataFieldControls& field : window.Controls().DataFields) {
            // Binds the fields to 1-based columns in order: the first field gets 1, the seventh
            // gets 7, and an eleventh would wrap back to 1.
            window.Session_().Bind(field.Field, column++ % Columns + 1);
        }
        // Counts only data rows, excluding the header, so a full read gives exactly Rows values.
        if (window.Session_().Records().State().Fields[Body5Field].Values.size() != Rows)
            state.SkipWithError("not every record was read");
    }
    // Read once after all iterations, so it reports the process's peak over every iteration.
    state.counters["peak_rss_MB"] = BenchSupport::PeakResidentMegabytes();
}

BENCHMARK(BM_ImportAndBindSevenFields)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
    return BenchSupport::RunInApplication(argc, argv);
}
