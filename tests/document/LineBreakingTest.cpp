// Where body lines break: the pure grid, and the Chinese rules over it (closing marks hang past
// the last cell, opening ones move down, numbers and Latin words stay whole).
#include <gtest/gtest.h>

#include <QStringList>

#include "certificate/Layout.h"
#include "certificate/LineBreaking.h"
#include "certificate/TextUnits.h"

namespace {
// Each line as its cells read in order; a hanging cell follows after "|".
QStringList Lines(const QString& body, int cellsPerLine, bool rules) {
    // The other four pieces stay empty; BodyCells turns the pieces into grid cells, the first of
    // which holds the two-space indent.
    const QString pieces[5] = {body};
    const std::vector<QString> cells = TextUnits::BodyCells(pieces, 5);
    QStringList lines;
    // A line covers Count cells from First; a hanging mark is the cell right after them, outside
    // Count, and is shown after "|".
    for (const BodyLine& line : BreakBodyLines(cells, cellsPerLine, rules)) {
        QString text;
        for (int i = 0; i < line.Count; ++i) text += cells[static_cast<size_t>(line.First + i)];
        if (line.Hanging) text += QLatin1Char('|') + cells[static_cast<size_t>(line.First + line.Count)];
        lines << text;
    }
    return lines;
}
}  // namespace

// Expected cells show the padding BodyCells adds: a run of one-unit characters with an odd unit
// count gets a trailing space so that it fills whole cells, so "1" becomes "1 ", "100" becomes
// "100 " and the seven letters of "Tessaly" take eight units.
TEST(LineBreaking, TableOfBodiesAndWidths) {
    struct Case {
        const char* name;
        const char16_t* body;
        int cellsPerLine;
        bool rules;
        QStringList lines;
    };
    const auto L = [](std::initializer_list<const char16_t*> texts) {
        QStringList lines;
        for (const char16_t* text : texts) lines << QString::fromUtf16(text);
        return lines;
    };
    // In the two-mark case only one mark may hang, and 」 cannot start a line, so 四 moves down with
    // both marks. At four cells, "100 " takes two cells and would cross the line's end, so it
    // moves down whole; with the rules off the grid cuts it into "10" and "0 ".
    const Case cases[] = {
        {"a comma at a line's start hangs on the line before", u"一二三四，五六", 5, true, L({u"  一二三四|，", u"五六"})},
        {"the same with the rules off: the grid", u"一二三四，五六", 5, false, L({u"  一二三四", u"，五六"})},
        {"a full stop ending the body hangs; no line for it", u"一二三四。", 5, true, L({u"  一二三四|。"})},
        {"a closing quote hangs", u"一二三四”五", 5, true, L({u"  一二三四|”", u"五"})},
        {"two closing marks: one hangs at most, so a character goes down with them", u"一二三四。」五", 5, true,
         L({u"  一二三", u"四。」五"})},
        {"an opening bracket at a line's end goes to the next line", u"一二三（四）", 5, true,
         L({u"  一二三", u"（四）"})},
        {"an opening quote likewise", u"一二三“四”", 5, true, L({u"  一二三", u"“四”"})},
        {"grid: the opening bracket ends the line", u"一二三（四）", 5, false, L({u"  一二三（", u"四）"})},
        {"a number across the line's end moves whole", u"男子100米", 4, true, L({u"  男子", u"100 米"})},
        {"grid: the number is cut", u"男子100米", 4, false, L({u"  男子10", u"0 米"})},
        {"a number with . and % inside stays whole", u"长度3.5%", 4, true, L({u"  长度", u"3.5%"})},
        {"a Latin word stays whole", u"一二Tessaly", 5, true, L({u"  一二", u"Tessaly "})},
        {"a number longer than a line is cut by the grid", u"一12345678", 3, true, L({u"  一12", u"345678"})},
        {"a number that ends the line exactly stays", u"一二三12", 5, true, L({u"  一二三12"})},
        {"half-width closing bracket hangs", u"一二三四) 五", 5, true, L({u"  一二三四|) ", u"五"})},
        {"the issue's body at twenty cells: nothing to move", u"第1名，初二(3)班男子100米", 20, true,
         L({u"  第1 名，初二(3) 班男子100 米"})},
        {"the issue's body at eight cells", u"第1名，初二(3)班男子100米", 8, true,
         L({u"  第1 名，初二(3|) ", u"班男子100 米"})},
        {"…and at six: \"100\" goes down whole", u"第1名，初二(3)班男子100米", 6, true,
         L({u"  第1 名，初", u"二(3) 班男子", u"100 米"})},
    };
    // Lines are compared as whole lists, so a missing, extra or misplaced hanging mark fails under
    // the case's name.
    for (const Case& c : cases) EXPECT_EQ(Lines(QString::fromUtf16(c.body), c.cellsPerLine, c.rules), c.lines) << c.name;
}

// A ContentWidth of 5 * 23 gives five 23-wide cells a line; with the rules on, the comma is an
// extra cell at X 54 + 115 = 169 on the first line's Y, and with the rules off it opens the second
// line at X 54.
TEST(LineBreaking, TheLayoutDrawsTheHangingMarkPastTheLastCellAndOffMeansTheGrid) {
    CertificateSettings s;
    s.Typeface = QStringLiteral("宋体");
    s.TypeSize = 18;
    s.ContentWidth = 5 * 23;  // five cells a line
    s.BodyPieces[0] = QStringLiteral("一二三四，五六");
    for (const bool rules : {true, false}) {
        s.LineBreakRules = rules;
        const CertificateLayout layout = LayOutCertificate(s, 600, 400, 18, 18, 120);
        EXPECT_EQ(layout.LineCount, 2);
        if (rules) {
            ASSERT_EQ(layout.BodyCells.size(), 11u);  // five cells, the hanging one, five cells
            EXPECT_EQ(layout.BodyCells[5].Text, QStringLiteral("，"));
            EXPECT_EQ(layout.BodyCells[5].X, 54 + 5 * 23);
            EXPECT_EQ(layout.BodyCells[5].Y, layout.BodyCells[0].Y);
            EXPECT_EQ(layout.BodyCells[6].Text, QStringLiteral("五"));
            EXPECT_EQ(layout.BodyCells[6].X, 54);
        } else {
            ASSERT_EQ(layout.BodyCells.size(), 10u);
            EXPECT_EQ(layout.BodyCells[5].Text, QStringLiteral("，"));
            EXPECT_EQ(layout.BodyCells[5].X, 54);
            EXPECT_GT(layout.BodyCells[5].Y, layout.BodyCells[0].Y);
        }
    }
}
