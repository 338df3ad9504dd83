#include "certificate/AlignmentPage.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "certificate/DrawnText.h"
#include "certificate/Fonts.h"

namespace {
QString DateText(const QDate& date) {
    return QStringLiteral("%1年%2月%3日").arg(date.year()).arg(date.month()).arg(date.day());
}

void AddCross(PageMarks& marks, const PrinterCalibration& calibration, QPointF centre) {
    // The centre is where the mark belongs after correction; the arms are a fixed length.
    const QPointF at = CalibratedPoint(calibration, centre);
    marks.Lines.push_back(
        {at - QPointF(AlignmentCrossArm, 0), at + QPointF(AlignmentCrossArm, 0), AlignmentOutlineWidth});
    marks.Lines.push_back(
        {at - QPointF(0, AlignmentCrossArm), at + QPointF(0, AlignmentCrossArm), AlignmentOutlineWidth});
}

// About where a ruler label's ink lies: digits some 0.6 of the font's height wide.
QRectF LabelExtent(const PageLabel& label) {
    const double wide = 0.6 * label.Height * label.Text.size();
    const double high = label.Height;
    const QPointF at = label.At;
    switch (label.Anchor) {
        case LabelAnchor::TopLeft:
            return {at.x(), at.y(), wide, high};
        case LabelAnchor::TopCentre:
            return {at.x() - wide / 2, at.y(), wide, high};
        case LabelAnchor::BottomCentre:
            return {at.x() - wide / 2, at.y() - high, wide, high};
        case LabelAnchor::MiddleLeft:
            return {at.x(), at.y() - high / 2, wide, high};
        case LabelAnchor::MiddleRight:
            return {at.x() - wide, at.y() - high / 2, wide, high};
    }
    return {};
}

double TickLength(int millimetre) {
    if (millimetre % 10 == 0) return AlignmentCentimetreTick;
    if (millimetre % 5 == 0) return AlignmentHalfCentreTick;
    return AlignmentTickLength;
}
}  // namespace

QString OffsetText(int pageUnits) {
    const QString sign = pageUnits > 0 ? QStringLiteral("+") : pageUnits < 0 ? QStringLiteral("-") : QString();
    const int magnitude = pageUnits < 0 ? -pageUnits : pageUnits;
    return QStringLiteral("%1%2.%3 mm").arg(sign).arg(magnitude / 10).arg(magnitude % 10);
}

QString ScaleText(int tenthsOfPercent) {
    return QStringLiteral("%1.%2 %").arg(tenthsOfPercent / 10).arg(tenthsOfPercent % 10);
}

