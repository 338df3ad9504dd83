// Draws the sample seal shipped in the run directory's seal folder: a red round seal (a ring, a
// five-pointed star, the issuer's name along the top and "专用章" under the star) on a ground of
// pure white, the colour that printing leaves out.
//
//   make-sample-seal OUTPUT.png
//
// Run by hand; the result is committed as resources/seal/示例印章.png.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QtMath>

#include <cstdio>

namespace {
constexpr int Size = 400;
const QColor Ink(222, 26, 32);

QPainterPath Star(QPointF centre, double outer) {
    const double inner = outer * 0.382;  // the regular five-pointed star
    QPainterPath star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = qDegreesToRadians(-90.0 + i * 36.0);
        const QPointF point(centre.x() + r * qCos(a), centre.y() + r * qSin(a));
        if (i == 0)
            star.moveTo(point);
        else
            star.lineTo(point);
    }
    star.closeSubpath();
    return star;
}

QFont SealFont(int pixelSize) {
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setWeight(QFont::Bold);
    font.setPixelSize(pixelSize);
    return font;
}

// The characters stand on a circle with their tops outward, spread evenly over `span` degrees
// centred on the top of the seal.
void DrawArcText(QPainter& p, QPointF centre, double radius, double span, const QString& text, const QFont& font) {
    const int count = static_cast<int>(text.size());
    for (int i = 0; i < count; ++i) {
        const double angle = -span / 2 + span * (count == 1 ? 0.5 : static_cast<double>(i) / (count - 1));
        QPainterPath glyph;
        glyph.addText(0, 0, font, text.mid(i, 1));
        const QRectF box = glyph.boundingRect();
        // Seal characters are cut narrow and tall.
        QTransform shape;
        shape.scale(0.78, 1.0);
        shape.translate(-box.center().x(), -box.top());
        glyph = shape.map(glyph);
        p.save();
        p.translate(centre);
        p.rotate(angle);
        p.translate(0, -radius);
        p.drawPath(glyph);
        p.restore();
    }
}

QImage DrawSeal() {
    // Drawn as coverage first, so that the ground stays exactly white once the ink goes on.
    QImage coverage(Size, Size, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    QPainter p(&coverage);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre(Size / 2.0, Size / 2.0);
    p.setPen(QPen(Qt::black, 13));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, 180, 180);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawPath(Star(centre, 58));
    DrawArcText(p, centre, 158, 214, QStringLiteral("某县某镇初级中学"), SealFont(62));
    QPainterPath bottom;
    QFont small = SealFont(40);
    small.setLetterSpacing(QFont::AbsoluteSpacing, 6);
    bottom.addText(0, 0, small, QStringLiteral("专用章"));
    const QRectF box = bottom.boundingRect();
    bottom.translate(centre.x() - box.center().x(), centre.y() + 116 - box.bottom());
    p.drawPath(bottom);
    p.end();

    // A stamp never inks evenly: the ink thins in soft patches and leaves a few pale specks.
    QRandomGenerator random(2014);
    constexpr int Cell = 25;
    constexpr int Cells = Size / Cell + 2;
    double thinning[Cells][Cells];
    for (auto& row : thinning)
        for (double& v : row) v = 0.8 + 0.2 * random.generateDouble();
    auto smooth = [&](double x, double y) {
        const int i = static_cast<int>(x / Cell), j = static_cast<int>(y / Cell);
        const double fx = x / Cell - i, fy = y / Cell - j;
        const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const double top = thinning[j][i] * (1 - sx) + thinning[j][i + 1] * sx;
        const double low = thinning[j + 1][i] * (1 - sx) + thinning[j + 1][i + 1] * sx;
        return top * (1 - sy) + low * sy;
    };

    QImage seal(Size, Size, QImage::Format_RGB32);
    for (int y = 0; y < Size; ++y) {
        const auto* cover = reinterpret_cast<const QRgb*>(coverage.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(seal.scanLine(y));
        for (int x = 0; x < Size; ++x) {
            double a = qAlpha(cover[x]) / 255.0;
            if (a > 0) {
                a *= smooth(x, y);
                if (random.bounded(250) == 0) a *= 0.6;
            }
            auto blend = [a](int ink) { return qRound(255 * (1 - a) + ink * a); };
            out[x] = a <= 0 ? qRgb(255, 255, 255) : qRgb(blend(Ink.red()), blend(Ink.green()), blend(Ink.blue()));
        }
    }
    return seal;
}
}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2) {
        std::fprintf(stderr, "usage: make-sample-seal OUTPUT.png\n");
        return 2;
    }
    if (!DrawSeal().save(arguments.at(1), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(arguments.at(1)));
        return 1;
    }
    return 0;
}
