/*
 * Checks LayOutCertificate's placements for the default certificate and for edited settings: the
 * body grid, cut into lines of cells and filled in text units, and the points of salutation,
 * signature, date and seal. Some tests show what holds as text changes: the text origin stays put
 * while the seal follows the body and the signature.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"

namespace {
// The settings a new certificate starts with.
CertificateSettings DefaultSettings() { return DefaultCertificateDocument().Settings; }

// The type size goes to both size arguments; with the default diameter of 120, the seal's left
// edge lands 60 left of its point in the tests below.
CertificateLayout Lay(const CertificateSettings& s, int diameter = 120) {
    return LayOutCertificate(s, 600, 400, s.TypeSize, s.TypeSize, diameter);
}

// BodyCells is one flat row, line after line with CharsPerLine cells each, so cell k of a line
// sits at line * CharsPerLine + k; the line must exist.
QStringList CellTexts(const CertificateLayout& layout, int line) {
    QStringList texts;
    for (int k = 0; k < layout.CharsPerLine; ++k) texts << layout.BodyCells[line * layout.CharsPerLine + k].Text;
    return texts;
}
}  // namespace

TEST(Layout, DefaultCertificateNumberForNumber) {
    const CertificateLayout layout = Lay(DefaultSettings());
    EXPECT_EQ(layout.Result.TextTop, 143);
    EXPECT_EQ(layout.Result.TextLeft, 54);
    EXPECT_EQ(layout.CharsPerLine, 21);
    EXPECT_EQ(layout.LineCount, 2);
    ASSERT_EQ(layout.BodyCells.size(), 42u);
    EXPECT_EQ(layout.BodyCells[0].Y, 179);
    EXPECT_EQ(layout.BodyCells[21].Y, 215);
    EXPECT_EQ(layout.BodyCells[0].X, 54);
    EXPECT_EQ(layout.BodyCells[1].X, 77);
    EXPECT_EQ(layout.BodyCells[2].X, 100);
    // 60 bytes: 21 cells on the first line, 9 on the second, the rest empty.
    EXPECT_EQ(CellTexts(layout, 0).join(QString()),
              QStringLiteral("  你在2014届校运会中荣获男子跳绳第一名，特"));
    EXPECT_EQ(CellTexts(layout, 1).join(QString()), QStringLiteral("发此证，以资鼓励。"));
    // Cell 8 of the second line holds the final full stop, and cell 9 is the first empty one.
    EXPECT_TRUE(layout.BodyCells[21 + 8].Text.size() > 0);
    EXPECT_TRUE(layout.BodyCells[21 + 9].Text.isEmpty());
    EXPECT_EQ(layout.Salutation.Text, QStringLiteral("张三同学：\r\n"));
    EXPECT_EQ(layout.Signature.X, 306);
    EXPECT_EQ(layout.Signature.Y, 269);
    EXPECT_EQ(layout.Date.X, 322);
    EXPECT_EQ(layout.Date.Y, 302);
    EXPECT_EQ(layout.Result.SealLeft, 334);
    EXPECT_EQ(layout.Result.SealTop, 227);
}

TEST(Layout, TheGridIsCutInTextUnits) {
    struct Case {
        const char* name;
        QString body;  // all five pieces in the first
        int lines;
        QStringList firstCells;
    };
    // 21 cells per line; BodyText starts with two spaces (one cell).
    const Case cases[] = {
        {"exact multiple fills the last line", QString(20, QChar(u'中')), 1, {QStringLiteral("  "), QStringLiteral("中")}},
        {"one cell more starts a new line", QString(21, QChar(u'中')), 2, {QStringLiteral("  "), QStringLiteral("中")}},
        // A run of one-unit characters stands in its first cell, centred in all it fills.
        {"four digits take two cells", QStringLiteral("1234"), 1, {QStringLiteral("  "), QStringLiteral("1234"), QString()}},
        // After "a", 中 would start in the second unit of a cell: that cell is completed with a blank.
        {"a two-unit character moves to the next cell", QStringLiteral("a中b"), 1,
         {QStringLiteral("  "), QStringLiteral("a"), QStringLiteral("中"), QStringLiteral("b")}},
    };
    // Clearing every piece first leaves c.body alone in the grid, after the two-space indent cell.
    for (const Case& c : cases) {
        CertificateSettings s = DefaultSettings();
        for (QString& piece : s.BodyPieces) piece.clear();
        s.BodyPieces[0] = c.body;
        const CertificateLayout layout = Lay(s);
        EXPECT_EQ(layout.LineCount, c.lines) << c.name;
        for (int k = 0; k < c.firstCells.size(); ++k) EXPECT_EQ(layout.BodyCells[k].Text, c.firstCells[k]) << c.name;
        // Twenty characters plus the indent fill the 21 cells exactly, so a twenty-first character
        // starts the second line at cell 21.
        if (c.lines == 2) EXPECT_EQ(layout.BodyCells[21].Text, QStringLiteral("中")) << c.name;
    }
}

TEST(Layout, EmptySignatureCentresDateAndSealOnItsPoint) {
    CertificateSettings s = DefaultSettings();
    s.SignatureText.clear();
    s.SignatureAcross = 7;
    const CertificateLayout layout = Lay(s);
    // Signature.X is 600 - 150 plus SignatureAcross, here 457; the date sits 71.5 left of that,
    // truncated to 385, and the seal's left edge sits 60 left, at 397.
    EXPECT_EQ(layout.Signature.X, 600 - 150 + 7);
    EXPECT_EQ(layout.Date.X, static_cast<int>(457 - 22.0 * 13 / 4));
    EXPECT_EQ(layout.Result.SealLeft, 457 - 60);
}

TEST(Layout, NoCellPerLineDrawsNoBodyAndTheSignatureFollowsTheSalutation) {
    // 22 is just under one 23-wide cell, and the negative widths give none either; with no body
    // line, the signature comes 36 + 18 below TextTop 143.
    for (int width : {0, 22, -23, -500}) {
        CertificateSettings s = DefaultSettings();
        s.ContentWidth = width;
        const CertificateLayout layout = Lay(s);
        EXPECT_EQ(layout.LineCount, 0) << width;
        EXPECT_TRUE(layout.BodyCells.empty()) << width;
        EXPECT_EQ(layout.Signature.Y, 143 + 36 + 18) << width;
    }
}

TEST(Layout, OriginStaysWhileTheSealFollowsTheBodyAndSignature) {
    CertificateSettings s = DefaultSettings();
    const CertificateLayout before = Lay(s);
    // Forty more characters push the body from two lines to four, so the seal drops by two line
    // steps of 36; the one-character signature moves it across.
    s.BodyPieces[4] += QString(40, QChar(u'长'));
    s.SignatureText = QStringLiteral("短");
    const CertificateLayout after = Lay(s);
    EXPECT_EQ(after.Result.TextLeft, before.Result.TextLeft);
    EXPECT_EQ(after.Result.TextTop, before.Result.TextTop);
    EXPECT_EQ(after.LineCount, 4);
    EXPECT_EQ(after.Result.SealTop, before.Result.SealTop + 2 * 36);
    EXPECT_NE(after.Result.SealLeft, before.Result.SealLeft);
}
