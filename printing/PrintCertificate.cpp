/*
 * Prints one certificate: StartCertificateJob opens the job at the document's paper size, and only
 * an opened job gets its page drawn with the job's correction and is ended, with the failure kept
 * in the returned job.
 */
#include "printing/PrintCertificate.h"

#include "printing/CertificatePage.h"
#include "printing/PrinterServices.h"

CertificateJob PrintCertificate(PrinterServices& printer, CertificateRenderer& renderer,
                                const CertificateDocument& document, const CertificateLayout& layout,
                                const CalibrationLookup& calibrations, QWidget* dialogParent) {
    CertificateJob job =
        StartCertificateJob(printer, document.PaperWidthMm, document.PaperHeightMm, calibrations, dialogParent);
    if (job.Result != JobStart::Opened) return job;

    DrawCertificateOnPage(printer, renderer, PagePlan{document, layout}, job.Calibration);
    printer.EndPrintJob(job.Failure);
    return job;
}
