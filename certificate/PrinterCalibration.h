#pragma once
// A printer's correction of where it puts a page: printers feed and scale paper a little
// differently from what their drivers report (offsets of a few millimetres, scale errors of about
// one percent), which on pre-printed stock is a ruined sheet. The correction is measured once per
// printer with the alignment page and applied by the print geometry to every position on the page.
//
// The correction maps a page position p (PageUnits from the printable area's corner, as the
// geometry computes it for a perfect printer) to p × scale + offset, across and down apart: the
// scale is about the printable area's corner, where the printer starts the page, so a scale error
// grows with the distance from that corner and an offset moves everything alike. A rectangle
// keeps its corner mapped and its size scaled.

#include <QPointF>
#include <QRectF>

// Offsets in PageUnits (0.1 mm), scales in tenths of a percent (1000 = 100.0 %).
struct PrinterCalibration {
    int OffsetX = 0;  // positive: to the right
    int OffsetY = 0;  // positive: down
    int ScaleX = 1000;
    int ScaleY = 1000;
    friend bool operator==(const PrinterCalibration&, const PrinterCalibration&) = default;
};

// What the user may enter: offsets of up to 30 mm either way, scales from 95.0 to 105.0 %. Larger
// errors are no printer's drift but a wrong paper or orientation.
constexpr int CalibrationOffsetLimit = 300;
constexpr int CalibrationScaleMin = 950;
constexpr int CalibrationScaleMax = 1050;

// No correction: a PDF file, a printer never measured.
constexpr PrinterCalibration NoCalibration{};

bool IsValidCalibration(const PrinterCalibration& calibration);

// p × scale + offset, in double precision; the scale is applied as (p × tenths) / 1000 so that a
// whole number of PageUnits times a whole scale stays exact.
double CalibratedX(const PrinterCalibration& calibration, double x);
double CalibratedY(const PrinterCalibration& calibration, double y);
double CalibratedWidth(const PrinterCalibration& calibration, double width);
double CalibratedHeight(const PrinterCalibration& calibration, double height);
QPointF CalibratedPoint(const PrinterCalibration& calibration, QPointF point);
QRectF CalibratedRect(const PrinterCalibration& calibration, const QRectF& rect);
