// Draws the blank honour certificate that the preview shows until a sample picture is imported,
// and writes it as a baseline JPEG that opens with an EXIF block, as a scanner would write it.
//
//   make-default-background OUTPUT.jpg [PREVIEW.png]
//
// Run by hand; the result is committed as resources/default-background.jpg.
#include <QColor>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTransform>
#include <QtMath>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {
// Canvas size in pixels; the band insets, the title position and the corner roses are laid out
// from these.
constexpr int Width = 1024;
constexpr int Height = 697;

// The red band around the sheet and the pale field inside it.
constexpr int BandOuter = 14;    // outer gold rule
constexpr int BandInner = 50;    // inner gold rule
constexpr int FieldInset = 58;   // where the pale field starts

const QColor Crimson(176, 22, 34);
const QColor DeepCrimson(128, 10, 22);
const QColor Paper(252, 247, 234);
const QColor GoldLight(255, 236, 150);
const QColor Gold(214, 168, 64);
const QColor GoldDark(140, 96, 24);

// Dark at both ends and light at one quarter and three quarters, so a stroke painted with this
// brush shimmers twice between from and to. Beyond those points the default pad spread holds
// GoldDark.
QBrush GoldBrush(QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0.0, GoldDark);
    g.setColorAt(0.25, GoldLight);
    g.setColorAt(0.5, Gold);
    g.setColorAt(0.75, GoldLight);
    g.setColorAt(1.0, GoldDark);
    return g;
}

void DrawRedBand(QPainter& p) {
    // The radius, 0.7 × 1024 ≈ 717, is larger than the half-diagonal of about 619, so even the
    // corners stop short of pure DeepCrimson. This fills the whole canvas; later layers cover the
    // middle.
    QRadialGradient ground(Width / 2.0, Height / 2.0, Width * 0.7);
    ground.setColorAt(0.0, Crimson.lighter(108));
    ground.setColorAt(1.0, DeepCrimson);
    p.fillRect(0, 0, Width, Height, ground);

    // A faint damask lattice woven into the red.
    p.save();
    p.setPen(QPen(QColor(100, 0, 12, 70), 1.2));
    p.setBrush(Qt::NoBrush);
    // Rows are 20 px apart, starting at -20 so that petals cut by the edges are drawn, and
    // alternate rows shift by 10 px. For y = -20, (y / 20) % 2 is -1 in C++, so x starts at -30,
    // which keeps step with the -10 rows.
    for (int y = -20; y < Height + 20; y += 20) {
        for (int x = -20 + ((y / 20) % 2) * 10; x < Width + 20; x += 20) {
            QPainterPath petal;
            petal.moveTo(x, y - 6);
            petal.quadTo(x + 6, y, x, y + 6);
            petal.quadTo(x - 6, y, x, y - 6);
            p.drawPath(petal);
        }
    }
    p.restore();
}

