#pragma once
// The alignment page: printed on plain paper and laid over a sheet of the pre-printed stock
// against the light, it shows how far this printer puts the certificate off the stock. It carries
// a frame 10 mm inside the certificate (or inside the printer's printable area, where that ends
// sooner), millimetre rulers from 0 along its four edges, a cross at its centre and one where the
// seal prints, and the printer's name, the date and the correction it was printed with.
//
// Every mark is placed through the same print geometry as a certificate, correction included, so
// a page that lies right on the stock means certificates will too.

#include <QDate>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <vector>

#include "certificate/Layout.h"
#include "certificate/PrintGeometry.h"
#include "certificate/PrinterCalibration.h"

class DrawnText;
class QPainter;

// A straight line, `Width` PageUnits wide and centred on the segment, in PageUnits.
struct PageLine {
    QPointF From;
    QPointF To;
    double Width = 0;
};

// Where a label's text box hangs from its point.
enum class LabelAnchor { TopLeft, TopCentre, BottomCentre, MiddleLeft, MiddleRight };

// A line of text whose font is `Height` PageUnits high.
struct PageLabel {
    QPointF At;
    QString Text;
    double Height = 0;
    LabelAnchor Anchor = LabelAnchor::TopLeft;
};

// Lines and texts drawn straight onto a page (not through the canvas).
struct PageMarks {
    std::vector<PageLine> Lines;
    std::vector<PageLabel> Labels;
};

// The marks' sizes, in PageUnits before the correction.
constexpr double AlignmentOutlineWidth = 2.0;  // the outline and the two crosses
constexpr double AlignmentTickWidth = 1.0;
constexpr double AlignmentTickLength = 20.0;          // every millimetre
constexpr double AlignmentHalfCentreTick = 35.0;      // every 5 mm
constexpr double AlignmentCentimetreTick = 50.0;      // every 10 mm, numbered
constexpr double AlignmentCrossArm = 100.0;           // the centre cross, from its centre to each end
constexpr double AlignmentSealCrossArm = 60.0;        // the seal's cross, inside the seal's square
constexpr double AlignmentFrameInset = 100.0;         // the frame, 10 mm inside the paper
constexpr double AlignmentPrintableClearance = 10.0;  // and at least 1 mm inside the printable area
constexpr double AlignmentRulerTextHeight = 25.0;
constexpr double AlignmentInfoTextHeight = 35.0;

// What the page says about itself.
struct AlignmentPageInfo {
    QString PrinterName;  // empty: a PDF file, printed without correction
    QDate Date;
    PrinterCalibration Calibration;
    // The printer's printable area from the page's origin (its top-left corner), in PageUnits;
    // empty when the whole page prints (a PDF file).
    QSizeF Printable;
};

// The page for a certificate of `frame`'s size whose seal of `sealDiameter` canvas pixels the
// layout puts at SealLeft/SealTop: the seal's square is drawn with a cross at its centre.
// The ticks run inward from each edge, one per millimetre counted from the certificate's top-left
// corner, the rulers' 0, which has a tick of its own lying just inside the corner. The frame lies
// 10 mm inside the paper; a side that would fall outside the printable area, where the printer's
// margin would clip it, lies 1 mm inside that area instead.
PageMarks LayOutAlignmentPage(const PrintFrame& frame, const LayoutResult& layout, const PrintUnitConverter& convert,
                              int sealDiameter, const AlignmentPageInfo& info);

// Draws the marks on a painter whose coordinates are PageUnits: lines with square caps (a tick
// starts right at the paper's edge, the outline's corners are whole), texts in the interface's
// sans family. Texts drawn are noted in `drawn` when there is one.
void DrawPageMarks(QPainter& painter, const PageMarks& marks, DrawnText* drawn = nullptr);

// "+1.5 mm", "-2.0 mm", "101.0 %": a correction as the page and the window write it.
QString OffsetText(int pageUnits);
QString ScaleText(int tenthsOfPercent);
