#include "printing/PrintCertificate.h"

#include <QImage>

#include <algorithm>
#include <climits>

#include "certificate/PrintGeometry.h"
#include "printing/PrinterServices.h"

namespace {
int ToPageUnits(int millimetres) {
    return static_cast<int>(std::min<long long>(millimetres * 10LL, INT_MAX));
}
}  // namespace

bool PrintCertificate(PrinterServices& printer, const CertificateDocument& document,
                      const CertificateLayout& layout, const QImage& seal, QWidget* dialogParent) {
    const int widthMm = document.PaperWidthMm;
    const int heightMm = document.PaperHeightMm;
    if (!printer.StartPrintJob(dialogParent, true, PrintPaperKindA4, PrintOrientationLandscape,
                               ToPageUnits(widthMm), ToPageUnits(heightMm)))
        return false;

    const PrintFrame frame{widthMm, heightMm, CertificateCanvasWidth, CertificateCanvasHeight};
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };

    const PageRect sealAt = SealRectOnPage(frame, layout.Result, convert);
    printer.DrawPictureOnPage(seal, sealAt.Left, sealAt.Top, sealAt.Width, sealAt.Height, WhiteTransparentCopyMode);

    // The texts go where the picture of the print canvas used to go, as text at the printer's
    // resolution, after the seal so that they lie over it.
    const PageRect canvasAt = CanvasPictureRectOnPage(frame, layout.Result, convert);
    printer.DrawTextsOnPage(layout, document.Settings.Typeface, document.Settings.TypeSize,
                            QSize(CertificateCanvasWidth, CertificateCanvasHeight), canvasAt);

    printer.EndPrintJob();
    return true;
}
