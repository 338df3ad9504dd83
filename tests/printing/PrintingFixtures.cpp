/*
 * Helpers for the printing tests: they build a round seal picture, set up scratch folders and a
 * run folder holding a copy of the template database, and drive a Program through its window's
 * buttons. Rendered PDFs are checked with the Poppler command-line tools. RasterisePdf turns one
 * page into an image, the coordinate helpers map page units or canvas pixels to that image's
 * pixels, and InspectPdf gathers embedded fonts, text and image resolutions.
 */
#include "tests/printing/PrintingFixtures.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTest>

#include "templates/TemplateStore.h"
#include "ui/MainWindow.h"

// Returns PNG bytes of a size-by-size white square holding a SealRed disc that touches all four
// edges.
QByteArray MakeSealPng(int size) {
    QImage seal(size, size, QImage::Format_RGB32);
    seal.fill(Qt::white);
    {
        QPainter painter(&seal);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(SealRed));
        painter.drawEllipse(QRectF(0, 0, size, size));
    }
    // The painter's scope has already closed, so the drawing is finished before the image is
    // encoded.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    seal.save(&buffer, "PNG");
    return bytes;
}

// Truncates any existing file; it fails if opening fails or fewer bytes are written. Empty bytes
// succeed, because writing 0 bytes matches a size of 0.
bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// TESSALY_TEST_TMP takes precedence over a fixed folder under the system temp path. The folder is
// created on every call and the mkpath result is not checked.
QString ScratchDirectory() {
    QString directory = qEnvironmentVariable("TESSALY_TEST_TMP");
    if (directory.isEmpty()) directory = QDir::tempPath() + QStringLiteral("/tessaly-test-tmp");
    QDir().mkpath(directory);
    return directory;
}

