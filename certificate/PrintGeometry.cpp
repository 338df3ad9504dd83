/*
 * Turns canvas positions into PageUnit rectangles on the printed page. It uses the printer's
 * converter, the certificate's millimetre size and the printer's calibration, in that order.
 * Conversions between PageUnits and device pixels round to the nearest, while the finished page
 * rectangles are truncated only once, after calibration. The seal is placed through the same
 * canvas-to-output transform the renderer uses, so it lands inside the canvas rectangle computed
 * here.
 */
#include "certificate/PrintGeometry.h"

#include <cmath>
#include <limits>

#include "certificate/Numbers.h"
#include "certificate/PagePlan.h"

namespace {
// A whole value as an int, held to int's range; 0 for NaN.
int ClampedToInt(double whole) {
    if (std::isnan(whole)) return 0;
    if (whole >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (whole <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(whole);
}
}  // namespace

int TruncateToPageUnits(double value) {
    return Numbers::Truncated(value);
}

int RoundToPageUnits(double value) {
    return ClampedToInt(std::round(value));
}

int ConvertPageUnits(int value, int mode, double dotsPerInchX, double dotsPerInchY) {
    switch (mode) {
        case 1:
            // At 300 dots per inch, 100 PageUnits across become 100 × 300 / 254 = 118.1, so 118
            // pixels.
            return RoundToPageUnits(value * dotsPerInchX / PageUnitsPerInch);
        case 2:
            return RoundToPageUnits(value * dotsPerInchY / PageUnitsPerInch);
        case 3:
            return RoundToPageUnits(value * PageUnitsPerInch / dotsPerInchX);
        case 4:
            return RoundToPageUnits(value * PageUnitsPerInch / dotsPerInchY);
        default:
            return 0;
    }
}

namespace {
PageRect Truncated(const QRectF& rect) {
    return {TruncateToPageUnits(rect.left()), TruncateToPageUnits(rect.top()), TruncateToPageUnits(rect.width()),
            TruncateToPageUnits(rect.height())};
}
}  // namespace

QRectF SealRectOnPage(const PageRect& canvasOnPage, const LayoutResult& layout, int diameter, int canvasWidth,
                      int canvasHeight) {
    // The integer canvas rectangle is widened to QRectF, so the seal's square stays unrounded on
    // the page.
    return SealSquareOnOutput(QRectF(canvasOnPage.Left, canvasOnPage.Top, canvasOnPage.Width, canvasOnPage.Height),
                              layout, diameter, canvasWidth, canvasHeight);
}

PageRect CanvasPictureRectOnPage(const PrintFrame& frame, const LayoutResult& layout, const PrintUnitConverter& convert,
                                 const PrinterCalibration& calibration) {
    // Both the text origin and the canvas size go through the same printer conversion, so their
    // ratio is the origin's fraction of the canvas. Take a converter like ConvertPageUnits at 600
    // dots per inch, a 600-wide canvas with TextLeft 60, and W 297. Then tx = round(25.4) = 25, dx
    // = 254, and left = 25 × 297 / 254 ≈ 29.2. Width is (297 − 10) × 10 = 2870.
    const double tx = convert(layout.TextLeft, 3);
    const double dx = convert(frame.CanvasWidth, 3);
    const double ty = convert(layout.TextTop, 4);
    const double dy = convert(frame.CanvasHeight, 4);
    const double w = frame.WidthMm;
    const double h = frame.HeightMm;
    const double left = (tx * w) / dx;
    const double top = (ty * h) / dy;
    const double width = (w - 10.0) * 10.0;
    const double height = (h - 15.0) * 10.0;
    return Truncated(CalibratedRect(calibration, QRectF(left, top, width, height)));
}

QRectF CertificateRectOnPage(const PrintFrame& frame, const PrinterCalibration& calibration) {
    // The paper starts at the page origin, so only the calibration moves its corner; its size is W
    // and H in tenths of a millimetre.
    return CalibratedRect(calibration, QRectF(0, 0, frame.WidthMm * 10.0, frame.HeightMm * 10.0));
}

bool PrintableCertificateSize(int widthMm, int heightMm) {
    // These bounds match the 10 and 15 subtracted in CanvasPictureRectOnPage: at exactly 10 mm the
    // width there is 0.
    return widthMm > 10 && heightMm > 15;
}
