#pragma once
// One certificate on a page: where the print geometry puts the canvas (and with it the texts and
// the seal) for a device, and the page painter drawing it there. A print job's page, a PDF page
// and the batch preview all come through here, so what the preview shows and what a PDF holds is
// what the printer gets.

#include "certificate/CertificateDocument.h"
#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"
#include "certificate/PrintGeometry.h"

class PrinterServices;
class QPainter;

// Where the certificate goes on a page in PageUnits, on a device whose unit conversions are
// `convert`, with a printer's correction: the canvas where the print geometry maps it, the
// certificate paper from the page's origin.
PagePlacement PlaceCertificateOnPage(const CertificateDocument& document, const LayoutResult& layout,
                                     const PrintUnitConverter& convert, const PrinterCalibration& calibration);

// The conversions of a device of the given resolution, rounded as a printer's are.
PrintUnitConverter ConverterForResolution(double dotsPerInch);

// Draws the certificate of the plan on the open page of a print job, for the stock (no picture),
// where the geometry puts it for the job's printer. Nothing without an open job.
void DrawCertificateOnPage(PrinterServices& printer, CertificateRenderer& renderer, PagePlan plan,
                           const PrinterCalibration& calibration);

// Certificate pages on a painter whose coordinates are PageUnits (PDF pages, the batch preview).
// No printer's correction applies: a PDF file is no printer's, and the preview shows where
// things land on the certificate, which is what a corrected printer achieves.
class CertificatePagePainter {
public:
    // dotsPerInch: the device's resolution, for the unit conversions of the print geometry.
    explicit CertificatePagePainter(double dotsPerInch) : dotsPerInch_(dotsPerInch) {}

    // The plan's certificate, with the picture as the plan's Background says; the texts drawn
    // are noted in `drawn` when there is one (a PDF page).
    void Paint(QPainter& painter, PagePlan plan, DrawnText* drawn = nullptr);

private:
    double dotsPerInch_;
    CertificateRenderer renderer_;
};
