// The text layer of every PDF file the program writes: pdftotext gives back exactly the
// characters laid out - ideographs that share their glyph with a Kangxi radical, characters beyond
// U+FFFF, from the certificate's font and from the font that covers what it lacks - and each file
// of a batch run per record is titled with its pupil's name.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include "certificate/DrawnText.h"
#include "certificate/Fonts.h"
#include "printing/PdfTextLayer.h"
#include "printing/PrintAlignmentPage.h"
#include "printing/PrintCertificate.h"
#include "printing/QtPrinterServices.h"
#include "tests/printing/PrintingFixtures.h"
#include "tests/support/Workbooks.h"
#include "ui/BatchPrintWindow.h"
#include "ui/MainWindow.h"

namespace {
// Runs a tool to its end, waiting up to a minute, and gives back its standard output read as
// UTF-8; standard error is not read.
QString Run(const QString& tool, const QStringList& arguments, int* exitCode = nullptr) {
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(60000);
    // A tool that crashed reports -1 instead of an exit code, so a caller expecting 0 fails.
    if (exitCode) *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromUtf8(process.readAllStandardOutput());
}

// pdftotext's text of the file, blanks and line ends taken out, nothing else changed.
QString ExtractedText(const QString& pdf) {
    int exitCode = -1;
    QString text = Run(QStringLiteral("pdftotext"),
                       {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")}, &exitCode);
    EXPECT_EQ(exitCode, 0);
    // pdftotext puts spaces and line ends wherever it guesses the layout has them, so the check is
    // on the characters alone.
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Strips whitespace the same way ExtractedText does, so an expected line compares directly with
// extracted text.
QString WithoutBlanks(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// Reads the hex as big-endian pairs of bytes, one UTF-16 unit each, so D842 DFB7 comes back as the
// single character U+20BB7; an odd last byte is dropped.
QString Utf16OfHex(const QString& hex) {
    const QByteArray bytes = QByteArray::fromHex(hex.toLatin1());
    QString text;
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        text += QChar(static_cast<char16_t>((uchar(bytes[i]) << 8) | uchar(bytes[i + 1])));
    return text;
}

// Every character the newest ToUnicode map of each font names, read straight from the file, so
// that no reader's own folding of radicals into ideographs hides what the file says.
QString NamedCharacters(const QString& pdf) {
    QFile file(pdf);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray data = file.readAll();
    QString named;
    static const QRegularExpression reference(QStringLiteral("/ToUnicode (\\d+) 0 R"));
    static const QRegularExpression chars(QStringLiteral("beginbfchar(.*?)endbfchar"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression ranges(QStringLiteral("beginbfrange(.*?)endbfrange"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression pair(QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>"));
    static const QRegularExpression range(
        QStringLiteral("<([0-9A-Fa-f]+)>\\s*<([0-9A-Fa-f]+)>\\s*(<[0-9A-Fa-f]+>|\\[[^\\]]*\\])"));
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    QSet<QString> seen;
    // Each /ToUnicode reference leads to the cmap stream of the object it names.
    auto it = reference.globalMatch(QString::fromLatin1(data));
    while (it.hasNext()) {
        const QString number = it.next().captured(1);
        // Several fonts can share one map object; each map is read once.
        if (seen.contains(number)) continue;
        seen.insert(number);
        // The last definition is taken, because an appended update redefines an object under its
        // old number after the first definition.
        const qsizetype object = data.lastIndexOf("\n" + number.toLatin1() + " 0 obj");
        const qsizetype begin = data.indexOf("begincmap", object);
        const qsizetype end = data.indexOf("endcmap", begin);
        // A reference whose object or cmap cannot be found names nothing.
        if (object < 0 || begin < 0 || end < 0) continue;
        const QString cmap = QString::fromLatin1(data.mid(begin, end - begin));
        // In a bfchar section each pair is a code, then its characters; only the characters are
        // kept.
        for (auto section = chars.globalMatch(cmap); section.hasNext();)
            for (auto m = pair.globalMatch(section.next().captured(1)); m.hasNext();)
                named += Utf16OfHex(m.next().captured(2));
        for (auto section = ranges.globalMatch(cmap); section.hasNext();) {
            for (auto m = range.globalMatch(section.next().captured(1)); m.hasNext();) {
                const QRegularExpressionMatch r = m.next();
                // An array gives each code of the range its own characters.
                if (r.captured(3).startsWith(QLatin1Char('['))) {
                    for (auto v = hex.globalMatch(r.captured(3)); v.hasNext();)
                        named += Utf16OfHex(v.next().captured(1));
                    continue;
                }
                // One value names characters counting up from it.
                QString text = Utf16OfHex(r.captured(3).mid(1, r.captured(3).size() - 2));
                // For <0010> <0012> <4E00> the count is 0x12 - 0x10 + 1 = 3, naming U+4E00, U+4E01
                // and U+4E02; only the last UTF-16 unit counts up.
                const int count = r.captured(2).toInt(nullptr, 16) - r.captured(1).toInt(nullptr, 16) + 1;
                for (int i = 0; i < count && !text.isEmpty(); ++i) {
                    named += text;
                    text.back() = QChar(static_cast<char16_t>(text.back().unicode() + 1));
                }
            }
        }
    }
    return named;
}

// The Kangxi radicals and CJK radicals supplement in a text, and the tab Qt names the blank
// after.
QString RadicalsAndTabs(const QString& text) {
    QString found;
    // U+2E80 to U+2FDF spans the CJK radicals supplement and the Kangxi radicals; such a character
    // in a map means a glyph named by its radical rather than its ideograph.
    for (QChar c : text)
        if ((c.unicode() >= 0x2E80 && c.unicode() <= 0x2FDF) || c == QLatin1Char('\t')) found += c;
    return found;
}

void ExpectValidPdf(const QString& pdf) {
    int exitCode = -1;
    Run(QStringLiteral("pdfinfo"), {pdf}, &exitCode);
    EXPECT_EQ(exitCode, 0) << "pdfinfo";
    const QStringList fonts = Run(QStringLiteral("pdffonts"), {pdf}, &exitCode).split(QLatin1Char('\n'));
    EXPECT_EQ(exitCode, 0) << "pdffonts";
    // name type encoding emb sub uni object ID, after two heading lines: every font embedded and
    // with a map to Unicode.
    for (qsizetype i = 2; i < fonts.size(); ++i) {
        const QStringList columns = fonts[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Rows with too few columns, such as the empty string after the last line end, are
        // skipped.
        if (columns.size() < 7) continue;
        EXPECT_EQ(columns[columns.size() - 5], QStringLiteral("yes")) << fonts[i].toStdString();
        EXPECT_EQ(columns[columns.size() - 3], QStringLiteral("yes")) << fonts[i].toStdString();
    }
    // The file must also render through RasterisePdf to a non-null image.
    EXPECT_FALSE(RasterisePdf(pdf, 50).isNull()) << "pdftoppm";
}

QString Title(const QString& pdf) {
    const QString info = Run(QStringLiteral("pdfinfo"), {pdf});
    // Only the first Title line of pdfinfo's output counts; a file without one gives an empty
    // title.
    const QRegularExpressionMatch title = QRegularExpression(QStringLiteral("(?m)^Title:\\s+(.*)$")).match(info);
    return title.hasMatch() ? title.captured(1).trimmed() : QString();
}

// Lines laid out in the certificate's typeface and drawn on a PDF page; those marked `noted`
// are noted as the page painter notes what it draws.
struct Line {
    QString Text;
    bool Noted = true;
};

void WritePdf(const QString& path, const std::vector<Line>& lines, DrawnText& drawn) {
    QPdfWriter writer(path);
    // At 1200 dots per inch the 160-pixel font is 160/1200 inch, 9.6 points; lines start 300 dots
    // down and follow 400 apart.
    writer.setResolution(1200);
    QPainter painter(&writer);
    QFont font;
    font.setFamilies(TypefaceFamilies(QStringLiteral("宋体")));
    font.setPixelSize(160);
    double y = 300;
    for (const Line& line : lines) {
        QTextLayout layout(line.Text, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        layout.draw(&painter, QPointF(200, y));
        // Only noted lines go into drawn, which is later handed to FinishPdfFile with the file.
        if (line.Noted) drawn.Note(layout);
        y += 400;
    }
}
}  // namespace

TEST(PdfTextLayer, TextsDrawnOnAPageExtractAsTheCharactersLaidOut) {
    struct Case {
        const char* name;
        std::vector<Line> lines;
        bool beyondFFFF;  // whether characters beyond U+FFFF are among them: only a noted page names those
    };
    const Case cases[] = {
        {"IdeographsSharingARadicalsGlyph", {{QStringLiteral("月日一子田鼓二米")}}, false},
        {"BeyondFFFFInTheCertificatesFontAndInTheFallback",
         {{QStringLiteral("王𠮷同学：")}, {QStringLiteral("𠀁子𠀾吉")}, {QStringLiteral("月日一子田鼓𠮷")}},
         true},
        {"DigitsLatinAndPunctuation",
         {{QStringLiteral("第1名，初二(3)班男子100米")}, {QStringLiteral("office 2026.12.13")}},
         false},
        // A text drawn without a note (Qt's numbering then no longer follows the notes): each glyph
        // Qt named is named by what was drawn with it, radicals by their ideographs.
        {"ATextDrawnWithoutANote", {{QStringLiteral("一二三"), false}, {QStringLiteral("月日一子田鼓")}}, false},
    };
    QTemporaryDir scratch(ScratchDirectory() + QStringLiteral("/text-layer-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString pdf = scratch.filePath(QString::fromLatin1(c.name) + QStringLiteral(".pdf"));
        DrawnText drawn;
        WritePdf(pdf, c.lines, drawn);
        // The size before finishing is kept to check that finishing makes the file larger.
        const qint64 written = QFileInfo(pdf).size();
        ASSERT_TRUE(FinishPdfFile(pdf, drawn));
        EXPECT_GT(QFileInfo(pdf).size(), written) << "an update appended";

        QString expected;
        // The expected text is every line run together without blanks in the order drawn, as
        // ExtractedText reads the page.
        for (const Line& line : c.lines) expected += WithoutBlanks(line.Text);
        EXPECT_EQ(ExtractedText(pdf), expected);
        const QString named = NamedCharacters(pdf);
        // No map may name a radical or a tab, including for a line drawn without a note.
        EXPECT_EQ(RadicalsAndTabs(named), QString());
        for (const Line& line : c.lines)
            for (QChar c : WithoutBlanks(line.Text))
                EXPECT_TRUE(named.contains(c)) << QString(c).toStdString() << " not named";
        ExpectValidPdf(pdf);
    }
}

// A file cut to half its length must not be finished and must be left byte for byte as it was cut.
TEST(PdfTextLayer, AFileCutShortIsNotFinished) {
    QTemporaryDir scratch(ScratchDirectory() + QStringLiteral("/text-layer-XXXXXX"));
    const QString pdf = scratch.filePath(QStringLiteral("short.pdf"));
    DrawnText drawn;
    WritePdf(pdf, {{QStringLiteral("月日")}}, drawn);
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QByteArray whole = file.readAll();
    ASSERT_TRUE(file.resize(whole.size() / 2));
    file.close();
    EXPECT_FALSE(FinishPdfFile(pdf, drawn));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), whole.left(whole.size() / 2)) << "left as it was";
}

// The program's own outputs: a batch run to one file and to a file per record, the certificate
// printed to a file, the alignment page printed to a file.
class ProgramPdfTextLayer : public testing::Test {
protected:
    // Each test gets its own scratch directory, holding the workbook and every PDF it writes.
    QTemporaryDir dir{ScratchDirectory() + QStringLiteral("/text-layer-XXXXXX")};
    TestProgram program;
    // The names and the event mix characters beyond U+FFFF with ideographs that share a radical's
    // glyph.
    const QStringList names{QStringLiteral("王𠮷"), QStringLiteral("𠀁子"), QStringLiteral("田鼓")};
    const QString event = QStringLiteral("月日一子田鼓𠮷");

    // Imports a two-column workbook, one row per name with the same event, binds the name to the
    // salutation and the event to Body3Field, then clears the messages shown so far.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        std::vector<QStringList> rows;
        for (const QString& name : names) rows.push_back({name, event});
        const QString path = dir.filePath(QStringLiteral("名单.xlsx"));
        ASSERT_TRUE(WriteTestXlsx(path, SheetOf({QStringLiteral("姓名"), QStringLiteral("项目")}, rows)));
        ImportThroughWindow(program.Window(), program.Dialogs, path);
        ChooseColumn(program.Window(), SalutationNameField, 1);
        ChooseColumn(program.Window(), Body3Field, 2);
        program.Messages.Shown.clear();
    }
    static void Click(const QWidget& window, const char16_t* name) {
        auto* button = FindControl<QAbstractButton>(window, QString::fromUtf16(name));
        ASSERT_NE(button, nullptr) << QString::fromUtf16(name).toStdString();
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
    }
};

TEST_F(ProgramPdfTextLayer, EveryFileOfABatchRunExtractsExactlyAndEachRecordsFileBearsItsName) {
    {
        // The window lives only inside this block, so it is destroyed before its files are read.
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        Click(window, u"单选框_每条PDF");
        FindControl<QLineEdit>(window, QStringLiteral("编辑框_PDF文件夹"))
            ->setText(dir.filePath(QStringLiteral("每人")));
        Click(window, u"按钮_开始打印");
    }
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        // Each record's file is named after its pupil, in the folder set above.
        const QString pdf = dir.filePath(QStringLiteral("每人/%1.pdf").arg(name));
        ASSERT_TRUE(QFileInfo::exists(pdf));
        EXPECT_EQ(Title(pdf), name);
        const QString text = ExtractedText(pdf);
        // The salutation, the name followed by 同学：, leads each file's text.
        EXPECT_TRUE(text.startsWith(name + QStringLiteral("同学："))) << text.toStdString();
        EXPECT_TRUE(text.contains(event)) << text.toStdString();
        EXPECT_EQ(RadicalsAndTabs(NamedCharacters(pdf)), QString());
        ExpectValidPdf(pdf);
    }

    const QString combined = dir.filePath(QStringLiteral("全班.pdf"));
    {
        BatchPrintWindow window(program.Session_(), program.Window().Services_(), &program.Window());
        window.show();
        Click(window, u"单选框_合并PDF");
        FindControl<QLineEdit>(window, QStringLiteral("编辑框_PDF文件"))->setText(combined);
        Click(window, u"按钮_开始打印");
    }
    const QString text = ExtractedText(combined);
    qsizetype from = 0;
    for (const QString& name : names) {
        // Searching on from the last match requires the names to appear in record order.
        from = text.indexOf(name + QStringLiteral("同学："), from);
        EXPECT_GE(from, 0) << name.toStdString() << " in " << text.toStdString();
    }
    // The event appears exactly once per record.
    EXPECT_EQ(text.count(event), names.size()) << text.toStdString();
    EXPECT_EQ(RadicalsAndTabs(NamedCharacters(combined)), QString());
    ExpectValidPdf(combined);
}

TEST(PdfTextLayerOfAJob, TheCertificateAndTheAlignmentPagePrintedToAFileExtractExactly) {
    QTemporaryDir scratch(ScratchDirectory() + QStringLiteral("/text-layer-XXXXXX"));
    ASSERT_TRUE(scratch.isValid());
    CertificateDocument document = DefaultCertificateDocument();
    document.Settings.SalutationName = QStringLiteral("王𠮷");
    document.Settings.BodyPieces[2] = QStringLiteral("月日一子田鼓𠀁");

    const QString certificate = scratch.filePath(QStringLiteral("证书.pdf"));
    QtPrinterServices printer;
    printer.SetDialogSkipped(true);
    printer.SetOutputFile(certificate);
    CertificateRenderer renderer;
    // The certificate is printed with the layout LayOutCertificate gives for the same document;
    // the job must open and report no failure before its file is read.
    const CertificateJob job = PrintCertificate(printer, renderer, document, LayOutCertificate(document), {}, nullptr);
    ASSERT_EQ(job.Result, JobStart::Opened);
    ASSERT_TRUE(job.Failure.isEmpty()) << job.Failure.toStdString();
    const QString text = ExtractedText(certificate);
    EXPECT_TRUE(text.startsWith(QStringLiteral("王𠮷同学："))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("月日一子田鼓𠀁"))) << text.toStdString();
    EXPECT_EQ(RadicalsAndTabs(NamedCharacters(certificate)), QString());
    ExpectValidPdf(certificate);

    const QString alignment = scratch.filePath(QStringLiteral("对位页.pdf"));
    printer.SetOutputFile(alignment);
    // The alignment page goes to a second file through the same printer, with its date given so
    // that date's written form can be looked for.
    const CertificateJob page = PrintAlignmentPage(printer, document, QDate(2026, 12, 13), {}, nullptr);
    ASSERT_EQ(page.Result, JobStart::Opened);
    const QString pageText = ExtractedText(alignment);
    EXPECT_TRUE(pageText.contains(QStringLiteral("2026年12月13日"))) << pageText.toStdString();
    EXPECT_EQ(RadicalsAndTabs(NamedCharacters(alignment)), QString());
    ExpectValidPdf(alignment);
}
