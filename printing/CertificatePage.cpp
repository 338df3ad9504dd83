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

void DrawCertificateOnPage(PrinterServices& printer, CertificateRenderer& renderer, PagePlan plan,
                           const PrinterCalibration& calibration) {
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };
    plan.Placement = PlaceCertificateOnPage(plan.Document, plan.Layout.Result, convert, calibration);
    plan.Background = PageBackground::None;
    QPainter* painter = printer.PagePainter();
    if (!painter) return;
    renderer.NoteDrawnText(printer.PageText());
    renderer.PaintPage(*painter, plan);
    renderer.NoteDrawnText(nullptr);
}

void CertificatePagePainter::Paint(QPainter& painter, PagePlan plan, DrawnText* drawn) {
    renderer_.NoteDrawnText(drawn);
    plan.Placement =
        PlaceCertificateOnPage(plan.Document, plan.Layout.Result, ConverterForResolution(dotsPerInch_), NoCalibration);
    // An e-certificate is the picture with the texts on it, as the preview shows them: the canvas
    // covers the picture. Without the picture the page is for printing on stock, and the canvas
    // takes the place a printer gives it.
    if (plan.Background == PageBackground::Whole) plan.Placement.Canvas = plan.Placement.Certificate;
    renderer_.PaintPage(painter, plan);
    renderer_.NoteDrawnText(nullptr);
}
