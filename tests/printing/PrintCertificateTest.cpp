/*
 * Tests that pressing the print-certificate button drives the recording printer as the worked
 * numbers say. Each test builds a fresh TestProgram, readies the default certificate with
 * PrepareDefaultCertificate, then clicks and reads back `program.Printer.Calls` (operation names
 * and their integer arguments) and `program.Messages.Shown`. `Printer.AcceptJobs` lists the
 * answers the print dialog gives, one per job. Printed positions are the canvas's pixel places
 * scaled by the page: across by the placed width over 600 and the left offset added, down by the
 * placed height over 400 and the top offset added.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "tests/printing/PrintingFixtures.h"
#include "tests/support/TestProgram.h"
#include "ui/CanvasWidget.h"
#include "ui/SpinButton.h"

namespace {
using Arguments = std::vector<long long>;

// The default certificate with the date of the worked example (13 bytes) and, when asked, a seal.
void PrepareDefaultCertificate(TestProgram& program, bool withSeal) {
    program.Box(u"编辑框_日期")->setText(QStringLiteral("2014年12月4日"));
    if (!withSeal) return;
    const QString sealPath = ScratchDirectory() + QStringLiteral("/printing-seal.png");
    // A 200-pixel seal is written to the scratch directory and queued as the next file-dialog
    // answer, so the import button's dialog returns it.
    ASSERT_TRUE(WriteFile(sealPath, MakeSealPng(200)));
    program.Dialogs.Next.push_back(sealPath);
    program.Click(u"按钮_导入印章");
    ASSERT_FALSE(program.Document().SealImage.IsEmpty());
    // Cleared so the tests' call indexes count from the print press, with StartPrintJob at 0.
    program.Printer.Calls.clear();
}

// Names alone, so sequences can be compared without their arguments.
std::vector<QString> Operations(const RecordingPrinter& printer) {
    std::vector<QString> names;
    for (const RecordingPrinter::Call& call : printer.Calls) names.push_back(call.Operation);
    return names;
}

// The sign of `direction` picks the up or down arrow; each click is one step of the spin button.
void Step(TestProgram& program, const char16_t* spinName, int direction, int times) {
    auto* spin = FindControl<SpinButton>(program.Window(), QString::fromUtf16(spinName));
    ASSERT_NE(spin, nullptr);
    for (int i = 0; i < times; ++i)
        QTest::mouseClick(direction > 0 ? spin->UpArrow() : spin->DownArrow(), Qt::LeftButton);
}

void PickPaper(TestProgram& program, const QString& itemText) {
    auto* paper = FindControl<QComboBox>(program.Window(), QStringLiteral("组合框_证书纸型"));
    const int index = paper->findText(itemText);
    ASSERT_GE(index, 0) << itemText.toStdString();
    paper->setCurrentIndex(index);
    // setCurrentIndex does not emit activated, so it is emitted here to run the window's handler
    // as a user's pick would.
    emit paper->activated(index);
}
}  // namespace

// The texts drawn on the printed page, joined in drawing order.
QString PrintedText(const RecordingPrinter& printer) {
    QString text;
    // Each DrawText call's texts are joined with no separator, in the order the calls were
    // recorded.
    for (const auto& call : printer.CallsNamed(QStringLiteral("DrawText"))) text += call.Texts.join(QString());
    return text;
}

TEST(PrintCurrentCertificate, WorkedExampleOnA254DpiPrinter) {
    TestProgram program;
    PrepareDefaultCertificate(program, true);
    program.Click(u"按钮_打印证书");

    const auto& calls = program.Printer.Calls;
    const std::vector<QString> operations = Operations(program.Printer);
    const std::vector<QString> expectedStart{QStringLiteral("StartPrintJob"),     QStringLiteral("ConvertPrintUnits"),
                                             QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"),
                                             QStringLiteral("ConvertPrintUnits"), QStringLiteral("PagePainter"),
                                             QStringLiteral("DrawImage"),         QStringLiteral("DrawText")};
    // At least nine operations, so the eight-item slice below stays inside the vector and
    // EndPrintJob comes after it.
    ASSERT_GT(operations.size(), expectedStart.size());
    ASSERT_EQ(std::vector<QString>(operations.begin(), operations.begin() + 8), expectedStart);
    EXPECT_EQ(operations.back(), QStringLiteral("EndPrintJob"));

    // Dialog shown, A4, landscape, the certificate's size in PageUnits; the canvas placed by the
    // text origin's fraction of the canvas.
    EXPECT_EQ(calls[0].Arguments, (Arguments{1, 2, 1, 2450, 1700}));
    EXPECT_EQ(calls[1].Arguments, (Arguments{54, 3}));
    EXPECT_EQ(calls[2].Arguments, (Arguments{600, 3}));
    EXPECT_EQ(calls[3].Arguments, (Arguments{143, 4}));
    EXPECT_EQ(calls[4].Arguments, (Arguments{400, 4}));
    // The canvas goes onto (22, 60), 2350 x 1550 PageUnits, and the seal with it: its 120-pixel
    // square at (334, 227) becomes (1330.17, 939.63) 470 x 465, as large as the preview shows it.
    EXPECT_EQ(calls[6].Arguments, (Arguments{1330, 940, 470, 465}));
    // A 200-pixel seal has fewer pixels than that square: it goes to the printer at its own size,
    // scaled by the page, not blown up beforehand.
    const QImage seal = calls[6].Picture;
    EXPECT_EQ(seal.size(), QSize(200, 200));
    EXPECT_EQ(seal.pixel(100, 100) & 0xFFFFFF, SealRed & 0xFFFFFF);
    EXPECT_EQ(qAlpha(seal.pixel(1, 1)), 0) << "the seal's white is left out";
    // The texts over it, as the layout placed them: the salutation first at the text origin
    // (22 + 54 x 2350 / 600 = 233.5 across), the date last.
    const auto texts = program.Printer.CallsNamed(QStringLiteral("DrawText"));
    // 233.5 may round either way, hence the tolerance of one.
    EXPECT_NEAR(texts.front().Arguments[0], 233, 1);
    const QString printed = PrintedText(program.Printer);
    EXPECT_TRUE(printed.startsWith(QStringLiteral("张三同学："))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("某县某镇初级中学")));
    EXPECT_TRUE(printed.endsWith(QStringLiteral("2014年12月4日")));
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

TEST(PrintCurrentCertificate, PositionsFollowTheCertificateSize) {
    struct Case {
        const char16_t* item;
        Arguments start, seal;
    };
    // The seal through the canvas picture: A4 (26, 75) 2870 x 1950, A5 (18, 52) 2000 x 1330.
    const Case cases[] = {
        {u"A4 297*210 mm", {1, 2, 1, 2970, 2100}, {1624, 1182, 574, 585}},
        {u"A5 210*148 mm", {1, 2, 1, 2100, 1480}, {1131, 807, 400, 399}},
    };
    for (const Case& c : cases) {
        // A fresh program per case, so one paper choice does not carry into the next.
        TestProgram program;
        PrepareDefaultCertificate(program, true);
        const QImage previewBefore = program.Window().CertificateCanvas()->Surface().Image();
        PickPaper(program, QString::fromUtf16(c.item));
        // Only W and H change: the preview stays as it was.
        EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), previewBefore);
        program.Click(u"按钮_打印证书");
        const auto starts = program.Printer.CallsNamed(QStringLiteral("StartPrintJob"));
        const auto draws = program.Printer.CallsNamed(QStringLiteral("DrawImage"));
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_EQ(draws.size(), 1u);
        EXPECT_EQ(starts[0].Arguments, c.start);
        // A4 worked: 334 x 2870 / 600 + 26 = 1623.6, giving 1624; 120 x 2870 / 600 = 574; 227 x
        // 1950 / 400 + 75 = 1181.6, giving 1182; 120 x 1950 / 400 = 585.
        EXPECT_EQ(draws[0].Arguments, c.seal);
    }
}

TEST(PrintCurrentCertificate, CancelledDialogPrintsNothingAndSaysNothing) {
    TestProgram program;
    PrepareDefaultCertificate(program, true);
    const QImage previewBefore = program.Window().CertificateCanvas()->Surface().Image();
    const LayoutResult layoutBefore = program.Session_().CurrentLayout().Result;
    // One refusal queued: the first dialog is cancelled; by this test's expectations the second
    // press prints.
    program.Printer.AcceptJobs = {false};
    program.Click(u"按钮_打印证书");

    // Nothing after StartPrintJob: no units converted and nothing drawn once the dialog is
    // refused.
    ASSERT_EQ(Operations(program.Printer), std::vector<QString>{QStringLiteral("StartPrintJob")});
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), previewBefore);
    // The seal keeps its laid-out place, so a cancelled job leaves the layout as it was.
    EXPECT_EQ(program.Session_().CurrentLayout().Result.SealLeft, layoutBefore.SealLeft);
    EXPECT_EQ(program.Session_().CurrentLayout().Result.SealTop, layoutBefore.SealTop);

    // The next press opens the dialog again and prints.
    program.Click(u"按钮_打印证书");
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 1u);
}

TEST(PrintCurrentCertificate, SizesThatCannotMakeAPageAreRefusedBeforeAnyDialog) {
    struct Case {
        const char* width;
        const char* height;
    };
    // The limits themselves (10 wide, 15 high) are refused along with zero, empty, negative and
    // non-numeric entries.
    const Case refused[] = {{"10", "170"}, {"0", "170"}, {"", "170"},    {"宽", "170"}, {"-245", "170"},
                            {"245", "15"}, {"245", "0"}, {"245", "abc"}, {"245", "-1"}, {"0", "0"}};
    for (const Case& c : refused) {
        TestProgram program;
        PrepareDefaultCertificate(program, true);
        program.Box(u"编辑框_证书宽")->setText(QString::fromUtf8(c.width));
        program.Box(u"编辑框_证书高")->setText(QString::fromUtf8(c.height));
        program.Click(u"按钮_打印证书");
        // No printer call at all: the size is checked before the job's dialog opens.
        EXPECT_TRUE(program.Printer.Calls.empty()) << c.width << " x " << c.height;
        EXPECT_EQ(program.Messages.Shown,
                  QStringList{QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。")})
            << c.width << " x " << c.height;
    }

    // Just above the limits a page is made; leading blanks and full-width digits count as numbers.
    const Case accepted[] = {{"11", "16"}, {" ２４５", "170mm"}};
    // Each accepted size must print without a message and finish its job.
    for (const Case& c : accepted) {
        TestProgram program;
        PrepareDefaultCertificate(program, true);
        program.Box(u"编辑框_证书宽")->setText(QString::fromUtf8(c.width));
        program.Box(u"编辑框_证书高")->setText(QString::fromUtf8(c.height));
        program.Click(u"按钮_打印证书");
        EXPECT_TRUE(program.Messages.Shown.isEmpty()) << c.width << " x " << c.height;
        EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 1u) << c.width;
    }
}

TEST(PrintCurrentCertificate, WithoutASealOnlyTheTextsAreDrawn) {
    TestProgram program;
    PrepareDefaultCertificate(program, false);
    program.Click(u"按钮_打印证书");
    EXPECT_TRUE(program.Printer.CallsNamed(QStringLiteral("DrawImage")).empty());
    EXPECT_TRUE(PrintedText(program.Printer).startsWith(QStringLiteral("张三同学：")));
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 1u);
}

TEST(PrintCurrentCertificate, TheSealPrintsAsLargeAsThePreviewShowsIt) {
    TestProgram program;
    PrepareDefaultCertificate(program, true);
    // 120 -> 100 -> 150: SealLeft 344 then 319 on the canvas; 2350 / 600 PageUnits a pixel.
    std::vector<Arguments> seals;
    // Twenty steps down take the diameter from 120 to 100, fifty up take it to 150, one unit a
    // step. SealLeft 334, 344, 319 keeps the seal's centre at 394.
    for (const auto& [direction, times] : {std::pair{-1, 20}, std::pair{1, 50}}) {
        Step(program, u"调节器_印章直径", direction, times);
        program.Printer.Calls.clear();
        program.Click(u"按钮_打印证书");
        const auto draws = program.Printer.CallsNamed(QStringLiteral("DrawImage"));
        ASSERT_EQ(draws.size(), 1u);
        // The printer's calls are cleared before each press, so each press yields exactly one
        // DrawImage.
        seals.push_back(draws[0].Arguments);
    }
    EXPECT_EQ(program.Document().SealDiameter, 150);
    // 100 across: 344 x 2350 / 600 + 22 = 1369.3, giving 1369; 100 x 2350 / 600 = 391.7, giving
    // 392; 100 x 1550 / 400 = 387.5, giving 388.
    EXPECT_EQ(seals[0], (Arguments{1369, 978, 392, 388}));
    // 150 across: 319 x 2350 / 600 + 22 = 1271.4, giving 1271; 150 x 2350 / 600 = 587.5, giving
    // 588; 150 x 1550 / 400 = 581.25, giving 581.
    EXPECT_EQ(seals[1], (Arguments{1271, 882, 588, 581}));
}

TEST(PrintCurrentCertificate, EveryJobAsksForA4Landscape) {
    TestProgram program;
    PrepareDefaultCertificate(program, false);
    // The second of three jobs is refused, so only two of them end.
    program.Printer.AcceptJobs = {true, false, true};
    for (int i = 0; i < 3; ++i) program.Click(u"按钮_打印证书");
    const auto starts = program.Printer.CallsNamed(QStringLiteral("StartPrintJob"));
    ASSERT_EQ(starts.size(), 3u);
    // Every job asks for the same page, including the one after the refused job.
    for (const auto& start : starts) EXPECT_EQ(start.Arguments, (Arguments{1, 2, 1, 2450, 1700}));
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 2u);
}
