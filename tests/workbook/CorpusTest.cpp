// The reader against the real-world workbooks, the workbooks Gnumeric wrote for us and the
// rosters Python wrote as delimited text, and the texts expected of each.

#include <gtest/gtest.h>

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>
#include <string>

namespace {
QString CorpusDir() {
    return QStringLiteral(TESSALY_SHARED_DIR "/workbooks");
}

// Workbooks that Gnumeric wrote for us (tools/make-gnumeric-fixtures.py), with the texts it shows.
QString GnumericDir() {
    return QStringLiteral(TESSALY_SOURCE_DIR "/tests/workbook/fixtures/gnumeric");
}

// Rosters written as delimited text by Python's csv module in each encoding and separator
// (tools/make-csv-fixtures.py).
QString DelimitedTextDir() {
    return QStringLiteral(TESSALY_SOURCE_DIR "/tests/workbook/fixtures/csv");
}

// Lists only the regular files whose names end in .expected.json, sorted by name, as full paths
// joined with '/'; a folder with no such files gives an empty list.
std::vector<std::string> ExpectedFiles(const QString& dir) {
    std::vector<std::string> files;
    const QStringList names = QDir(dir).entryList({QStringLiteral("*.expected.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) files.push_back((dir + u'/' + name).toStdString());
    return files;
}

// Corpus files come first, then the Gnumeric ones, then the delimited-text ones, and this order is
// the order in which the parameterised cases run.
std::vector<std::string> AllExpectedFiles() {
    std::vector<std::string> files = ExpectedFiles(CorpusDir());
    for (std::string& file : ExpectedFiles(GnumericDir())) files.push_back(std::move(file));
    for (std::string& file : ExpectedFiles(DelimitedTextDir())) files.push_back(std::move(file));
    return files;
}

class Corpus : public ::testing::TestWithParam<std::string> {};
}  // namespace

// Without these minimums, an absent or emptied folder would only make the parameterised suite
// smaller, and nothing would fail.
TEST(CorpusFiles, ArePresent) {
    EXPECT_GE(ExpectedFiles(CorpusDir()).size(), 20u) << CorpusDir().toStdString();
    EXPECT_GE(ExpectedFiles(GnumericDir()).size(), 3u) << GnumericDir().toStdString();
    EXPECT_GE(ExpectedFiles(DelimitedTextDir()).size(), 6u) << DelimitedTextDir().toStdString();
}

// Each expected file names its workbook relative to its own folder and gives the first sheet's
// name, its 1904 flag, its used bounds and a map from cell address to shown text.
TEST_P(Corpus, FirstSheetMatchesExpectedFile) {
    const QString expectedPath = QString::fromStdString(GetParam());
    QFile file(expectedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << expectedPath.toStdString();
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    // An unreadable file, or JSON that is not an object, parses to an empty object and stops the
    // case here.
    ASSERT_FALSE(expected.isEmpty());
    const std::string workbook = expected.value(QStringLiteral("workbook")).toString().toStdString();

    const WorkbookLoad load = LoadWorkbook(QFileInfo(expectedPath).path() + u'/' + QString::fromStdString(workbook));
    ASSERT_TRUE(load.sheet) << workbook << ": " << load.reason.toStdString();
    const LoadedSheet& sheet = *load.sheet;

    EXPECT_EQ(sheet.name(), expected.value(QStringLiteral("first_sheet")).toString());
    EXPECT_EQ(sheet.date1904(), expected.value(QStringLiteral("date1904")).toBool()) << workbook;
    EXPECT_EQ(sheet.firstRow(), expected.value(QStringLiteral("first_row")).toInt());
    EXPECT_EQ(sheet.firstColumn(), expected.value(QStringLiteral("first_col")).toInt());
    EXPECT_EQ(sheet.lastRow(), expected.value(QStringLiteral("last_row")).toInt());
    EXPECT_EQ(sheet.lastColumn(), expected.value(QStringLiteral("last_col")).toInt());

    const QJsonObject cells = expected.value(QStringLiteral("cells")).toObject();
    std::set<std::pair<int, int>> expectedCells;
    // Every listed address must parse and show exactly its text; listing an address with empty
    // text checks that the cell is blank.
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const CellAddress::Cell cell = CellAddress::Parse(QStringView(it.key()));
        ASSERT_TRUE(cell.valid()) << it.key().toStdString();
        expectedCells.insert({cell.row, cell.column});
        EXPECT_EQ(sheet.Text(cell.row, cell.column), it.value().toString()) << workbook << " " << it.key().toStdString();
    }
    // Only with cells_complete set does text in a cell the file does not list count as a failure;
    // otherwise extra cells are allowed.
    if (expected.value(QStringLiteral("cells_complete")).toBool()) {
        for (const LoadedSheet::Cell& cell : sheet.cells()) {
            const bool known = expectedCells.count({static_cast<int>(cell.row), static_cast<int>(cell.column)}) > 0;
            EXPECT_TRUE(known) << workbook << ": unexpected text in "
                               << CellAddress::Format(static_cast<int>(cell.row), static_cast<int>(cell.column)).toStdString()
                               << ": " << sheet.TextAt(cell.text).toStdString();
        }
    }
}

// Test names may hold only letters, digits and underscores, so the name keeps the file name up to
// ".expected" and turns every other character into '_'; for example
// ".../csv/gbk-semicolon.expected.json" becomes "gbk_semicolon".
INSTANTIATE_TEST_SUITE_P(Workbooks, Corpus, ::testing::ValuesIn(AllExpectedFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the
                             // whole path is used.
                             const std::string file = info.param.substr(info.param.rfind('/') + 1);
                             std::string name;
                             for (const char c : file.substr(0, file.find(".expected")))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