PageMarks LayOutAlignmentPage(const PrintFrame& frame, const LayoutResult& layout, const PrintUnitConverter& convert,
                              int sealDiameter, const AlignmentPageInfo& info) {
    const PrinterCalibration& calibration = info.Calibration;
    const auto at = [&calibration](double x, double y) { return CalibratedPoint(calibration, QPointF(x, y)); };
    const double width = frame.WidthMm * 10.0;
    const double height = frame.HeightMm * 10.0;
    PageMarks marks;

    // The frame, 10 mm inside the paper: a printer's margin would clip a line at its edge. Where
    // the printable area ends sooner (a large certificate, a printer with wide margins), the side
    // moves inside it: a frame drawn whole shows its four corners against the stock.
    QRectF ink(at(AlignmentFrameInset, AlignmentFrameInset),
               at(width - AlignmentFrameInset, height - AlignmentFrameInset));
    bool frameMoved = false;
    if (!info.Printable.isEmpty()) {
        const QRectF printable = QRectF(QPointF(0, 0), info.Printable)
                                     .adjusted(AlignmentPrintableClearance, AlignmentPrintableClearance,
                                               -AlignmentPrintableClearance, -AlignmentPrintableClearance);
        const QRectF inside = ink.intersected(printable);
        if (!inside.isEmpty() && inside != ink) {
            ink = inside;
            frameMoved = true;
        }
    }
    marks.Lines.push_back({ink.topLeft(), ink.topRight(), AlignmentOutlineWidth});
    marks.Lines.push_back({ink.topRight(), ink.bottomRight(), AlignmentOutlineWidth});
    marks.Lines.push_back({ink.bottomRight(), ink.bottomLeft(), AlignmentOutlineWidth});
    marks.Lines.push_back({ink.bottomLeft(), ink.topLeft(), AlignmentOutlineWidth});

    // Rulers, one tick per millimetre inside each edge; each ruler's 0, the paper's top-left
    // corner, is written in the corner between two rulers, clear of their ticks. The 0 tick lies
    // along the paper's edge, moved in by half its width so that all of its ink is on the paper.
    const double labelGap = AlignmentCentimetreTick + 5;
    const QString nought = QStringLiteral("0");
    marks.Labels.push_back({at(labelGap, labelGap), nought, AlignmentRulerTextHeight, LabelAnchor::TopLeft});
    marks.Labels.push_back(
        {at(width - labelGap, labelGap + 12), nought, AlignmentRulerTextHeight, LabelAnchor::MiddleRight});
    marks.Labels.push_back(
        {at(labelGap + 8, height - labelGap), nought, AlignmentRulerTextHeight, LabelAnchor::BottomCentre});
    // A ruler's number that would run into a corner's 0 (the top ruler's last one beside the
    // right ruler's 0 on a paper 245 mm wide) is left out: the 0 says where the ruler starts.
    std::vector<QRectF> noughts;
    for (const PageLabel& label : marks.Labels) noughts.push_back(LabelExtent(label));
    const auto addNumber = [&marks, &noughts](const PageLabel& label) {
        const QRectF extent = LabelExtent(label);
        for (const QRectF& corner : noughts)
            if (extent.intersects(corner)) return;
        marks.Labels.push_back(label);
    };
    const double noughtAt = AlignmentTickWidth / 2;
    for (int mm = 0; mm < frame.WidthMm; ++mm) {
        const double x = mm == 0 ? noughtAt : mm * 10.0;
        const double length = TickLength(mm);
        marks.Lines.push_back({at(x, 0), at(x, length), AlignmentTickWidth});
        marks.Lines.push_back({at(x, height), at(x, height - length), AlignmentTickWidth});
        if (mm == 0 || mm % 10 != 0) continue;
        const QString number = QString::number(mm);
        addNumber({at(x, labelGap), number, AlignmentRulerTextHeight, LabelAnchor::TopCentre});
        addNumber({at(x, height - labelGap), number, AlignmentRulerTextHeight, LabelAnchor::BottomCentre});
    }
    for (int mm = 0; mm < frame.HeightMm; ++mm) {
        const double y = mm == 0 ? noughtAt : mm * 10.0;
        const double length = TickLength(mm);
        marks.Lines.push_back({at(0, y), at(length, y), AlignmentTickWidth});
        marks.Lines.push_back({at(width, y), at(width - length, y), AlignmentTickWidth});
        if (mm == 0 || mm % 10 != 0) continue;
        const QString number = QString::number(mm);
        addNumber({at(labelGap, y), number, AlignmentRulerTextHeight, LabelAnchor::MiddleLeft});
        addNumber({at(width - labelGap, y), number, AlignmentRulerTextHeight, LabelAnchor::MiddleRight});
    }

    // The centre of the certificate, and the centre of the seal square exactly as a certificate
    // prints it (through the canvas's rectangle, already corrected and truncated).
    AddCross(marks, calibration, QPointF(width / 2, height / 2));
    const PageRect canvas = CanvasPictureRectOnPage(frame, layout, convert, calibration);
    const QRectF square = SealRectOnPage(canvas, layout, sealDiameter, frame.CanvasWidth, frame.CanvasHeight);
    const QPointF sealCentre = square.center();
    marks.Lines.push_back({sealCentre - QPointF(AlignmentSealCrossArm, 0),
                           sealCentre + QPointF(AlignmentSealCrossArm, 0), AlignmentOutlineWidth});
    marks.Lines.push_back({sealCentre - QPointF(0, AlignmentSealCrossArm),
                           sealCentre + QPointF(0, AlignmentSealCrossArm), AlignmentOutlineWidth});
    marks.Lines.push_back({square.topLeft(), square.topRight(), AlignmentTickWidth});
    marks.Lines.push_back({square.topRight(), square.bottomRight(), AlignmentTickWidth});
    marks.Lines.push_back({square.bottomRight(), square.bottomLeft(), AlignmentTickWidth});
    marks.Lines.push_back({square.bottomLeft(), square.topLeft(), AlignmentTickWidth});

    const QString printer = info.PrinterName.isEmpty() ? QStringLiteral("PDF 文件（不作校正）") : info.PrinterName;
    QStringList lines = {
        QStringLiteral("打印校准页"),
        QStringLiteral("打印机：%1").arg(printer),
        QStringLiteral("日期：%1").arg(DateText(info.Date)),
        QStringLiteral("证书尺寸：%1 × %2 mm").arg(frame.WidthMm).arg(frame.HeightMm),
        QStringLiteral("校正：横向偏移 %1，纵向偏移 %2，横向比例 %3，纵向比例 %4")
            .arg(OffsetText(calibration.OffsetX), OffsetText(calibration.OffsetY), ScaleText(calibration.ScaleX),
                 ScaleText(calibration.ScaleY)),
        QStringLiteral("标尺从证书纸的左上角（0）量起；外框在证书纸边缘以内 10 mm；"
                       "大十字是证书的中心，方框是印章，其中的十字是印章的中心。"),
    };
    if (frameMoved) lines << QStringLiteral("外框超出打印机可打印区域的边收在区域以内 1 mm，它的位置可在标尺上读出。");
    for (qsizetype i = 0; i < lines.size(); ++i)
        marks.Labels.push_back({at(150, 150 + i * (AlignmentInfoTextHeight * 1.6)), lines[i], AlignmentInfoTextHeight,
                                LabelAnchor::TopLeft});
    return marks;
}

