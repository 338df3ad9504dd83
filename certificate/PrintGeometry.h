#pragma once
// Where the seal and the picture of the print canvas go on the page. Positions on the canvas
// become their fraction of the canvas through the printer's own unit conversions, are scaled to
// the certificate's size in millimetres and corrected by a few fixed terms. Everything is worked
// in double precision in a fixed order and truncated toward zero at the end, so a page comes out
// to the same PageUnit on every machine with the same printer resolution.
//
// The page is the certificate's: its top-left corner is the printable area's corner, the origin
// of PageUnits. The printer's own correction (PrinterCalibration) is applied here, last, to the
// unrounded values, before the one truncation: every page of every caller - one certificate, a
// batch, the alignment page - lands where the printer needs it, and a caller cannot forget it.
// Whatever the canvas holds - texts and seal alike - goes onto the page through the one canvas
// rectangle, so the page shows the canvas as the preview does, only larger.

#include <QRectF>

#include <functional>

#include "certificate/Layout.h"
#include "certificate/PrinterCalibration.h"

// A rectangle on the page in PageUnits (tenths of a millimetre).
struct PageRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    friend bool operator==(const PageRect&, const PageRect&) = default;
};

// The printer's ConvertPrintUnits: modes 1/2 PageUnits to device pixels across/down, 3/4 back.
using PrintUnitConverter = std::function<int(int value, int mode)>;

// 254 PageUnits to the inch.
constexpr double PageUnitsPerInch = 254.0;
// ConvertPrintUnits for a device of these resolutions (dots per inch across and down), rounded
// to the nearest; 0 for an unknown mode.
int ConvertPageUnits(int value, int mode, double dotsPerInchX, double dotsPerInchY);
// Rounding to the nearest into the int range; a value that is not a number becomes 0.
int RoundToPageUnits(double value);

// The certificate's size and the canvas it was laid out on.
struct PrintFrame {
    int WidthMm = 0;
    int HeightMm = 0;
    int CanvasWidth = 0;
    int CanvasHeight = 0;
};

// The whole canvas picture, placed by the text origin and stretched to (W - 10) x (H - 15) mm,
// then the printer's correction.
PageRect CanvasPictureRectOnPage(const PrintFrame& frame, const LayoutResult& layout,
                                 const PrintUnitConverter& convert, const PrinterCalibration& calibration);
// The seal's square on the page: the square of `diameter` canvas pixels at SealLeft/SealTop,
// mapped onto the page as the canvas is (`canvasOnPage`, from CanvasPictureRectOnPage), so that
// it prints centred where the preview centres it and as large as the preview shows it.
// Unrounded.
QRectF SealRectOnPage(const PageRect& canvasOnPage, const LayoutResult& layout, int diameter, int canvasWidth,
                      int canvasHeight);
// The certificate paper itself, W x H mm from the page's origin, with the printer's correction;
// unrounded, for the marks of the alignment page.
QRectF CertificateRectOnPage(const PrintFrame& frame, const PrinterCalibration& calibration);

// Truncation toward zero into the int range; a value that is not a number (a conversion without
// an open job gives 0 and so 0 / 0) becomes 0.
int TruncateToPageUnits(double value);

// Narrower than 10 mm or lower than 15 mm (or exactly that), the canvas rectangle has no size at
// all and a height of 0 would divide by zero: such a certificate cannot make a page.
bool PrintableCertificateSize(int widthMm, int heightMm);
