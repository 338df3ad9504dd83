// 批量打印… to a printer: the printer's stored correction and the paper check reach every page of
// the run, as they reach a certificate printed on its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "printing/PrinterCalibrationStore.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
// This printer gets a stored correction in SetUp; the other printer has none.
const QString Laser = QStringLiteral("办公室激光");
const QString Inkjet = QStringLiteral("前台喷墨");

class BatchPrinter : public testing::Test {
protected:
    ScratchRunDirectory run;
    // Created only after the correction has been saved, so the store already holds it when the
    // program starts.
    std::unique_ptr<TestProgram> program;
    QTemporaryDir folder;

    void SetUp() override {
        // Tenths of a millimetre and tenths of a percent: +1.5 mm across, -2.0 mm down, and 101.0
        // % both ways.
        ASSERT_EQ(PrinterCalibrationStore(run.DatabasePath()).Save(Laser, {15, -20, 1010, 1010}),
                  PrinterCalibrationStore::SaveResult::Saved);
        program = std::make_unique<TestProgram>(run.Path());
        program->Printer.Printers = {Laser, Inkjet};
        program->Printer.Selected = Laser;
        program->Session_().SetSealPicture(MakeSealPng(120));
        const QString path = folder.filePath(QStringLiteral("名单.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(
            path, SheetOf({QStringLiteral("姓名")}, {{QStringLiteral("王一")}, {QStringLiteral("李二")}})));
        ImportThroughWindow(program->Window(), program->Dialogs, path);
        ChooseColumn(program->Window(), SalutationNameField, 1);
        // Messages and recorded printer calls from setting up are dropped, so each test sees only
        // its own.
        program->Messages.Shown.clear();
        program->Printer.Calls.clear();
    }

    // The seal's and the texts' rectangles of every page drawn.
    std::vector<std::vector<long long>> Rectangles() const {
        // The arguments of every DrawImage call, in the order they were drawn; one entry per page,
        // since the seal is drawn once on each certificate.
        std::vector<std::vector<long long>> rectangles;
        for (const auto& call : program->Printer.Calls)
            if (call.Operation == QStringLiteral("DrawImage")) rectangles.push_back(call.Arguments);
        return rectangles;
    }

    // The window is destroyed on return, so the run has to finish inside the click.
    void StartBatch() {
        BatchPrintWindow window(program->Session_(), program->Window().Services_(), &program->Window());
        window.show();
        QTest::mouseClick(FindControl<QPushButton>(window, QStringLiteral("按钮_开始打印")), Qt::LeftButton);
    }
};
}  // namespace

TEST_F(BatchPrinter, EveryPageLandsWhereTheChosenPrintersCorrectionPutsACertificate) {
    // Where 打印当前证书 puts the certificate on each printer: corrected on the laser printer only.
    std::vector<std::vector<long long>> single[2];
    for (int i = 0; i < 2; ++i) {
        program->Printer.DialogChoices = {i == 0 ? Laser : Inkjet};
        program->Click(u"按钮_打印证书");
        single[i] = Rectangles();
        program->Printer.Calls.clear();
    }
    ASSERT_EQ(single[0].size(), 1u) << "the seal, placed with the canvas";
    // The correction moves and scales the seal, so the two printers must place it differently.
    ASSERT_NE(single[0], single[1]);

    for (int i = 0; i < 2; ++i) {
        program->Printer.DialogChoices = {i == 0 ? Laser : Inkjet};
        StartBatch();
        const std::vector<std::vector<long long>> pages = Rectangles();
        ASSERT_EQ(pages.size(), 2u) << "two certificates";
        // Each batch page must match, exactly, the rectangle of a certificate printed on its own
        // on the same printer.
        for (std::size_t k = 0; k < pages.size(); ++k) EXPECT_EQ(pages[k], single[i][0]) << i << " " << k;
        program->Printer.Calls.clear();
    }
}

TEST_F(BatchPrinter, ACertificateLargerThanThePaperIsRefusedOnceWithNothingToGoOnWith) {
    // A certificate 2970 mm wide fits on a 297 x 420 paper in neither orientation.
    program->Printer.PrinterPapers = {{297, 420}};
    program->Box(u"编辑框_证书宽")->setText(QStringLiteral("2970"));
    BatchPrintWindow window(program->Session_(), program->Window().Services_(), &program->Window());
    window.show();
    QTest::mouseClick(FindControl<QPushButton>(window, QStringLiteral("按钮_开始打印")), Qt::LeftButton);
    // The size check comes before the job starts, so no job is opened and no page is drawn.
    EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("StartBatchJob")).empty());
    EXPECT_TRUE(program->Printer.CallsNamed(QStringLiteral("PagePainter")).empty());
    ASSERT_EQ(program->Messages.Shown.size(), 1);
    EXPECT_TRUE(program->Messages.Shown[0].startsWith(QStringLiteral("证书尺寸超出纸张：证书 2970 × 170 mm")))
        << program->Messages.Shown[0].toStdString();
    // Nothing was printed, so there is nothing to resume from.
    EXPECT_TRUE(FindControl<QPushButton>(window, QStringLiteral("按钮_继续"))->isHidden());
}
