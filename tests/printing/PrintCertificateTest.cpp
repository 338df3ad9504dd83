#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "ui/SpinButton.h"
#include "ui/CanvasWidget.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/TestProgram.h"

namespace {
using Arguments = std::vector<long long>;

// The default certificate with the date of the worked example (13 bytes) and, when asked, a seal.
void PrepareDefaultCertificate(TestProgram& program, bool withSeal) {
    program.Box(u"编辑框_日期")->setText(QStringLiteral("2014年12月4日"));
    if (!withSeal) return;
    const QString sealPath = ScratchDirectory() + QStringLiteral("/printing-seal.png");
    ASSERT_TRUE(WriteFile(sealPath, MakeSealPng(200)));
    program.Dialogs.Next.push_back(sealPath);
    program.Click(u"按钮_导入印章");
    ASSERT_FALSE(program.Document().SealImage.isEmpty());
    program.Printer.Calls.clear();
}

std::vector<QString> Operations(const RecordingPrinter& printer) {
    std::vector<QString> names;
    for (const RecordingPrinter::Call& call : printer.Calls) names.push_back(call.Operation);
    return names;
}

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
    emit paper->activated(index);
}
}  // namespace

TEST(PrintCurrentCertificate, WorkedExampleOnA254DpiPrinter) {
    TestProgram program;
    PrepareDefaultCertificate(program, true);
    program.Click(u"按钮_打印证书");

    const auto& calls = program.Printer.Calls;
    const std::vector<QString> expectedOrder{
        QStringLiteral("StartPrintJob"),     QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"),
        QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"), QStringLiteral("DrawPictureOnPage"),
        QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"), QStringLiteral("ConvertPrintUnits"),
        QStringLiteral("ConvertPrintUnits"), QStringLiteral("DrawTextsOnPage"),   QStringLiteral("EndPrintJob")};
    ASSERT_EQ(Operations(program.Printer), expectedOrder);

    // Dialog shown, A4, landscape, the certificate's size in PageUnits.
    EXPECT_EQ(calls[0].Arguments, (Arguments{1, 2, 1, 2450, 1700}));
    EXPECT_EQ(calls[1].Arguments, (Arguments{334, 1}));
    EXPECT_EQ(calls[2].Arguments, (Arguments{600, 1}));
    EXPECT_EQ(calls[3].Arguments, (Arguments{227, 2}));
    EXPECT_EQ(calls[4].Arguments, (Arguments{400, 2}));
    EXPECT_EQ(calls[5].Arguments, (Arguments{1373, 1035, 400, 400, -16777215}));
    EXPECT_EQ(calls[6].Arguments, (Arguments{54, 3}));
    EXPECT_EQ(calls[7].Arguments, (Arguments{600, 3}));
    EXPECT_EQ(calls[8].Arguments, (Arguments{143, 4}));
    EXPECT_EQ(calls[9].Arguments, (Arguments{400, 4}));
    // The texts go where the picture of the 600 x 400 canvas went: the canvas mapped onto
    // (22, 60), 2350 x 1550 PageUnits.
    EXPECT_EQ(calls[10].Arguments, (Arguments{22, 60, 2350, 1550, 600, 400}));

    // The seal goes on the page as the imported picture.
    const QImage seal = calls[5].Picture;
    EXPECT_EQ(seal.size(), QSize(200, 200));
    EXPECT_EQ(seal.pixel(100, 100), SealRed);
    EXPECT_EQ(seal.pixel(1, 1), qRgb(255, 255, 255));
    // The texts themselves, as the layout placed them: the salutation, 2 x 21 body cells, the
    // signature and the date.
    const QStringList& texts = calls[10].Texts;
    ASSERT_EQ(texts.size(), 1 + 42 + 2);
    EXPECT_EQ(texts.first(), QStringLiteral("张三同学：\r\n"));
    EXPECT_EQ(texts[1], QStringLiteral("  "));
    EXPECT_EQ(texts[2], QStringLiteral("你"));
    EXPECT_EQ(texts[texts.size() - 2], QStringLiteral("某县某镇初级中学"));
    EXPECT_EQ(texts.last(), QStringLiteral("2014年12月4日"));
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
}

TEST(PrintCurrentCertificate, PositionsFollowTheCertificateSize) {
    struct Case {
        const char16_t* item;
        Arguments start, seal, canvas;
    };
    const Case cases[] = {
        {u"A4 297*210 mm", {1, 2, 1, 2970, 2100}, {1665, 1289, 400, 400, -16777215}, {26, 75, 2870, 1950, 600, 400}},
        {u"A5 210*148 mm", {1, 2, 1, 2100, 1480}, {1177, 895, 400, 400, -16777215}, {18, 52, 2000, 1330, 600, 400}},
    };
    for (const Case& c : cases) {
        TestProgram program;
        PrepareDefaultCertificate(program, true);
        const QImage previewBefore = program.Window().CertificateCanvas()->Surface().Image();
        PickPaper(program, QString::fromUtf16(c.item));
        // Only W and H change: the preview stays as it was.
        EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), previewBefore);
        program.Click(u"按钮_打印证书");
        const auto starts = program.Printer.CallsNamed(QStringLiteral("StartPrintJob"));
        const auto draws = program.Printer.CallsNamed(QStringLiteral("DrawPictureOnPage"));
        const auto texts = program.Printer.CallsNamed(QStringLiteral("DrawTextsOnPage"));
        ASSERT_EQ(starts.size(), 1u);
        ASSERT_EQ(draws.size(), 1u);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(starts[0].Arguments, c.start);
        EXPECT_EQ(draws[0].Arguments, c.seal);
        EXPECT_EQ(texts[0].Arguments, c.canvas);
    }
}