// The key fret ("回纹") running round the band between the two gold rules.
void DrawFretStrip(QPainter& p, QPointF origin, QPointF along, QPointF across, double length, double depth) {
    // Cells are depth deep and stretched along the strip so that a whole number of them fills
    // length. Top strip: depth 28 and length 932 give 33 cells of about 28.24 px; the side strips
    // have length 605, which gives 21 cells of about 28.81 px. qMax keeps one cell when length is
    // shorter than depth.
    const double cell = depth;
    const int cells = qMax(1, static_cast<int>(length / cell));
    const double step = length / cells;
    // Maps u along the strip and v across it onto the canvas, so the same spiral code draws every
    // side.
    auto at = [&](double u, double v) { return origin + along * u + across * v; };
    QPainterPath path;
    for (int i = 0; i < cells; ++i) {
        const double u0 = i * step;
        const double s = step, d = depth;
        // One spiral of the key: in from the lower edge, round, and into its centre.
        path.moveTo(at(u0, d * 0.9));
        path.lineTo(at(u0, d * 0.1));
        path.lineTo(at(u0 + s * 0.9, d * 0.1));
        path.lineTo(at(u0 + s * 0.9, d * 0.75));
        path.lineTo(at(u0 + s * 0.3, d * 0.75));
        path.lineTo(at(u0 + s * 0.3, d * 0.35));
        path.lineTo(at(u0 + s * 0.62, d * 0.35));
        path.lineTo(at(u0 + s * 0.62, d * 0.52));
        // A separate subpath: the base line runs under the whole cell and joins each spiral to the
        // next.
        path.moveTo(at(u0, d * 0.9));
        path.lineTo(at(u0 + s, d * 0.9));
    }
    p.save();
    p.setBrush(Qt::NoBrush);
    // A translucent brown copy drawn 0.8 px down and to the right goes first as a shadow;
    // translating back puts the gold pass in place.
    p.setPen(QPen(QColor(90, 40, 0, 120), depth * 0.13, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.translate(0.8, 0.8);
    p.drawPath(path);
    p.translate(-0.8, -0.8);
    // The gradient runs across the strip, from v = 0 to v = depth, so each side shades the same
    // way relative to the sheet's edge.
    p.setPen(QPen(GoldBrush(at(0, 0), at(0, depth)), depth * 0.11, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.drawPath(path);
    p.restore();
}

// DrawBorder passes depth + 4 = 32 as size, centred at 34 px, so each rosette covers 18 to 50 px
// from its corner, across the fret band.
void DrawCornerRosette(QPainter& p, QPointF centre, double size) {
    p.save();
    p.translate(centre);
    QRadialGradient g(0, 0, size * 0.6);
    g.setColorAt(0.0, GoldLight);
    g.setColorAt(0.6, Gold);
    g.setColorAt(1.0, GoldDark);
    p.setPen(QPen(GoldDark, 1));
    p.setBrush(DeepCrimson);
    p.drawRect(QRectF(-size / 2, -size / 2, size, size));
    p.setBrush(g);
    for (int i = 0; i < 8; ++i) {
        p.save();
        p.rotate(i * 45);
        QPainterPath petal;
        petal.moveTo(0, 0);
        petal.cubicTo(size * 0.18, -size * 0.12, size * 0.16, -size * 0.42, 0, -size * 0.46);
        petal.cubicTo(-size * 0.16, -size * 0.42, -size * 0.18, -size * 0.12, 0, 0);
        p.drawPath(petal);
        p.restore();
    }
    p.setBrush(Crimson);
    p.drawEllipse(QPointF(0, 0), size * 0.1, size * 0.1);
    p.restore();
}

// Thin and thick gold rules sit on each side of the fret band, at insets 10 and 14 outside it and
// 50 and 54 inside. depth = 50 − 14 − 8 = 28, and start = 18.
void DrawBorder(QPainter& p) {
    auto rule = [&](double inset, double width) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(GoldBrush(QPointF(0, 0), QPointF(Width, Height)), width));
        p.drawRect(QRectF(inset, inset, Width - 2 * inset, Height - 2 * inset));
    };
    rule(BandOuter - 4, 1.2);
    rule(BandOuter, 2.6);
    rule(BandInner, 2.6);
    rule(BandInner + 4, 1.2);

    const double depth = BandInner - BandOuter - 8;
    const double start = BandOuter + 4;
    const double span = Width - 2 * start, spanDown = Height - 2 * start;
    // The strips run clockwise: top left to right with across pointing down, then right side down,
    // bottom right to left with across pointing up, and left side up. Each is the top strip turned
    // round the sheet, starting and ending depth px from the corners to leave room for the
    // rosettes.
    DrawFretStrip(p, QPointF(start + depth, start + 4), QPointF(1, 0), QPointF(0, 1), span - 2 * depth, depth);
    DrawFretStrip(p, QPointF(Width - start - depth, Height - start - 4), QPointF(-1, 0), QPointF(0, -1),
                  span - 2 * depth, depth);
    DrawFretStrip(p, QPointF(Width - start - 4, start + depth), QPointF(0, 1), QPointF(-1, 0), spanDown - 2 * depth,
                  depth);
    DrawFretStrip(p, QPointF(start + 4, Height - start - depth), QPointF(0, -1), QPointF(1, 0), spanDown - 2 * depth,
                  depth);
    const double c = start + depth / 2 + 2;
    for (QPointF corner : {QPointF(c, c), QPointF(Width - c, c), QPointF(c, Height - c), QPointF(Width - c, Height - c)})
        DrawCornerRosette(p, corner, depth + 4);
}

void DrawField(QPainter& p) {
    // The field is 908 × 581 px. Its corners lie about 539 px from the centre, within the
    // gradient's 563 px radius, so they come close to the darker edge colour.
    const QRectF field(FieldInset, FieldInset, Width - 2 * FieldInset, Height - 2 * FieldInset);
    QRadialGradient paper(field.center(), field.width() * 0.62);
    paper.setColorAt(0.0, Paper.lighter(102));
    paper.setColorAt(0.75, Paper);
    paper.setColorAt(1.0, QColor(240, 226, 196));
    p.fillRect(field, paper);

    // Security-paper guilloche: fine waves in the palest gold round the edge of the field.
    p.save();
    p.setClipRect(field);
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < 6; ++k) {
        p.setPen(QPen(QColor(214, 176, 100, 60), 0.8));
        QPainterPath top, bottom;
        for (double x = field.left(); x <= field.right(); x += 2) {
            // Six waves run along each edge, each 1.6 px further in and 0.55 rad later in phase. t
            // = x / 22 gives a period of about 138 px, and the amplitude is 6 px. The bottom wave
            // mirrors the top one.
            const double t = (x - field.left()) / 22.0;
            const double yTop = field.top() + 16 + k * 1.6 + 6 * qSin(t + k * 0.55);
            const double yBottom = field.bottom() - 16 - k * 1.6 - 6 * qSin(t + k * 0.55);
            if (x == field.left()) {
                top.moveTo(x, yTop);
                bottom.moveTo(x, yBottom);
            } else {
                top.lineTo(x, yTop);
                bottom.lineTo(x, yBottom);
            }
        }
        p.drawPath(top);
        p.drawPath(bottom);
    }
    p.restore();

    // A fine red rule just inside the field, with a notch at each corner.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 40, 40, 200), 1.4));
    // Each arcTo uses a 28 px square centred on a corner of inner and sweeps 90°, so quarter
    // circles of radius 14 curve inward at the corners. For the top right corner the arc runs from
    // 180°, the point (right − 14, top), to 270°, the point (right, top + 14).
    const QRectF inner = field.adjusted(10, 10, -10, -10);
    const double notch = 14;
    QPainterPath frame;
    frame.moveTo(inner.left() + notch, inner.top());
    frame.lineTo(inner.right() - notch, inner.top());
    frame.arcTo(QRectF(inner.right() - notch, inner.top() - notch, 2 * notch, 2 * notch), 180, 90);
    frame.lineTo(inner.right(), inner.bottom() - notch);
    frame.arcTo(QRectF(inner.right() - notch, inner.bottom() - notch, 2 * notch, 2 * notch), 90, 90);
    frame.lineTo(inner.left() + notch, inner.bottom());
    frame.arcTo(QRectF(inner.left() - notch, inner.bottom() - notch, 2 * notch, 2 * notch), 0, 90);
    frame.lineTo(inner.left(), inner.top() + notch);
    frame.arcTo(QRectF(inner.left() - notch, inner.top() - notch, 2 * notch, 2 * notch), 270, 90);
    frame.closeSubpath();
    p.drawPath(frame);
}

// A scroll of two curls, drawn to the right of `at`; mirrored for the left side.
void DrawFlourish(QPainter& p, QPointF at, double length, bool mirrored) {
    p.save();
    p.translate(at);
    // Scaling after the translate flips x about at, so a mirrored scroll runs leftwards.
    if (mirrored) p.scale(-1, 1);
    // The main stroke is two cubics from 0 to length. The two curls are separate subpaths that
    // leave it at 0.3 and 0.7 of its length, one rolling up and one rolling down.
    QPainterPath path;
    path.moveTo(0, 0);
    path.cubicTo(length * 0.25, -length * 0.16, length * 0.45, length * 0.14, length * 0.62, 0);
    path.cubicTo(length * 0.78, -length * 0.12, length * 0.95, -length * 0.02, length, 0);
    path.moveTo(length * 0.3, -length * 0.03);
    path.cubicTo(length * 0.34, -length * 0.16, length * 0.2, -length * 0.2, length * 0.16, -length * 0.1);
    path.moveTo(length * 0.7, -length * 0.03);
    path.cubicTo(length * 0.72, length * 0.1, length * 0.84, length * 0.12, length * 0.86, length * 0.04);
    p.setBrush(Qt::NoBrush);
    // A wider, translucent brown stroke offset by 0.8, 1.2 px is the shadow under the gold stroke.
    p.setPen(QPen(QColor(120, 70, 10, 90), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path.translated(0.8, 1.2));
    p.setPen(QPen(GoldBrush(QPointF(0, -10), QPointF(length, 10)), 2.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.restore();
}

// Gold scrolls in the top corners of the field, running along the top edge and down the side.
void DrawFieldCorners(QPainter& p) {
    const double inset = FieldInset + 22;
    for (int side = 0; side < 2; ++side) {
        const bool right = side == 1;
        const QPointF corner(right ? Width - inset : inset, inset);
        p.save();
        p.translate(corner);
        if (right) p.scale(-1, 1);
        DrawFlourish(p, QPointF(14, 0), 110, false);
        // After rotate(90) the scroll's x axis points down the canvas, in either mirror, so the
        // shorter scroll runs down the side.
        p.rotate(90);
        DrawFlourish(p, QPointF(14, 0), 80, false);
        p.restore();
        // Drawn after restore, in unmirrored canvas coordinates, centred on the corner with 7 px
        // half-diagonals.
        QPainterPath lozenge;
        lozenge.moveTo(corner + QPointF(0, -7));
        lozenge.lineTo(corner + QPointF(7, 0));
        lozenge.lineTo(corner + QPointF(0, 7));
        lozenge.lineTo(corner + QPointF(-7, 0));
        lozenge.closeSubpath();
        p.setPen(QPen(GoldDark, 1));
        p.setBrush(GoldBrush(corner - QPointF(7, 0), corner + QPointF(7, 0)));
        p.drawPath(lozenge);
    }
}

void DrawTitle(QPainter& p) {
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setWeight(QFont::Black);
    font.setPixelSize(84);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 22);
    const QString title = QStringLiteral("荣誉证书");
    // The title becomes a path so that it can be filled with a gradient and outlined. The glyph
    // box's centre is moved 11 px right of the canvas centre, and its bottom to y = 158.
    QPainterPath text;
    text.addText(0, 0, font, title);
    const QRectF box = text.boundingRect();
    text.translate(Width / 2.0 - box.center().x() + 11, 158 - box.bottom());
    const QRectF placed = text.boundingRect();

    // Embossed gold foil: a dark lip below, a red-brown edge, the gradient face, a highlight.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 30, 10, 90));
    p.drawPath(text.translated(2.5, 3.5));
    p.setPen(QPen(QColor(120, 60, 10), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The face gradient spans placed, the box after the move, so its five stops fall on the
    // glyphs.
    QLinearGradient face(placed.topLeft(), placed.bottomLeft());
    face.setColorAt(0.0, QColor(255, 244, 180));
    face.setColorAt(0.35, QColor(236, 190, 80));
    face.setColorAt(0.55, QColor(196, 140, 40));
    face.setColorAt(0.8, QColor(244, 206, 110));
    face.setColorAt(1.0, QColor(170, 116, 30));
    p.setBrush(face);
    p.drawPath(text);
    p.setPen(QPen(QColor(255, 250, 215, 150), 1.0));
    p.setBrush(Qt::NoBrush);
    p.drawPath(text.translated(-0.8, -0.8));
    p.restore();

    // Two 190 px flourishes begin 30 px each side of centre and run outward, the left one
    // mirrored; the lozenge fills the gap.
    const double y = placed.bottom() + 22;
    const double gap = 30;
    DrawFlourish(p, QPointF(Width / 2.0 + gap, y), 190, false);
    DrawFlourish(p, QPointF(Width / 2.0 - gap, y), 190, true);
    // A small lozenge between the two flourishes.
    QPainterPath lozenge;
    lozenge.moveTo(Width / 2.0, y - 9);
    lozenge.lineTo(Width / 2.0 + 14, y);
    lozenge.lineTo(Width / 2.0, y + 9);
    lozenge.lineTo(Width / 2.0 - 14, y);
    lozenge.closeSubpath();
    p.setPen(QPen(GoldDark, 1.2));
    p.setBrush(GoldBrush(QPointF(Width / 2.0 - 14, y), QPointF(Width / 2.0 + 14, y)));
    p.drawPath(lozenge);
    p.setBrush(Crimson);
    p.drawEllipse(QPointF(Width / 2.0, y), 3, 3);
}

// One outer rose petal pointing up from the flower's centre: broad, with a shallow notch at
// its tip where the edge rolls back.
QPainterPath Petal(double radius, double width) {
    // width is the petal's spread in degrees, and side = radius × sin(width / 2) is its
    // half-breadth. For width 100 that is about 0.77r, and the control points bulge out to about
    // 1.03r. The tip dips from 0.99r at the shoulders to 0.95r for the notch.
    const double w = qDegreesToRadians(width / 2);
    const double side = radius * qSin(w);
    QPainterPath petal;
    petal.moveTo(0, -radius * 0.1);
    petal.cubicTo(-side * 1.3, -radius * 0.25, -side * 1.35, -radius * 0.85, -side * 0.45, -radius * 0.99);
    petal.quadTo(-side * 0.2, -radius * 1.03, 0, -radius * 0.95);
    petal.quadTo(side * 0.2, -radius * 1.03, side * 0.45, -radius * 0.99);
    petal.cubicTo(side * 1.35, -radius * 0.85, side * 1.3, -radius * 0.25, 0, -radius * 0.1);
    return petal;
}

// A petal seen edge-on as it wraps round the heart of the flower: a crescent over the top.
QPainterPath Crescent(double radius, double span, double thickness) {
    // The outer arc spans span degrees around 90°, the top in Qt's angle convention. arcTo then
    // runs back along a circle of 0.9 radius whose centre is lowered by thickness, so the
    // crescent's top is thickness + 0.1 radius thick; the cup's 0.42 gives 0.52.
    QPainterPath path;
    const QRectF outer(-radius, -radius, 2 * radius, 2 * radius);
    path.arcMoveTo(outer, 90 - span / 2);
    path.arcTo(outer, 90 - span / 2, span);
    const double r = radius * 0.9;
    const QRectF inner(-r, -r + thickness, 2 * r, 2 * r);
    path.arcTo(inner, 90 + span / 2, -span);
    path.closeSubpath();
    return path;
}

struct RoseColours {
    QColor deep{96, 0, 16};
    QColor body{168, 8, 32};
    QColor bright{208, 30, 48};
    QColor rim{236, 84, 92};
};

void DrawOuterPetals(QPainter& p, const RoseColours& c, int count, double radius, double width, double start,
                     double jitter) {
    for (int i = 0; i < count; ++i) {
        p.save();
        // wobble stays within ±jitter and differs for each petal. It turns the petal by up to 20 ×
        // jitter degrees and scales it by up to ±jitter/2: for jitter 0.08, that is ±1.6° and ±4%.
        const double wobble = qSin(i * 2.3 + start) * jitter;
        p.rotate(start + i * 360.0 / count + wobble * 20);
        const double r = radius * (1.0 + wobble * 0.5);
        const QPainterPath petal = Petal(r, width);
        QRadialGradient g(0, 0, r);
        g.setColorAt(0.0, c.deep);
        g.setColorAt(0.5, c.body);
        g.setColorAt(0.86, c.bright);
        g.setColorAt(1.0, c.rim);
        p.setBrush(g);
        p.setPen(QPen(QColor(80, 0, 14, 200), 0.9));
        p.drawPath(petal);
        // The rolled-back edge catches the light; a crease runs down the middle.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(250, 140, 140, 120), r * 0.035, Qt::SolidLine, Qt::RoundCap));
        QPainterPath lip;
        lip.moveTo(-r * 0.5, -r * 0.9);
        lip.quadTo(-r * 0.2, -r * 1.0, 0, -r * 0.93);
        lip.quadTo(r * 0.2, -r * 1.0, r * 0.5, -r * 0.9);
        p.drawPath(lip);
        p.setPen(QPen(QColor(90, 0, 16, 70), r * 0.02));
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.85));
        p.restore();
    }
}

// Painted back to front: the shadow, five broad petals, then five narrower ones at 0.8 radius
// turned 36°, half the 72° spacing, so they sit between the first five; then the heart disc, the
// cup and a centre dot.
void DrawRose(QPainter& p, QPointF centre, double radius, double turn) {
    p.save();
    p.translate(centre);
    p.rotate(turn);
    // A soft shadow on the paper under the flower.
    QRadialGradient shadow(4, 6, radius * 1.12);
    shadow.setColorAt(0.0, QColor(60, 0, 0, 110));
    shadow.setColorAt(0.8, QColor(60, 0, 0, 40));
    shadow.setColorAt(1.0, QColor(60, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(QPointF(4, 6), radius * 1.12, radius * 1.12);

    const RoseColours colours;
    DrawOuterPetals(p, colours, 5, radius, 100, 0, 0.08);
    RoseColours second = colours;
    second.body = QColor(150, 4, 28);
    second.bright = QColor(196, 22, 42);
    DrawOuterPetals(p, second, 5, radius * 0.8, 92, 36, 0.1);
    // The heart of the flower, in the shade of the petals round it.
    QRadialGradient heart(0, 0, radius * 0.62);
    heart.setColorAt(0.0, QColor(70, 0, 12));
    heart.setColorAt(1.0, QColor(130, 4, 24));
    p.setPen(Qt::NoPen);
    p.setBrush(heart);
    p.drawEllipse(QPointF(0, 0), radius * 0.6, radius * 0.6);

    // The cup: petals wrapped round the heart, turning a little further with each layer.
    RoseColours inner = colours;
    inner.rim = QColor(226, 60, 72);
    for (int i = 0; i < 9; ++i) {
        // Layer radii go from 0.6 radius down to 0.136 radius at i = 8. The span is 150 − 4i
        // degrees, and each layer turns 137.5° further, so the nine openings all point different
        // ways.
        const double r = radius * (0.6 - i * 0.058);
        if (r < radius * 0.06) break;
        p.save();
        p.rotate(i * 137.5);
        const QPainterPath crescent = Crescent(r, 150 - i * 4, r * 0.42);
        QLinearGradient g(0, -r, 0, -r * 0.2);
        g.setColorAt(0.0, inner.rim);
        g.setColorAt(0.35, inner.bright);
        g.setColorAt(1.0, inner.deep);
        p.setBrush(g);
        p.setPen(QPen(QColor(70, 0, 12, 220), 0.9));
        p.drawPath(crescent);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 150, 150, 110), qMax(0.8, r * 0.04)));
        const QRectF arc(-r * 0.97, -r * 0.97, 1.94 * r, 1.94 * r);
        // drawArc takes sixteenths of a degree. The highlight starts 10° inside the crescent and
        // sweeps 20° less; for i = 0 it starts at 25° and sweeps 130°.
        p.drawArc(arc, static_cast<int>((90 - (150 - i * 4) / 2 + 10) * 16), static_cast<int>(((150 - i * 4) - 20) * 16));
        p.restore();
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colours.deep.darker(140));
    p.drawEllipse(QPointF(0, 0), radius * 0.04, radius * 0.04);
    p.restore();
}

// The leaf lies along +x from base, with w = 0.3 length. The first pass walks the y < 0 edge from
// base to tip, the second returns along y > 0, and closeSubpath joins the two.
void DrawLeaf(QPainter& p, QPointF base, double angle, double length) {
    p.save();
    p.translate(base);
    p.rotate(angle);
    const double w = length * 0.3;
    QPainterPath leaf;
    leaf.moveTo(0, 0);
    // A serrated edge: small teeth along each side.
    const int teeth = 7;
    for (int side = 0; side < 2; ++side) {
        const double sign = side == 0 ? -1 : 1;
        for (int i = 1; i <= teeth; ++i) {
            const double t = side == 0 ? static_cast<double>(i) / teeth : 1.0 - static_cast<double>(i) / teeth;
            const double x = length * t;
            // The half-width follows sin(π t^0.8), which is widest at t ≈ 0.42 and 0 at both ends.
            // Each tooth goes out to 1.08 of it and back to 0.94.
            const double half = w * qSin(M_PI * qPow(t, 0.8)) * 0.55;
            const double tooth = (side == 0) ? -length / teeth * 0.35 : length / teeth * 0.35;
            leaf.lineTo(x + tooth, sign * half * 1.08);
            leaf.lineTo(x, sign * half * 0.94);
        }
        if (side == 0) leaf.lineTo(length, 0);
    }
    leaf.closeSubpath();
    QLinearGradient g(0, -w / 2, 0, w / 2);
    g.setColorAt(0.0, QColor(70, 130, 50));
    g.setColorAt(0.5, QColor(46, 104, 40));
    g.setColorAt(1.0, QColor(26, 70, 28));
    p.setBrush(g);
    p.setPen(QPen(QColor(20, 50, 20), 1.0));
    p.drawPath(leaf);
    p.setPen(QPen(QColor(150, 190, 110, 200), 1.2));
    p.drawLine(QPointF(0, 0), QPointF(length * 0.95, 0));
    p.setPen(QPen(QColor(150, 190, 110, 130), 0.9));
    for (int i = 1; i < 6; ++i) {
        // Five pairs of veins leave the midrib at length × i / 6.5 and slant 0.12 length towards
        // the tip.
        const double x = length * i / 6.5;
        const double half = w * qSin(M_PI * qPow(x / length, 0.8)) * 0.45;
        p.drawLine(QPointF(x, 0), QPointF(x + length * 0.12, -half));
        p.drawLine(QPointF(x, 0), QPointF(x + length * 0.12, half));
    }
    p.restore();
}

// A rose with its leaves, tucked into a lower corner; `facing` is 1 for the left corner and
// -1 for the right, so that the leaves spread along the bottom and up the side.
void DrawCornerRose(QPainter& p, QPointF centre, int facing) {
    // scale(facing, 1) mirrors the leaves and the bud, so the right corner's arrangement is the
    // left one flipped.
    p.save();
    p.translate(centre);
    p.scale(facing, 1);
    DrawLeaf(p, QPointF(20, -30), -62, 96);
    DrawLeaf(p, QPointF(36, -4), -14, 110);
    DrawLeaf(p, QPointF(0, -40), -100, 84);
    DrawLeaf(p, QPointF(44, 18), 12, 70);
    // A half-open bud on a short stem beside the flower.
    p.setPen(QPen(QColor(40, 90, 35), 4, Qt::SolidLine, Qt::RoundCap));
    // The stem rises at 45° to (104, −84). The bud sits just beyond it and is turned 45° to point
    // along the stem.
    p.drawLine(QPointF(60, -40), QPointF(104, -84));
    p.save();
    p.translate(108, -90);
    p.rotate(45);
    QPainterPath bud;
    bud.moveTo(0, 12);
    bud.cubicTo(-16, 0, -10, -22, 0, -26);
    bud.cubicTo(10, -22, 16, 0, 0, 12);
    QLinearGradient budColour(-10, 0, 10, 0);
    budColour.setColorAt(0.0, QColor(150, 6, 28));
    budColour.setColorAt(0.5, QColor(225, 50, 65));
    budColour.setColorAt(1.0, QColor(140, 6, 26));
    p.setBrush(budColour);
    p.setPen(QPen(QColor(90, 0, 16), 1));
    p.drawPath(bud);
    QPainterPath sepals;
    sepals.moveTo(0, 12);
    sepals.quadTo(-14, 2, -12, -10);
    sepals.quadTo(-6, 4, 0, 12);
    sepals.quadTo(14, 2, 12, -10);
    sepals.quadTo(6, 4, 0, 12);
    p.setBrush(QColor(50, 110, 40));
    p.setPen(QPen(QColor(25, 60, 22), 0.8));
    p.drawPath(sepals);
    p.restore();
    p.scale(facing, 1);  // the flower itself is not mirrored, so that both spiral alike
    // The two scales cancel because facing is ±1; the roses differ only in turn, 8° on the left
    // and −20° on the right.
    DrawRose(p, QPointF(0, 0), 70, facing > 0 ? 8 : -20);
    p.restore();
}

// A flatbed scan is never perfectly even: a faint grain over the whole sheet.
void AddScanGrain(QImage& image) {
    // A fixed seed gives the same grain on every run. bounded(7) − 3 is an offset from −3 to 3,
    // added equally to all three channels and clamped, so the grain is grey with no colour cast.
    QRandomGenerator random(20141204);
    for (int y = 0; y < image.height(); ++y) {
        // Format_RGB32 holds one QRgb per pixel, so a scan line can be used as an array of them.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = static_cast<int>(random.bounded(7)) - 3;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + n, 255), qBound(0, qGreen(c) + n, 255), qBound(0, qBlue(c) + n, 255));
        }
    }
}

QImage DrawCertificate() {
    // There is no alpha channel, as a JPEG holds none. Every pixel is set because DrawRedBand
    // fills the canvas first.
    QImage image(Width, Height, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawRedBand(p);
    DrawBorder(p);
    DrawField(p);
    DrawFieldCorners(p);
    DrawTitle(p);
    // The rose centres are 36 px inside the field's sides and 30 px above its bottom, at (94, 609)
    // and (930, 609).
    DrawCornerRose(p, QPointF(FieldInset + 36, Height - FieldInset - 30), 1);
    DrawCornerRose(p, QPointF(Width - FieldInset - 36, Height - FieldInset - 30), -1);
    // Painting must end before AddScanGrain writes pixels through scanLine.
    p.end();
    AddScanGrain(image);
    return image;
}

// A minimal EXIF block: a TIFF header and one directory naming the program that made the file.
QByteArray ExifBlock() {
    const QByteArray software("Tessaly make-default-background");
    // 'II' marks a little-endian TIFF, with 42 as its magic number, so put16 and put32 write low
    // bytes first. Offsets count from this header, not from the Exif prefix.
    QByteArray tiff("II*\0", 4);
    auto put16 = [&](uint16_t v) {
        tiff.append(static_cast<char>(v & 0xFF));
        tiff.append(static_cast<char>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(static_cast<uint16_t>(v & 0xFFFF));
        put16(static_cast<uint16_t>(v >> 16));
    };
    put32(8);  // first directory right after the header
    put16(2);  // two entries
    put16(0x0112);  // Orientation: as stored
    // Each entry is 12 bytes: tag, type, count, and four bytes of value or offset. This SHORT fits
    // in place, padded with a zero.
    put16(3);
    put32(1);
    put16(1);
    put16(0);
    put16(0x0131);  // Software
    put16(2);
    // The ASCII count includes the closing NUL. The text is stored after the directory, at offset
    // 8 + 2 + 2 × 12 + 4 = 38: the header, the entry count, two entries and the next-directory
    // offset.
    put32(static_cast<uint32_t>(software.size() + 1));
    put32(8 + 2 + 2 * 12 + 4);
    put32(0);  // no further directory
    tiff += software;
    tiff.append('\0');
    return QByteArray("Exif\0\0", 6) + tiff;
}

// Compresses into a buffer that jpeg_mem_dest allocates, writes it to path and frees it. libjpeg's
// standard error handler ends the process on a library error, so false means only a file error.
bool WriteJpeg(const QImage& image, const QString& path) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(image.width());
    cinfo.image_height = static_cast<JDIMENSION>(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults chooses its defaults from the input colour space, so that must be set
    // first. force_baseline TRUE keeps the quantisation values baseline-legal.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 92, TRUE);
    // This is set after jpeg_set_defaults, which switches the JFIF header on for YCbCr output.
    cinfo.write_JFIF_header = FALSE;  // the EXIF block comes first, as a camera or scanner writes it
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    const QByteArray exif = ExifBlock();
    // Markers may be written only between jpeg_start_compress and the first scanline; without
    // JFIF, this APP1 directly follows SOI.
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                      static_cast<unsigned int>(exif.size()));
    // One row of packed RGB bytes, refilled from each scan line and handed to libjpeg.
    std::vector<unsigned char> row(static_cast<size_t>(image.width()) * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(static_cast<int>(cinfo.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            row[3 * x] = static_cast<unsigned char>(qRed(line[x]));
            row[3 * x + 1] = static_cast<unsigned char>(qGreen(line[x]));
            row[3 * x + 2] = static_cast<unsigned char>(qBlue(line[x]));
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) &&
                         file.write(reinterpret_cast<const char*>(buffer), static_cast<qint64>(size)) ==
                             static_cast<qint64>(size);
    std::free(buffer);
    return written;
}
}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform lets the tool run without a display unless the caller has chosen a
    // platform. QGuiApplication is still needed for the text in DrawTitle.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    // Exit code 2 means wrong usage; 1 means a file could not be written.
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: make-default-background OUTPUT.jpg [PREVIEW.png]\n");
        return 2;
    }
    const QImage certificate = DrawCertificate();
    if (!WriteJpeg(certificate, arguments.at(1))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    // The optional PNG is saved from the same image, without JPEG loss.
    if (arguments.size() > 2 && !certificate.save(arguments.at(2), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments.at(2)));
        return 1;
    }
    return 0;
}
