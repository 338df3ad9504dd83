#include "printing/PrintCertificate.h"

#include <QImage>

#include "certificate/PrintGeometry.h"
#include "printing/PrinterServices.h"

CertificateJob PrintCertificate(PrinterServices& printer, const CertificateDocument& document,
                                const CertificateLayout& layout, const QImage& seal,
                                const CalibrationLookup& calibrations, QWidget* dialogParent) {
    const int widthMm = document.PaperWidthMm;
    const int heightMm = document.PaperHeightMm;
    const CertificateJob job = StartCertificateJob(printer, widthMm, heightMm, calibrations, dialogParent);
    if (job.Result != JobStart::Opened) return job;

    const PrintFrame frame{widthMm, heightMm, CertificateCanvasWidth, CertificateCanvasHeight};
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };

    const PageRect sealAt = SealRectOnPage(frame, layout.Result, convert, job.Calibration);
    printer.DrawPictureOnPage(seal, sealAt.Left, sealAt.Top, sealAt.Width, sealAt.Height, WhiteTransparentCopyMode);

    // The texts go where the picture of the print canvas used to go, as text at the printer's
    // resolution, after the seal so that they lie over it.
    const PageRect canvasAt = CanvasPictureRectOnPage(frame, layout.Result, convert, job.Calibration);
    printer.DrawTextsOnPage(layout, document.Settings.Typeface, document.Settings.TypeSize,
                            QSize(CertificateCanvasWidth, CertificateCanvasHeight), canvasAt);

    printer.EndPrintJob();
    return job;
}