TEST(PrintCurrentCertificate, CancelledDialogPrintsNothingAndSaysNothing) {
    TestProgram program;
    PrepareDefaultCertificate(program, true);
    const QImage previewBefore = program.Window().CertificateCanvas()->Surface().Image();
    const LayoutResult layoutBefore = program.State().Certificate.Layout;
    program.Printer.AcceptJobs = {false};
    program.Click(u"按钮_打印证书");

    ASSERT_EQ(Operations(program.Printer), std::vector<QString>{QStringLiteral("StartPrintJob")});
    EXPECT_TRUE(program.Messages.Shown.isEmpty());
    EXPECT_EQ(program.Window().CertificateCanvas()->Surface().Image(), previewBefore);
    EXPECT_EQ(program.State().Certificate.Layout.SealLeft, layoutBefore.SealLeft);
    EXPECT_EQ(program.State().Certificate.Layout.SealTop, layoutBefore.SealTop);

    // The next press opens the dialog again and prints.
    program.Click(u"按钮_打印证书");
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 1u);
}

TEST(PrintCurrentCertificate, SizesThatCannotMakeAPageAreRefusedBeforeAnyDialog) {
    struct Case {
        const char* width;
        const char* height;
    };
    const Case refused[] = {{"10", "170"}, {"0", "170"}, {"", "170"},   {"宽", "170"}, {"-245", "170"},
                            {"245", "15"}, {"245", "0"}, {"245", "abc"}, {"245", "-1"}, {"0", "0"}};
    for (const Case& c : refused) {
        TestProgram program;
        PrepareDefaultCertificate(program, true);
        program.Box(u"编辑框_证书宽")->setText(QString::fromUtf8(c.width));
        program.Box(u"编辑框_证书高")->setText(QString::fromUtf8(c.height));
        program.Click(u"按钮_打印证书");
        EXPECT_TRUE(program.Printer.Calls.empty()) << c.width << " x " << c.height;
        EXPECT_EQ(program.Messages.Shown,
                  QStringList{QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。")})
            << c.width << " x " << c.height;
    }

    // Just above the limits a page is made; leading blanks and full-width digits count as numbers.
    const Case accepted[] = {{"11", "16"}, {" ２４５", "170mm"}};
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
    EXPECT_TRUE(program.Printer.CallsNamed(QStringLiteral("DrawPictureOnPage")).empty());
    const auto texts = program.Printer.CallsNamed(QStringLiteral("DrawTextsOnPage"));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].Arguments, (Arguments{22, 60, 2350, 1550, 600, 400}));
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 1u);
}

TEST(PrintCurrentCertificate, SealIsFortyMillimetresForEveryDiameter) {
    TestProgram program;
    PrepareDefaultCertificate(program, true);
    // 120 -> 100 -> 150: the seal moves with its centring, its printed size does not change.
    std::vector<Arguments> seals;
    for (const auto& [direction, times] : {std::pair{-1, 20}, std::pair{1, 50}}) {
        Step(program, u"调节器_印章直径", direction, times);
        program.Printer.Calls.clear();
        program.Click(u"按钮_打印证书");
        const auto draws = program.Printer.CallsNamed(QStringLiteral("DrawPictureOnPage"));
        ASSERT_EQ(draws.size(), 1u);
        seals.push_back(draws[0].Arguments);
    }
    EXPECT_EQ(program.Document().SealDiameter, 150);
    for (const Arguments& seal : seals) {
        EXPECT_EQ(seal[2], 400);
        EXPECT_EQ(seal[3], 400);
    }
    // SealLeft 344 then 319 on the canvas: the page position follows.
    EXPECT_EQ(seals[0][0], 1414);
    EXPECT_EQ(seals[1][0], 1312);
}

TEST(PrintCurrentCertificate, EveryJobAsksForA4Landscape) {
    TestProgram program;
    PrepareDefaultCertificate(program, false);
    program.Printer.AcceptJobs = {true, false, true};
    for (int i = 0; i < 3; ++i) program.Click(u"按钮_打印证书");
    const auto starts = program.Printer.CallsNamed(QStringLiteral("StartPrintJob"));
    ASSERT_EQ(starts.size(), 3u);
    for (const auto& start : starts) EXPECT_EQ(start.Arguments, (Arguments{1, 2, 1, 2450, 1700}));
    EXPECT_EQ(program.Printer.CallsNamed(QStringLiteral("EndPrintJob")).size(), 2u);
}
