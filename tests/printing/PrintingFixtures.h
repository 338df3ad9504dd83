#pragma once
// Pictures, programs and page checks the printing tests share.

#include <QByteArray>
#include <QColor>
#include <QDate>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QTemporaryDir>
#include <memory>

#include "app/Program.h"
#include "printing/QtPrinterServices.h"
#include "tests/support/Fakes.h"
#include "tests/support/TestProgram.h"
#include "ui/QtPrintJobWindows.h"

// A seal as the program expects one: a red disc filling a square of pure white.
inline constexpr QRgb SealRed = 0xFFDC0000;  // RGB(220, 0, 0)
QByteArray MakeSealPng(int size);
// Writes the bytes to `path`; false when that fails.
bool WriteFile(const QString& path, const QByteArray& bytes);
QString ScratchDirectory();  // TESSALY_TEST_TMP, created when missing
// Ends the printer's open job: why it did not get out, empty when it did (or none was open).
inline QString EndJob(PrinterServices& printer) {
    QString failure;
    if (printer.EndPrintJob(failure) != failure.isEmpty()) return QStringLiteral("(a failure without its reason)");
    return failure;
}

inline bool IsRed(QRgb pixel) {
    return qRed(pixel) > 170 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}
inline bool IsBlack(QRgb pixel) {
    return qRed(pixel) < 90 && qGreen(pixel) < 90 && qBlue(pixel) < 90;
}

// A run directory of a test's own holding a copy of the delivered template database, so that
// what a test saves there (a printer's correction) never reaches the built run directory.
class ScratchRunDirectory {
public:
    ScratchRunDirectory();
    QString Path() const { return folder_.path(); }
    QString DatabasePath() const;

private:
    QTemporaryDir folder_;
};

// A whole program printing through the Qt printer, the other services scripted.
struct QtPrintingProgram {
    explicit QtPrintingProgram(const QString& runDirectory = QStringLiteral(TESSALY_RUN_DIR));
    ScriptedMessageBoxes Messages;
    ScriptedFileDialogs Dialogs;
    FixedClock Clock{QDate(2026, 12, 12)};
    RecordingHelpViewer Help;
    QtPrintJobWindows PrintWindows;
    QtPrinterServices Printer{&PrintWindows};
    std::unique_ptr<Program> Run;  // last: goes before the services it uses

    MainWindow& Window() { return Run->Window(); }
    Session& Session_() { return Run->Session_(); }
    // Imports a seal picture through 导入印章.
    void ImportSeal(const QByteArray& picture);
    void Click(const char16_t* buttonName);
};

// What poppler's tools find in a PDF file: its fonts (pdffonts), its text with every blank
// taken out (pdftotext), and the resolution of every image on its pages (pdfimages -list).
struct PdfContents {
    bool Read = false;
    QStringList EmbeddedFonts;  // names of the fonts stored in the file
    QString Text;               // in compatibility form (see InspectPdf)
    // Whether the text holds `text`, compared in the same form.
    bool HasText(const QString& text) const { return Text.contains(text.normalized(QString::NormalizationForm_KC)); }
    std::vector<double> ImagePixelsPerInch;  // the smaller of x and y, one entry per image (masks aside)
};
PdfContents InspectPdf(const QString& pdfPath);

// A page of a PDF file (the first unless told) rasterised by poppler at `dotsPerInch`; null when
// that failed.
QImage RasterisePdf(const QString& pdfPath, int dotsPerInch, int page = 1);

// A rectangle in PageUnits as pixels of a page rasterised at `dotsPerInch`.
QRectF PageUnitsToPixels(const QRectF& pageUnits, int dotsPerInch);
// The smallest rectangle holding every pixel `test` accepts, in pixel-edge coordinates.
template <class Test>
QRectF BoundsOf(const QImage& image, const QRectF& within, Test test) {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    const QRect area = within.toAlignedRect().intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (test(image.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return {};
    return QRectF(left, top, right - left + 1, bottom - top + 1);
}

// A rectangle of the print canvas as pixels of the rasterised page, the canvas picture drawn at
// `pictureOnPage` (PageUnits).
QRectF CanvasToPagePixels(const QRectF& canvasRect, const QRectF& pictureOnPage, QSize canvasSize, int dotsPerInch);

// Each of the four edges of `found` within `tolerance` of the same edge of `expected`.
void ExpectEdgesNear(const QRectF& found, const QRectF& expected, double tolerance, const char* what = "");
