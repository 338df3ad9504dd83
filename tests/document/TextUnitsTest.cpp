// Text units and the body grid: whole characters on whole cells, GBK texts as they always were.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QStringList>

#include <iconv.h>

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

#include "certificate/CertificateRenderer.h"
#include "certificate/Fonts.h"
#include "certificate/Layout.h"
#include "certificate/TextUnits.h"

namespace {
// GBK bytes through the C library's converter: the reference the unit counts must agree with.
QByteArray ToGbk(const QString& text) {
    iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) return {};
    QByteArray in = text.toUtf8();
    QByteArray out(in.size() * 2 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = static_cast<size_t>(in.size()), outLeft = static_cast<size_t>(out.size());
    const size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1)) return {};
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return out;
}

QString FromGbk(const QByteArray& bytes) {
    iconv_t converter = iconv_open("UTF-8", "GBK");
    QByteArray in = bytes;
    QByteArray out(in.size() * 3 + 4, '\0');
    char* inPtr = in.data();
    char* outPtr = out.data();
    size_t inLeft = static_cast<size_t>(in.size()), outLeft = static_cast<size_t>(out.size());
    iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    out.truncate(out.size() - static_cast<qsizetype>(outLeft));
    return QString::fromUtf8(out);
}

// The grid as it was cut in bytes: each piece padded to an even length in its box, two blanks
// in front, two bytes a cell.
QStringList CellsCutInBytes(const QStringList& pieces) {
    QByteArray body("  ");
    for (const QString& piece : pieces) {
        QByteArray bytes = ToGbk(piece);
        if (bytes.size() % 2 != 0) bytes += ' ';
        body += bytes;
    }
    QStringList cells;
    for (qsizetype i = 0; i < body.size(); i += 2) cells << FromGbk(body.mid(i, 2));
    return cells;
}

QStringList Cells(const QStringList& pieces) {
    QString texts[5];
    for (int i = 0; i < 5 && i < pieces.size(); ++i) texts[i] = pieces[i];
    QStringList cells;
    for (const QString& cell : TextUnits::BodyCells(texts, 5)) cells << cell;
    return cells;
}

QStringList Pieces(std::initializer_list<const char16_t*> texts) {
    QStringList pieces;
    for (const char16_t* text : texts) pieces << QString::fromUtf16(text);
    while (pieces.size() < 5) pieces << QString();
    return pieces;
}
}  // namespace

TEST(TextUnits, CountsOneForGbkSingleBytesAndTwoForEveryOtherCharacter) {
    const struct {
        const char16_t* text;
        int units;
    } cases[] = {{u"", 0},          {u"abc", 3},         {u"中文", 4},       {u"a中", 3},
                 {u"2014年12月4日", 13}, {u"某县某镇初级中学", 16}, {u"（1）", 5}, {u"𠮷", 2},
                 {u"😀", 2},        {u"王䶮", 4},         {u"€", 1},          {u"\u00e9", 2}};
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(TextUnits::Count(text), c.units) << text.toStdString();
        // Wherever GBK has the text, units and bytes agree.
        const QByteArray gbk = ToGbk(text);
        if (!gbk.isEmpty() || text.isEmpty()) EXPECT_EQ(gbk.size(), c.units) << text.toStdString();
    }
}

TEST(TextUnits, EveryCharacterWholeAndInOrderOnTheGrid) {
    const std::initializer_list<const char16_t*> texts[] = {
        {u"获得第1名，初二(3)班"}, {u"男子100米"}, {u"4×100米接力"}, {u"a中b"}, {u"𠮷野家"}, {u"王䶮"},
        {u"跑步😀第一"}, {u"初二（1）班", u"a", u"中", u"!!", u"。"}, {u"", u"", u"x"},
    };
    for (const auto& text : texts) {
        const QStringList pieces = Pieces(text);
        const QStringList cells = Cells(pieces);
        // Each cell is two units: one two-unit character, or two one-unit ones.
        for (const QString& cell : cells) EXPECT_EQ(TextUnits::Count(cell), 2) << cell.toStdString();
        // Read in order, the cells give back the text with only blanks added.
        QString read = cells.join(QString());
        QString expected = QStringLiteral("  ") + pieces.join(QString());
        read.remove(QLatin1Char(' '));
        expected.remove(QLatin1Char(' '));
        EXPECT_EQ(read, expected);
        // Each piece starts on a whole cell: the grid is the leading blanks' cell followed by
        // each piece's own cells.
        QStringList byPiece{QStringLiteral("  ")};
        for (const QString& piece : pieces) byPiece << Cells({piece}).mid(1);
        EXPECT_EQ(cells, byPiece);
    }
}

TEST(TextUnits, GbkTextsGiveTheSameCellsAsTheByteGrid) {
    const std::initializer_list<const char16_t*> texts[] = {
        {u"你在", u"2014届校运会中荣获", u"男子跳绳", u"第一名", u"，特发此证，以资鼓励。"},
        {u"ab", u"cd", u"中文"}, {u"a", u"b", u"c"}, {u"12", u"3", u"中"}, {u"中文"}, {}, {u" ", u"  "},
    };
    for (const auto& text : texts) {
        const QStringList pieces = Pieces(text);
        EXPECT_EQ(Cells(pieces), CellsCutInBytes(pieces)) << pieces.join(QLatin1Char('|')).toStdString();
    }
}

TEST(TextUnits, SignatureAndDateAreMeasuredInUnits) {
    CertificateSettings settings;
    settings.TypeSize = 18;
    settings.ContentWidth = 500;
    settings.SignatureText = QStringLiteral("𠮷野家中学");  // 10 units, as a GBK text of 10 bytes
    settings.DateText = QStringLiteral("2014年12月4日");
    CertificateSettings gbk = settings;
    gbk.SignatureText = QStringLiteral("吉野家中学");
    const CertificateLayout rare = LayOutCertificate(settings, 600, 400, 18, 18, 120);
    const CertificateLayout plain = LayOutCertificate(gbk, 600, 400, 18, 18, 120);
    EXPECT_EQ(rare.Signature.X, plain.Signature.X);
    EXPECT_EQ(rare.Date.X, plain.Date.X);
    EXPECT_EQ(rare.Result, plain.Result);
}

// Rare characters of people's names draw with a real glyph, never the missing-glyph box, in the
// certificate's typefaces and in the controls' own family.
TEST(TextUnits, RareCharactersHaveAGlyph) {
    const QString rare = QStringLiteral("𠮷䶮𬌗堃𪛖");
    for (const QFont& font : {CertificateRenderer::CanvasFont(QStringLiteral("宋体"), 18),
                              CertificateRenderer::CanvasFont(QStringLiteral("黑体"), 18),
                              QFont(UserInterfaceFamily())}) {
        QTextLayout layout(rare, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            for (const quint32 glyph : run.glyphIndexes()) {
                EXPECT_NE(glyph, 0u) << "missing glyph in " << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        EXPECT_EQ(glyphs, 5) << font.family().toStdString();
    }
}
