#include "tests/printing/PageMeasure.h"

#include <algorithm>
#include <cmath>

namespace {
// Paper's grain and anti-aliasing below this are no ink.
constexpr double InkThreshold = 0.25;
}  // namespace

LandscapeRaster::LandscapeRaster(QImage page, int dotsPerInch, bool turned)
    : page_(std::move(page)), pixelsPerUnit_(dotsPerInch / 254.0), turned_(turned) {}

double LandscapeRaster::Ink(int x, int y) const {
    // Turned: the landscape page's (x, y) lies at (y, sheet height - 1 - x) of the upright sheet.
    const int px = turned_ ? y : x;
    const int py = turned_ ? page_.height() - 1 - x : y;
    if (!page_.valid(px, py)) return 0;
    return (255 - qGray(page_.pixel(px, py))) / 255.0;
}

std::vector<double> LandscapeRaster::Lines(bool across, double at, double from, double to, bool single) const {
    const int fixed = static_cast<int>(std::floor(at * pixelsPerUnit_));
    const int first = static_cast<int>(std::floor(from * pixelsPerUnit_));
    const int last = static_cast<int>(std::ceil(to * pixelsPerUnit_));
    const auto ink = [&](int i) { return across ? Ink(i, fixed) : Ink(fixed, i); };
    std::vector<double> centres;
    double weight = 0, moment = 0;
    const auto close = [&] {
        if (weight > 0) centres.push_back(moment / weight / pixelsPerUnit_);
        weight = moment = 0;
    };
    for (int i = first; i <= last; ++i) {
        const double value = ink(i);
        if (value < InkThreshold) {
            if (!single) close();
            continue;
        }
        // Pixel i covers [i, i + 1): its centre is i + 0.5.
        weight += value;
        moment += value * (i + 0.5);
    }
    close();
    return centres;
}

std::optional<double> LandscapeRaster::LineCrossingRow(double y, double fromX, double toX) const {
    const std::vector<double> centre = Lines(true, y, fromX, toX, true);
    if (centre.empty()) return std::nullopt;
    return centre.front();
}

std::optional<double> LandscapeRaster::LineCrossingColumn(double x, double fromY, double toY) const {
    const std::vector<double> centre = Lines(false, x, fromY, toY, true);
    if (centre.empty()) return std::nullopt;
    return centre.front();
}

std::vector<double> LandscapeRaster::LinesCrossingRow(double y, double fromX, double toX) const {
    return Lines(true, y, fromX, toX, false);
}

std::vector<double> LandscapeRaster::LinesCrossingColumn(double x, double fromY, double toY) const {
    return Lines(false, x, fromY, toY, false);
}

namespace {
void Worst(double& worst, std::optional<double> measured, double expected, bool& allFound) {
    if (!measured) {
        allFound = false;
        return;
    }
    worst = std::max(worst, std::abs(*measured - expected));
}

// Each expected line matched to the nearest measured one; a count that differs is a miss.
void WorstOfAll(double& worst, int& found, const std::vector<double>& measured, const std::vector<double>& expected,
                bool& allFound) {
    found += static_cast<int>(measured.size());
    if (measured.size() != expected.size()) {
        allFound = false;
        return;
    }
    for (std::size_t i = 0; i < expected.size(); ++i) worst = std::max(worst, std::abs(measured[i] - expected[i]));
}
}  // namespace

AlignmentDeviations MeasureAlignmentPage(const LandscapeRaster& page, const ExpectedAlignmentPage& e) {
    AlignmentDeviations d;
    d.AllFound = true;
    const auto x = [&](double units) { return units * e.ScaleX + e.OffsetX; };
    const auto y = [&](double units) { return units * e.ScaleY + e.OffsetY; };
    const double width = e.WidthMm * 10.0;
    const double height = e.HeightMm * 10.0;

    // Ticks: a scan 1.5 mm in from each edge meets every tick of that edge and nothing else: the
    // shortest tick is 2 mm, numbers and texts start further in, and the crossing ruler's ticks
    // lie at whole millimetres. Each ruler's 0 is a 0.1 mm line along the paper's edge, its ink
    // all on the paper (centred 0.05 mm in); the far corners have no tick. The scans start 0.5 mm
    // before the paper and stop 0.5 mm short of its far edge.
    std::vector<double> across{x(0.5)}, down{y(0.5)};
    for (int mm = 1; mm < e.WidthMm; ++mm) across.push_back(x(mm * 10.0));
    for (int mm = 1; mm < e.HeightMm; ++mm) down.push_back(y(mm * 10.0));
    WorstOfAll(d.Ticks, d.TicksFound, page.LinesCrossingRow(y(15), x(-5), x(width - 5)), across, d.AllFound);
    WorstOfAll(d.Ticks, d.TicksFound, page.LinesCrossingRow(y(height - 15), x(-5), x(width - 5)), across,
               d.AllFound);
    WorstOfAll(d.Ticks, d.TicksFound, page.LinesCrossingColumn(x(15), y(-5), y(height - 5)), down, d.AllFound);
    WorstOfAll(d.Ticks, d.TicksFound, page.LinesCrossingColumn(x(width - 15), y(-5), y(height - 5)), down,
               d.AllFound);

    // The frame's 0.2 mm line is centred 10 mm inside each edge, or 1 mm inside the printable area
    // where that is nearer; each side is scanned clear of the rulers' numbers.
    const double inset = 100, clearance = 10;
    double left = x(inset), top = y(inset), right = x(width - inset), bottom = y(height - inset);
    if (!e.Printable.isEmpty()) {
        left = std::max(left, e.Printable.left() + clearance);
        top = std::max(top, e.Printable.top() + clearance);
        right = std::min(right, e.Printable.right() - clearance);
        bottom = std::min(bottom, e.Printable.bottom() - clearance);
    }
    Worst(d.Outline, page.LineCrossingColumn(x(205), top - 15, top + 15), top, d.AllFound);
    Worst(d.Outline, page.LineCrossingColumn(x(205), bottom - 15, bottom + 15), bottom, d.AllFound);
    Worst(d.Outline, page.LineCrossingRow(y(155), left - 15, left + 15), left, d.AllFound);
    Worst(d.Outline, page.LineCrossingRow(y(155), right - 15, right + 15), right, d.AllFound);

    // The crosses, each arm scanned halfway along, away from the other arm.
    const double centreX = x(width / 2), centreY = y(height / 2);
    Worst(d.Centre, page.LineCrossingRow(centreY + 50, centreX - 30, centreX + 30), centreX, d.AllFound);
    Worst(d.Centre, page.LineCrossingColumn(centreX + 50, centreY - 30, centreY + 30), centreY, d.AllFound);
    Worst(d.Seal, page.LineCrossingRow(e.SealCentreY + 30, e.SealCentreX - 20, e.SealCentreX + 20), e.SealCentreX,
          d.AllFound);
    Worst(d.Seal, page.LineCrossingColumn(e.SealCentreX + 30, e.SealCentreY - 20, e.SealCentreY + 20), e.SealCentreY,
          d.AllFound);
    return d;
}
