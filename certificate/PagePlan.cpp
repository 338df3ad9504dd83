/*
 * Places the certificate canvas on an output page: a document is laid out once into a plan, and
 * canvas coordinates map onto the canvas's rectangle on the output by scaling plus translation.
 */
#include "certificate/PagePlan.h"

PagePlacement CanvasPlacement() {
    const QRectF canvas(0, 0, CertificateCanvasWidth, CertificateCanvasHeight);
    return {canvas, canvas};
}

// The layout runs before the move, while document still holds its contents.
PagePlan PlanOf(CertificateDocument document) {
    PagePlan plan;
    plan.Layout = LayOutCertificate(document);
    plan.Document = std::move(document);
    return plan;
}

QTransform CanvasToOutput(const QRectF& canvasOnOutput, int canvasWidth, int canvasHeight) {
    // A zero or negative canvas size yields the all-zero transform, mapping every point to the
    // origin, instead of dividing by zero.
    if (canvasWidth <= 0 || canvasHeight <= 0) return QTransform(0, 0, 0, 0, 0, 0);
    // A 600 by 400 canvas onto a 300 by 200 rect at (10, 20) scales by 0.5, so canvas point (100,
    // 50) lands at (60, 45).
    return QTransform::fromTranslate(canvasOnOutput.left(), canvasOnOutput.top())
        .scale(canvasOnOutput.width() / canvasWidth, canvasOnOutput.height() / canvasHeight);
}

QRectF SealSquareOnOutput(const QRectF& canvasOnOutput, const LayoutResult& layout, int diameter, int canvasWidth,
                          int canvasHeight) {
    if (canvasWidth <= 0 || canvasHeight <= 0) return {};
    return CanvasToOutput(canvasOnOutput, canvasWidth, canvasHeight)
        .mapRect(QRectF(layout.SealLeft, layout.SealTop, diameter, diameter));
}
