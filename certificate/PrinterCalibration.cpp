/*
 * Checks a calibration against the limits the user may enter, and applies it as scale then offset
 * to coordinates, sizes, points and rectangles. Each axis is corrected on its own. Positions get
 * both terms, sizes get only the scale, so a rectangle's corner moves with the offset while its
 * size is unaffected by it.
 */
#include "certificate/PrinterCalibration.h"

bool IsValidCalibration(const PrinterCalibration& calibration) {
    const auto offsetOk = [](int offset) {
        // The bounds are inclusive: −300 and 300 pass, 301 does not. Scales from 950 through 1050
        // pass.
        return offset >= -CalibrationOffsetLimit && offset <= CalibrationOffsetLimit;
    };
    const auto scaleOk = [](int scale) { return scale >= CalibrationScaleMin && scale <= CalibrationScaleMax; };
    return offsetOk(calibration.OffsetX) && offsetOk(calibration.OffsetY) && scaleOk(calibration.ScaleX) &&
           scaleOk(calibration.ScaleY);
}

namespace {
// 100.0 % leaves the value as it is, bit for bit: a page without correction comes out exactly as
// the uncorrected geometry puts it, truncation included.
double Scaled(double value, int tenthsOfPercent) {
    // Multiplying before dividing keeps whole results exact. For example, 2970 at 1002 gives
    // 2975940 / 1000 = 2975.94.
    return tenthsOfPercent == 1000 ? value : (value * tenthsOfPercent) / 1000.0;
}
}  // namespace

double CalibratedWidth(const PrinterCalibration& calibration, double width) {
    return Scaled(width, calibration.ScaleX);
}

double CalibratedHeight(const PrinterCalibration& calibration, double height) {
    return Scaled(height, calibration.ScaleY);
}

double CalibratedX(const PrinterCalibration& calibration, double x) {
    // The scale is applied before the offset. For x 100, scale 1010 and offset −20 the result is
    // 101 − 20 = 81.
    return CalibratedWidth(calibration, x) + calibration.OffsetX;
}

double CalibratedY(const PrinterCalibration& calibration, double y) {
    return CalibratedHeight(calibration, y) + calibration.OffsetY;
}

QPointF CalibratedPoint(const PrinterCalibration& calibration, QPointF point) {
    return {CalibratedX(calibration, point.x()), CalibratedY(calibration, point.y())};
}

QRectF CalibratedRect(const PrinterCalibration& calibration, const QRectF& rect) {
    // Width and height take no offset, so moving a rectangle never changes its size.
    return {CalibratedX(calibration, rect.left()), CalibratedY(calibration, rect.top()),
            CalibratedWidth(calibration, rect.width()), CalibratedHeight(calibration, rect.height())};
}
