/*
 * Prints the alignment page as a one-page job. StartCertificateJob opens the job at the document's
 * paper size. Only when it opened are the document's layout, the job's printer name, the date, the
 * correction and the printable area turned into page marks and drawn. EndPrintJob then writes any
 * failure into the returned job.
 */
#include "printing/PrintAlignmentPage.h"

#include <QPainter>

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
    const PageMarks marks = LayOutAlignmentPage(frame, layout.Result, convert, document.SealDiameter,
                                                {job.PrinterName, date, job.Calibration, printer.JobPrintableArea()});
    // No painter means no open job, so nothing is drawn.
    if (QPainter* painter = printer.PagePainter()) DrawPageMarks(*painter, marks, printer.PageText());
    printer.EndPrintJob(job.Failure);
    return job;
}