void DrawPageMarks(QPainter& painter, const PageMarks& marks, DrawnText* drawn) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const PageLine& line : marks.Lines) {
        painter.setPen(QPen(Qt::black, line.Width, Qt::SolidLine, Qt::SquareCap));
        painter.drawLine(QLineF(line.From, line.To));
    }
    // Each text in a box far wider than any label, hung from the label's point as its anchor says.
    constexpr double Wide = 20000;
    painter.setPen(Qt::black);
    for (const PageLabel& label : marks.Labels) {
        QFont font(UserInterfaceFamily());
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(label.Height))));
        painter.setFont(font);
        const double x = label.At.x();
        const double y = label.At.y();
        const double high = label.Height * 2;
        QRectF box(x, y, Wide, high);
        Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
        switch (label.Anchor) {
            case LabelAnchor::TopLeft:
                break;
            case LabelAnchor::TopCentre:
                box.moveLeft(x - Wide / 2);
                align = Qt::AlignHCenter | Qt::AlignTop;
                break;
            case LabelAnchor::BottomCentre:
                box.moveTopLeft({x - Wide / 2, y - high});
                align = Qt::AlignHCenter | Qt::AlignBottom;
                break;
            case LabelAnchor::MiddleLeft:
                box.moveTop(y - high / 2);
                align = Qt::AlignLeft | Qt::AlignVCenter;
                break;
            case LabelAnchor::MiddleRight:
                box.moveTopLeft({x - Wide, y - high / 2});
                align = Qt::AlignRight | Qt::AlignVCenter;
                break;
        }
        painter.drawText(box, align, label.Text);
        if (drawn) drawn->Note(label.Text, font);
    }
    painter.restore();
}
