#include "printing/PrintCertificate.h"

#include <QImage>

#include "printing/CertificatePage.h"
#include "printing/PrinterServices.h"

CertificateJob PrintCertificate(PrinterServices& printer, const CertificateDocument& document,
                                const CertificateLayout& layout, const QImage& seal,
                                const CalibrationLookup& calibrations, QWidget* dialogParent) {
    const int widthMm = document.PaperWidthMm;
    const int heightMm = document.PaperHeightMm;
    CertificateJob job = StartCertificateJob(printer, widthMm, heightMm, calibrations, dialogParent);
    if (job.Result != JobStart::Opened) return job;

    DrawCertificateOnPage(printer, document, layout, seal, job.Calibration);
    printer.EndPrintJob(job.Failure);
    return job;
}
