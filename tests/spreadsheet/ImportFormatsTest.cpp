// Rosters in the other formats a clerk has, imported through the real window: a CSV exported in
// GBK and an .ods written by Gnumeric give the same column names and records as a workbook; a WPS
// spreadsheet in its own format is refused with a message that says what to do.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/support/TestProgram.h"
#include "tests/support/Workbooks.h"
#include "ui/MainWindow.h"

namespace {
QString T(const char16_t* text) {
    return QString::fromUtf16(text);
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}
}  // namespace

TEST(ImportFormats, CsvAndOdsRostersImportLikeWorkbooks) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // 姓名,学号 / 张三,007 in GBK, as Chinese Excel exports it.
    const QString gbk =
        WriteFile(dir, T(u"名单.csv"), QByteArray("\xD0\xD5\xC3\xFB,\xD1\xA7\xBA\xC5\r\n\xD5\xC5\xC8\xFD,007\r\n"));
    const QString ods = QStringLiteral(TESSALY_SOURCE_DIR "/tests/workbook/fixtures/gnumeric/gnumeric-award-list.ods");
    const struct {
        QString path;
        QStringList columns;
        int rows;
    } cases[] = {
        {gbk, {T(u"姓名"), T(u"学号")}, 2},
        {ods,
         {T(u"姓名"), T(u"出生日期"), T(u"颁奖日期"), T(u"成绩"), T(u"学号"), T(u"得分"), T(u"月日"), T(u"名次"),
          T(u"时间"), T(u"比例"), T(u"金额"), T(u"日期时间")},
         5},
    };
    for (const auto& c : cases) {
        TestProgram program;
        ImportThroughWindow(program.Window(), program.Dialogs, c.path);
        EXPECT_EQ(program.Messages.Shown, QStringList{T(u"EXCEL导入完成")}) << c.path.toStdString();
        EXPECT_EQ(program.Dialogs.Filters.value(0),
                  T(u"表格文件(*.xlsx;*.xlsm;*.xls;*.ods;*.csv;*.txt)|*.xlsx;*.xlsm;*.xls;*.ods;*.csv;*.txt"));
        const DataTable& data = program.Session_().Records().State().Data;
        EXPECT_EQ(data.ColumnNames, c.columns);
        EXPECT_EQ(data.RowCount, c.rows);
        ChooseColumn(program.Window(), SalutationNameField, c.columns.size() >= 5 ? 5 : 2);
        EXPECT_EQ(program.Session_().Records().State().Fields[SalutationNameField].Values.value(0), T(u"007"));
    }
}

TEST(ImportFormats, AWpsSpreadsheetIsRefusedWithWhatToDo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString et =
        WriteFile(dir, T(u"名单.et"), QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(4096, '\0'));
    TestProgram program;
    ImportThroughWindow(program.Window(), program.Dialogs, et);
    ASSERT_EQ(program.Messages.Shown.size(), 1);
    EXPECT_EQ(program.Messages.Shown[0], T(u"无法导入表格文件“名单.et”：不能直接读取WPS表格格式（."
                                           u"et）的文件，请在WPS表格中把它另存为.xlsx格式后再导入"));
    EXPECT_TRUE(program.Session_().Records().State().Data.ColumnNames.isEmpty());
}
