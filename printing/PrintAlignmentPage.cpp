#include "printing/PrintAlignmentPage.h"

#include "certificate/AlignmentPage.h"
#include "certificate/Layout.h"
#include "printing/PrinterServices.h"

CertificateJob PrintAlignmentPage(PrinterServices& printer, const CertificateDocument& document, const QDate& date,
                                  const CalibrationLookup& calibrations, QWidget* dialogParent) {
    const int widthMm = document.PaperWidthMm;
    const int heightMm = document.PaperHeightMm;
    CertificateJob job = StartCertificateJob(printer, widthMm, heightMm, calibrations, dialogParent);
    if (job.Result != JobStart::Opened) return job;

    const PrintFrame frame{widthMm, heightMm, CertificateCanvasWidth, CertificateCanvasHeight};
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };
    const CertificateLayout layout = LayOutCertificate(document);
    printer.DrawMarksOnPage(
        LayOutAlignmentPage(frame, layout.Result, convert, {job.PrinterName, date, job.Calibration}));
    printer.EndPrintJob(job.Failure);
    return job;
}
