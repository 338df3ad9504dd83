/*
 * Drives the main window's automatic batch print after importing a four-record workbook, and
 * checks what each print job saw. SetUp writes the sheet and imports it with header row 1. It then
 * hooks the recording printer's OnStartPrintJob so that, whenever a job starts, the texts of the
 * salutation, body piece 4 and signature boxes are appended to the fixture's three lists. The
 * tests bind columns with Pick, click 按钮_自动批量打印, and compare those lists and the count of ended
 * jobs. Binding must come before the batch click, since Pick's choices decide which boxes take
 * each record's values.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support-session/XlsxWriter.h"
#include "tests/support/TestProgram.h"

namespace {
class BatchPrint : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TestProgram program;
    // Filled only by the OnStartPrintJob hook set in SetUp, one entry per list each time the hook
    // runs, in job order.
    QStringList printedNames, printedBodies4, printedSignatures;

    void SetUp() override {
        TestSheet sheet;
        const char16_t* names[] = {u"王一", u"李二", u"赵三", u"钱四"};
        sheet.Cells[QStringLiteral("a1")] = QStringLiteral("姓名");
        sheet.Cells[QStringLiteral("b1")] = QStringLiteral("项目");
        sheet.Cells[QStringLiteral("c1")] = QStringLiteral("学校");
        // Row i + 2 holds record i under the header in row 1; for example, i = 0 writes a2 =
        // names[0], b2 = 项目1 and c2 = 学校1.
        for (int i = 0; i < 4; ++i) {
            const QString row = QString::number(i + 2);
            sheet.Cells[QStringLiteral("a") + row] = QString::fromUtf16(names[i]);
            sheet.Cells[QStringLiteral("b") + row] = QStringLiteral("项目%1").arg(i + 1);
            sheet.Cells[QStringLiteral("c") + row] = QStringLiteral("学校%1").arg(i + 1);
        }
        const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(path, sheet));
        // 单选框_外部 is chosen first so the import button can be used, and the queued path is the
        // answer the import window's file dialog receives.
        QTest::mouseClick(FindControl<QRadioButton>(program.Window(), QStringLiteral("单选框_外部")), Qt::LeftButton);
        program.Dialogs.Next.push_back(path);
        // Registered before the import click, so it runs once the modal import window is open: it
        // picks the file, sets header row 1 and confirms.
        WhenModalOpens([](QWidget* window) {
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_选择")), Qt::LeftButton);
            window->findChild<QLineEdit*>(QStringLiteral("编辑框_行号"))->setText(QStringLiteral("1"));
            QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("按钮_确定")), Qt::LeftButton);
        });
        program.Click(u"按钮_导入EXCLE");
        // Drops the import's own completion message, so the tests can check that the batch itself
        // shows nothing.
        program.Messages.Shown.clear();
        program.Printer.OnStartPrintJob = [this] {
            printedNames << program.Box(u"编辑框_抬头1")->text();
            printedBodies4 << program.Box(u"编辑框_主体4")->text();
            printedSignatures << program.Box(u"编辑框_署名")->text();
        };
    }

    // Opens and closes the popup so the box has its items, then emits activated by hand, because
    // setCurrentIndex alone does not emit it.
    void Pick(const char16_t* sourceBox, int index) {
        auto* box = FindControl<QComboBox>(program.Window(), QString::fromUtf16(sourceBox));
        box->showPopup();
        box->hidePopup();
        box->setCurrentIndex(index);
        emit box->activated(index);
    }

    // Counts finished jobs only. A job whose dialog is refused starts but never ends, and the
    // cancellation test relies on that difference.
    int Jobs() const { return static_cast<int>(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size()); }
};
}  // namespace

TEST_F(BatchPrint, OneCertificatePerRecordWithItsOwnValues) {
    Pick(u"组合框_抬头数据源", 0);
    Pick(u"组合框_主体4数据源", 1);
    Pick(u"组合框_落款数据源", 2);  // kept: every certificate carries the signature of the start
    const QString signature = program.Box(u"编辑框_署名")->text();
    // One step before the batch leaves CurrentRecord at 1; the checks after the batch expect that
    // value again.
    program.Click(u"按钮_下一条");
    program.Click(u"按钮_自动批量打印");
    EXPECT_EQ(Jobs(), 4);
    EXPECT_EQ(printedNames, (QStringList{QStringLiteral("王一"), QStringLiteral("李二"), QStringLiteral("赵三"),
                                         QStringLiteral("钱四")}));
    EXPECT_EQ(printedBodies4, (QStringList{QStringLiteral("项目1"), QStringLiteral("项目2"), QStringLiteral("项目3"),
                                           QStringLiteral("项目4")}));
    // Four identical entries: every job saw the signature read before the batch, because the
    // keep-signature box starts checked.
    EXPECT_EQ(printedSignatures, QStringList(4, signature));
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    // The fields show the last record; stepping goes on from the record held before the batch.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), QStringLiteral("钱四"));
    EXPECT_EQ(program.Session_().Records().State().CurrentRecord, 1);
    program.Click(u"按钮_下一条");
    // From CurrentRecord 1, one step shows the second record, not the one after the batch's last.
    EXPECT_EQ(program.Box(u"编辑框_抬头1")->text(), QStringLiteral("李二"));
}

TEST_F(BatchPrint, ACancelledDialogSkipsOnlyItsRecord) {
    Pick(u"组合框_抬头数据源", 0);
    // The print dialogs are answered in order, so only the second record's job is refused.
    program.Printer.AcceptJobs = {true, false, true, true};
    program.Click(u"按钮_自动批量打印");
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("StartPrintJob")).size(), 4u);
    EXPECT_EQ(Jobs(), 3);
}

// With nothing imported or bound, the button makes no printer call and shows no message.
TEST(BatchPrintWithoutImport, PrintsNothing) {
    TestProgram program;
    program.Click(u"按钮_自动批量打印");
    EXPECT_TRUE(program.Printer.Calls.empty());
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}
