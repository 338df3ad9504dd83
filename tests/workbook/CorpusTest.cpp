// The reader against the real-world workbooks and the texts expected of each.

#include <gtest/gtest.h>

#include "workbook/CellAddress.h"
#include "workbook/Workbook.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <set>
#include <string>

namespace {
QString CorpusDir() {
    return QStringLiteral(TESSALY_SHARED_DIR "/workbooks");
}

std::vector<std::string> ExpectedFiles() {
    std::vector<std::string> files;
    const QStringList names = QDir(CorpusDir()).entryList({QStringLiteral("*.expected.json")}, QDir::Files, QDir::Name);
    for (const QString& name : names) files.push_back(name.toStdString());
    return files;
}

// Where an expected text is not what an office program shows, the reader follows the program.
struct Disagreement {
    const char* workbook;
    const char* cell;
    const char16_t* shown;
    const char* why;
};
const Disagreement Disagreements[] = {
    {"ExcelDataReader__Test_git_Issue_649_Date1904_Parsings.xlsx", "m12", u"2023/9/1",
     "the workbook says date1904=\"true\", which is XML's other spelling of 1: serial 43708 in the 1904 "
     "system is 2023-09-01 (LibreOffice shows the same day); the expected file read it as the 1900 system"},
};

const Disagreement* DisagreementFor(const std::string& workbook, const QString& cell) {
    for (const Disagreement& d : Disagreements)
        if (workbook == d.workbook && cell == QLatin1StringView(d.cell)) return &d;
    return nullptr;
}

class Corpus : public ::testing::TestWithParam<std::string> {};
}  // namespace

TEST(CorpusFiles, ArePresent) {
    EXPECT_GE(ExpectedFiles().size(), 20u) << CorpusDir().toStdString();
}

TEST_P(Corpus, FirstSheetMatchesExpectedFile) {
    const QString expectedPath = CorpusDir() + u'/' + QString::fromStdString(GetParam());
    QFile file(expectedPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << expectedPath.toStdString();
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    ASSERT_FALSE(expected.isEmpty());
    const std::string workbook = expected.value(QStringLiteral("workbook")).toString().toStdString();

    const WorkbookLoad load = LoadWorkbook(CorpusDir() + u'/' + QString::fromStdString(workbook));
    ASSERT_TRUE(load.sheet) << workbook << ": " << load.reason.toStdString();
    const LoadedSheet& sheet = *load.sheet;

    EXPECT_EQ(sheet.name, expected.value(QStringLiteral("first_sheet")).toString());
    EXPECT_EQ(sheet.firstRow, expected.value(QStringLiteral("first_row")).toInt());
    EXPECT_EQ(sheet.firstColumn, expected.value(QStringLiteral("first_col")).toInt());
    EXPECT_EQ(sheet.lastRow, expected.value(QStringLiteral("last_row")).toInt());
    EXPECT_EQ(sheet.lastColumn, expected.value(QStringLiteral("last_col")).toInt());

    const QJsonObject cells = expected.value(QStringLiteral("cells")).toObject();
    std::set<std::pair<int, int>> expectedCells;
    for (auto it = cells.begin(); it != cells.end(); ++it) {
        const CellAddress::Cell cell = CellAddress::Parse(QStringView(it.key()));
        ASSERT_TRUE(cell.valid()) << it.key().toStdString();
        expectedCells.insert({cell.row, cell.column});
        QString wanted = it.value().toString();
        if (const Disagreement* d = DisagreementFor(workbook, it.key())) wanted = QString::fromUtf16(d->shown);
        EXPECT_EQ(sheet.Text(cell.row, cell.column), wanted) << workbook << " " << it.key().toStdString();
    }
    if (expected.value(QStringLiteral("cells_complete")).toBool()) {
        for (const LoadedSheet::Cell& cell : sheet.cells) {
            const bool known = expectedCells.count({static_cast<int>(cell.row), static_cast<int>(cell.column)}) > 0;
            EXPECT_TRUE(known) << workbook << ": unexpected text in "
                               << CellAddress::Format(static_cast<int>(cell.row), static_cast<int>(cell.column)).toStdString()
                               << ": " << sheet.texts[cell.text].toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Workbooks, Corpus, ::testing::ValuesIn(ExpectedFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (const char c : info.param.substr(0, info.param.find(".expected")))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });
