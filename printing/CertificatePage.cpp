#include "printing/CertificatePage.h"

#include <QPainter>

#include "printing/PrinterServices.h"

PagePlacement PlaceCertificateOnPage(const CertificateDocument& document, const LayoutResult& layout,
                                     const PrintUnitConverter& convert, const PrinterCalibration& calibration) {
    const PrintFrame frame{document.PaperWidthMm, document.PaperHeightMm, CertificateCanvasWidth,
                           CertificateCanvasHeight};
    const PageRect canvas = CanvasPictureRectOnPage(frame, layout, convert, calibration);
    return {QRectF(canvas.Left, canvas.Top, canvas.Width, canvas.Height), CertificateRectOnPage(frame, calibration)};
}

PrintUnitConverter ConverterForResolution(double dotsPerInch) {
    return [dotsPerInch](int value, int mode) { return ConvertPageUnits(value, mode, dotsPerInch, dotsPerInch); };
}

void DrawCertificateOnPage(PrinterServices& printer, CertificateRenderer& renderer, const CertificateDocument& document,
                           const CertificateLayout& layout, const PrinterCalibration& calibration) {
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };
    const PagePlacement placement = PlaceCertificateOnPage(document, layout.Result, convert, calibration);
    QPainter* painter = printer.PagePainter();
    if (!painter) return;
    renderer.NoteDrawnText(printer.PageText());
    renderer.PaintPage(*painter, document, layout, placement, PageBackground::None);
    renderer.NoteDrawnText(nullptr);
}

void CertificatePagePainter::Paint(QPainter& painter, const CertificateDocument& document,
                                   const CertificateLayout& layout, PageBackground background, DrawnText* drawn) {
    renderer_.NoteDrawnText(drawn);
    PagePlacement placement =
        PlaceCertificateOnPage(document, layout.Result, ConverterForResolution(dotsPerInch_), NoCalibration);
    // An e-certificate is the picture with the texts on it, as the preview shows them: the canvas
    // covers the picture. Without the picture the page is for printing on stock, and the canvas
    // takes the place a printer gives it.
    if (background == PageBackground::Whole) placement.Canvas = placement.Certificate;
    renderer_.PaintPage(painter, document, layout, placement, background);
    renderer_.NoteDrawnText(nullptr);
}
