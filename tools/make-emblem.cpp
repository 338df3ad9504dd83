// Draws Tessaly's emblem - a sheet of certificate paper with a gold title bar, lines of text and
// a round red seal with ribbons - and writes it as the about window's picture and as the
// program's desktop icon. Only shapes, no text, so the result does not depend on fonts.
//
// Usage: make_emblem <resources folder>
// Writes about-emblem.png (88 x 104) into the folder and install/tessaly-icon.png (128 x 128).

#include <QColor>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QString>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

const QColor Paper(0xFF, 0xF7, 0xE4);
const QColor Border(0x9E, 0x1B, 0x1B);
const QColor Gold(0xC9, 0x9A, 0x2E);
const QColor TextGrey(0x8C, 0x86, 0x7C);
const QColor SealRed(0xC8, 0x10, 0x2E);
const QColor RibbonRed(0xA3, 0x0D, 0x25);

QPolygonF Star(QPointF centre, double outer, double inner) {
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const double radius = i % 2 == 0 ? outer : inner;
        const double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return star;
}

// Everything is laid out on a 100 x 120 grid and scaled into the image.
void DrawEmblem(QPainter& p, QSizeF size) {
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = std::min(size.width() / 100.0, size.height() / 120.0);
    p.translate((size.width() - 100 * scale) / 2, (size.height() - 120 * scale) / 2);
    p.scale(scale, scale);

    // The sheet with a double frame.
    p.setPen(QPen(Border, 3.0));
    p.setBrush(Paper);
    p.drawRoundedRect(QRectF(8, 6, 84, 102), 5, 5);
    p.setPen(QPen(Gold, 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(13, 11, 74, 92), 3, 3);

    // The title bar and the lines of text.
    p.setPen(Qt::NoPen);
    p.setBrush(Gold);
    p.drawRoundedRect(QRectF(30, 19, 40, 8), 4, 4);
    p.setBrush(TextGrey);
    // The first line is indented like a paragraph's first line.
    const QRectF lines[] = {{26, 36, 54, 3.2}, {20, 46, 60, 3.2}, {20, 56, 52, 3.2}, {20, 66, 36, 3.2}};
    for (const QRectF& line : lines) p.drawRoundedRect(line, 1.6, 1.6);

    // Ribbon tails under the seal, cut in a V at their ends.
    const QPointF seal(66, 86);
    p.setBrush(RibbonRed);
    QPolygonF leftTail;
    leftTail << QPointF(58, 90) << QPointF(66, 92) << QPointF(58, 117) << QPointF(54, 111) << QPointF(48, 114);
    QPolygonF rightTail;
    rightTail << QPointF(66, 92) << QPointF(74, 90) << QPointF(84, 114) << QPointF(78, 111) << QPointF(74, 117);
    p.drawPolygon(leftTail);
    p.drawPolygon(rightTail);

    // The seal: a red disc with a white ring and a white star.
    p.setBrush(SealRed);
    p.drawEllipse(seal, 17, 17);
    p.setPen(QPen(Paper, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(seal, 13.5, 13.5);
    p.setPen(Qt::NoPen);
    p.setBrush(Paper);
    p.drawPolygon(Star(seal, 9.5, 3.9));
}

bool Write(const QString& path, QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    DrawEmblem(painter, size);
    painter.end();
    return image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_emblem <resources folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!Write(folder.filePath(QStringLiteral("about-emblem.png")), QSize(88, 104)) ||
        !Write(folder.filePath(QStringLiteral("install/tessaly-icon.png")), QSize(128, 128))) {
        std::fprintf(stderr, "make_emblem: cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
