#pragma once
// Measuring printed lines on a rasterised page, in PageUnits of the landscape page as the program
// draws it. A sheet that came out upright with the landscape page turned a quarter counter-
// clockwise onto it (IPP's landscape, as a print queue may choose) is read turned back.

#include <QImage>
#include <QRectF>
#include <optional>
#include <vector>

class LandscapeRaster {
public:
    LandscapeRaster(QImage page, int dotsPerInch, bool turned);

    // The ink-weighted centre of the dark line that a scan across at `y` meets between `fromX`
    // and `toX` (all PageUnits); nothing when the scan meets no ink.
    std::optional<double> LineCrossingRow(double y, double fromX, double toX) const;
    // The same for a scan down at `x`.
    std::optional<double> LineCrossingColumn(double x, double fromY, double toY) const;
    // The centres of every separate line a scan across at `y` meets between `fromX` and `toX`.
    std::vector<double> LinesCrossingRow(double y, double fromX, double toX) const;
    std::vector<double> LinesCrossingColumn(double x, double fromY, double toY) const;

private:
    // 0 for white paper to 1 for full black, at landscape pixel (x, y); 0 off the page.
    double Ink(int x, int y) const;
    // Centres along a scan; `across`: x varies at fixed y.
    std::vector<double> Lines(bool across, double at, double from, double to, bool single) const;

    QImage page_;
    double pixelsPerUnit_;
    bool turned_;
};

// What an alignment page must show, worked out here from the page's definition and not from the
// program's own functions: the certificate's paper at the origin, W x H mm; each mark at
// p * scale + offset. `sealCentre` (PageUnits, corrected) is where the seal prints.
struct ExpectedAlignmentPage {
    int WidthMm = 0;
    int HeightMm = 0;
    double OffsetX = 0, OffsetY = 0;  // PageUnits
    double ScaleX = 1, ScaleY = 1;    // fractions
    double SealCentreX = 0, SealCentreY = 0;
    // The printer's printable area on the raster (PageUnits); empty: the whole page. The frame
    // lies 10 mm inside the paper, or 1 mm inside this area where that is nearer.
    QRectF Printable;
};

// The largest distance (PageUnits) between a mark's measured and expected place, per kind; each
// kind also checks that every mark it expects was found, and no other.
struct AlignmentDeviations {
    double Ticks = 0;    // every millimetre tick of the four rulers, each one's 0 included
    double Outline = 0;  // the frame's four sides
    double Centre = 0;   // the certificate's centre cross
    double Seal = 0;     // the seal's cross
    int TicksFound = 0;
    bool AllFound = false;
};
AlignmentDeviations MeasureAlignmentPage(const LandscapeRaster& page, const ExpectedAlignmentPage& expected);
