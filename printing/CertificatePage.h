#pragma once
// One certificate on a page: the seal where the print geometry puts it, then the texts of the
// layout over it, the canvas mapped onto the rectangle the geometry gives. The same placement
// serves a print job's page operations, a PDF page and the print preview, so what the preview
// shows and what a PDF holds is what the printer gets.

#include <QImage>
#include <QSize>

#include "certificate/CertificateDocument.h"
#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"
#include "certificate/PrintGeometry.h"

class PrinterServices;
class QPainter;

struct CertificateOnPage {
    PageRect Seal;
    PageRect Canvas;  // where the 600 x 400 canvas of the layout goes
};

// The placement on a device whose unit conversions are `convert`.
CertificateOnPage PlaceCertificate(const CertificateDocument& document, const LayoutResult& layout,
                                   const PrintUnitConverter& convert,
                                   const PrinterCalibration& calibration = NoCalibration);

// The conversions of a device of the given resolution, rounded as a printer's are.
PrintUnitConverter ConverterForResolution(double dotsPerInch);

// The certificate's own paper, from the corner of the page, in PageUnits.
PageRect CertificatePaperOnPage(const CertificateDocument& document);

// Draws the certificate on the open page of a print job: seal, then texts.
// `calibration` is the correction of the job's printer.
void DrawCertificateOnPage(PrinterServices& printer, const CertificateDocument& document,
                           const CertificateLayout& layout, const QImage& seal,
                           const PrinterCalibration& calibration = NoCalibration);

// How the certificate picture goes under a page drawn with a painter.
enum class PaperPicture {
    None,   // for the stock: texts and seal only
    Whole,  // an e-certificate: the picture is the page's background
    Faint,  // the preview: the picture pale beneath, to judge the fit
};

// Draws certificate pages with a painter whose coordinates are PageUnits (PDF pages, the
// preview). The seal and the certificate picture are made once and the same image is drawn on
// every page, so that a PDF file stores each of them once.
class CertificatePagePainter {
public:
    // dotsPerInch: the device's resolution, for the unit conversions of the print geometry.
    explicit CertificatePagePainter(double dotsPerInch) : dotsPerInch_(dotsPerInch) {}

    void Paint(QPainter& painter, const CertificateDocument& document, const CertificateLayout& layout,
               PaperPicture picture);

private:
    const QImage& Seal(const CertificateDocument& document, QSize pixels);
    const QImage& Paper(const CertificateDocument& document);

    double dotsPerInch_;
    CertificateRenderer renderer_;
    QByteArray sealBytes_;
    QSize sealPixels_;
    QImage seal_;
    QByteArray paperBytes_;
    QImage paper_;
    bool paperValid_ = false;
};