ScratchRunDirectory::ScratchRunDirectory() {
    QDir(folder_.path()).mkpath(QStringLiteral("data"));
    // The run folder's template database is copied to the matching path inside this object's
    // folder.
    QFile::copy(TemplateDatabasePath(QStringLiteral(TESSALY_RUN_DIR)), DatabasePath());
    // Owner read and write are set so the copied database can be written whatever mode the source
    // file had.
    QFile::setPermissions(DatabasePath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString ScratchRunDirectory::DatabasePath() const {
    return TemplateDatabasePath(folder_.path());
}

// The run directory passed in also sets TemplateDatabase, through the same TemplateDatabasePath
// mapping the scratch folder uses.
QtPrintingProgram::QtPrintingProgram(const QString& runDirectory) {
    Services services;
    services.Messages = &Messages;
    services.Dialogs = &Dialogs;
    services.Printer = &Printer;
    services.Today = &Clock;
    services.Help = &Help;
    services.RunDirectory = runDirectory;
    services.TemplateDatabase = TemplateDatabasePath(runDirectory);
    Run = std::make_unique<Program>(services);
}

void QtPrintingProgram::ImportSeal(const QByteArray& picture) {
    // The name depends only on the byte count, so two pictures of equal size share one file, and
    // the later one overwrites the earlier.
    const QString path = ScratchDirectory() + QStringLiteral("/printing-seal-%1.png").arg(picture.size());
    // If the file cannot be written, nothing is queued and no click happens.
    if (!WriteFile(path, picture)) return;
    Dialogs.Next.push_back(path);
    Click(u"按钮_导入印章");
}

void QtPrintingProgram::Click(const char16_t* buttonName) {
    // The click is silently skipped when no QPushButton with that object name exists under the
    // window.
    if (auto* button = FindControl<QPushButton>(Window(), QString::fromUtf16(buttonName)))
        QTest::mouseClick(button, Qt::LeftButton);
}

QImage RasterisePdf(const QString& pdfPath, int dotsPerInch, int pageNumber) {
    // The page goes beside the test's other scratch files, never beside the PDF (which may lie in
    // a print queue's output folder).
    static int rasterised = 0;
    // The process id plus a per-process counter keeps each call's output name distinct, even when
    // test processes run side by side.
    const QString prefix = ScratchDirectory() + QStringLiteral("/page-%1-%2").arg(QCoreApplication::applicationPid()).arg(++rasterised);
    QProcess pdftoppm;
    // With -singlefile, pdftoppm writes exactly prefix.png for the single page named by -f and -l.
    pdftoppm.start(QStringLiteral("pdftoppm"),
                   {QStringLiteral("-r"), QString::number(dotsPerInch), QStringLiteral("-png"), QStringLiteral("-f"),
                    QString::number(pageNumber), QStringLiteral("-l"), QString::number(pageNumber),
                    QStringLiteral("-singlefile"), pdfPath, prefix});
    // A timeout after 60 s or a non-zero exit returns a null image.
    if (!pdftoppm.waitForFinished(60000) || pdftoppm.exitCode() != 0) return {};
    // The page is converted to RGB32, the same format the seal is drawn in, and the temporary PNG
    // is then deleted.
    const QImage page = QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
    QFile::remove(prefix + QStringLiteral(".png"));
    return page;
}

QRectF PageUnitsToPixels(const QRectF& pageUnits, int dotsPerInch) {
    // Page units are tenths of a millimetre, 254 to the inch; at 300 dpi a width of 2540 units
    // becomes 3000 pixels.
    const double scale = dotsPerInch / 254.0;
    return QRectF(pageUnits.left() * scale, pageUnits.top() * scale, pageUnits.width() * scale,
                  pageUnits.height() * scale);
}

// A rectangle in canvas pixels is scaled into the area the picture fills on the page, then
// converted to pixels. For example, a 1000-pixel canvas placed 500 units wide at left 100 maps
// canvas x 200 to 100 + 200 × 0.5 = 200 units, which is 200 pixels at 254 dpi.
QRectF CanvasToPagePixels(const QRectF& canvasRect, const QRectF& pictureOnPage, QSize canvasSize, int dotsPerInch) {
    const double across = pictureOnPage.width() / canvasSize.width();
    const double down = pictureOnPage.height() / canvasSize.height();
    return PageUnitsToPixels(QRectF(pictureOnPage.left() + canvasRect.left() * across,
                                    pictureOnPage.top() + canvasRect.top() * down, canvasRect.width() * across,
                                    canvasRect.height() * down),
                             dotsPerInch);
}

// Each edge is checked on its own, so one failure is reported per edge, tagged with what.
void ExpectEdgesNear(const QRectF& found, const QRectF& expected, double tolerance, const char* what) {
    EXPECT_NEAR(found.left(), expected.left(), tolerance) << what;
    EXPECT_NEAR(found.top(), expected.top(), tolerance) << what;
    EXPECT_NEAR(found.right(), expected.right(), tolerance) << what;
    EXPECT_NEAR(found.bottom(), expected.bottom(), tolerance) << what;
}

namespace {
QString RunTool(const QString& program, const QStringList& arguments, bool* ok) {
    QProcess tool;
    tool.start(program, arguments);
    *ok = tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    return QString::fromUtf8(tool.readAllStandardOutput());
}
}  // namespace

PdfContents InspectPdf(const QString& pdfPath) {
    PdfContents contents;
    bool fontsOk = false, textOk = false, imagesOk = false;
    // name type encoding emb sub uni object ID, after two heading lines.
    const QStringList fontLines = RunTool(QStringLiteral("pdffonts"), {pdfPath}, &fontsOk).split(QLatin1Char('\n'));
    // The first two lines are the column heading and its rule.
    for (qsizetype i = 2; i < fontLines.size(); ++i) {
        const QStringList columns = fontLines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // The emb column is counted from the end because the type column can contain spaces.
        if (columns.size() >= 7 && columns[columns.size() - 5] == QStringLiteral("yes"))
            contents.EmbeddedFonts << columns.first();
    }
    // All whitespace is removed, so line breaks from the page layout do not affect substring
    // checks.
    contents.Text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath,
                                                        QStringLiteral("-")},
                            &textOk)
                        .remove(QRegularExpression(QStringLiteral("\\s")))
                        // A glyph that is also a Kangxi radical (子, 一, 月 …) is mapped back to the
                        // radical by the PDF writer's character map; compatibility form reads both
                        // as the character.
                        .normalized(QString::NormalizationForm_KC);
    // page num type width height color comp bpc enc interp object ID x-ppi y-ppi size ratio
    const QStringList imageLines =
        RunTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdfPath}, &imagesOk).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < imageLines.size(); ++i) {
        const QStringList columns = imageLines[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (columns.size() < 14 || columns[2] != QStringLiteral("image")) continue;  // not a mask
        // Columns 12 and 13 are x-ppi and y-ppi; the lower of the two is kept.
        contents.ImagePixelsPerInch.push_back(std::min(columns[12].toDouble(), columns[13].toDouble()));
    }
    // Each field is filled even on failure; Read is true only when all three tools succeeded.
    contents.Read = fontsOk && textOk && imagesOk;
    return contents;
}
