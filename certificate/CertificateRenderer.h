#pragma once
// The one page painter of a certificate. Every output - the preview, the print canvas, a printer
// page, a PDF page, the batch preview, an image in a test - is painted by PaintPage from the
// document, its layout (canvas pixels, 600 x 400 at 96 per inch) and where that canvas goes on
// the output. Texts stay text (glyphs at the device's resolution); the seal is drawn from its
// decoded picture at the device's resolution, pure white left out, under the texts, centred and
// sized as the layout puts it on the canvas; whatever falls outside the canvas is clipped, on
// every output alike.
//
// The renderer keeps what is costly to make again between draws: shaped texts per font. The
// pictures keep their own decodes (CertificatePicture).

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QSize>
#include <QStaticText>
#include <QString>
#include <QTextLayout>
#include <memory>

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"
#include "certificate/PagePlan.h"

class DrawnText;
class QPainter;

class CertificateRenderer {
public:
    // The plan's background (as it asks, when there is one), then the seal, then every text over
    // it, where the plan places the canvas.
    void PaintPage(QPainter& painter, const PagePlan& plan);

    // The salutation, body cells, signature and date in black, on a painter whose coordinates
    // are canvas pixels; texts wholly outside the canvas are left out.
    void DrawTexts(QPainter& painter, const CertificateLayout& layout, const QString& typeface, int typeSize);

    // Texts drawn on a printer or PDF page from now on are noted in `drawn` (null: not noted), for
    // the PDF file's text layer.
    void NoteDrawnText(DrawnText* drawn) { drawn_ = drawn; }

    // The font a type size in points gives on the canvas (points to pixels at 96 per inch).
    static QFont CanvasFont(const QString& typeface, int typeSize);

private:
    void DrawSeal(QPainter& painter, const CertificateDocument& document, const QRectF& square);
    void DrawBackground(QPainter& painter, const CertificateDocument& document, const QRectF& paper,
                        PageBackground background);
    void UseFont(const QString& typeface, int typeSize);
    void DrawText(QPainter& painter, qreal x, int y, const QString& text, int stretch = 100);
    // A body cell in its room: centred, or condensed to fit it (see PlacedText).
    void DrawCell(QPainter& painter, const PlacedText& cell);
    const QStaticText& Shaped(const QString& line, int stretch);
    qreal AdvanceOf(const QString& text);
    qreal InkRightOf(const QString& text);

    QFont font_;
    QString fontTypeface_;
    int fontSize_ = -1;
    qreal ascent_ = 0;
    int lineStep_ = 0;
    QHash<QString, QStaticText> shaped_;
    QHash<QString, qreal> advances_;   // runs of one-unit characters
    QHash<QString, qreal> inkRights_;  // two-unit characters
    // The same lines laid out for a printer or PDF page: a batch draws its body pieces on every
    // page, and a laid-out line draws without being shaped again.
    const QTextLayout& LaidOut(const QString& line, int stretch);
    QHash<QString, std::shared_ptr<QTextLayout>> laidOut_;
    DrawnText* drawn_ = nullptr;
};

// The seal never gets more pixels on paper than 600 per inch needs: enough for a sharp print,
// without a picture of millions of pixels per page.
constexpr double SealPrintDotsPerInch = 600.0;
// Pictures are decoded no larger than their uses need: the seal a 60 mm square at 400 per inch
// (a seal is 40 to 50 mm), the certificate picture A3 at 300 per inch, so that an e-certificate
// keeps a scan's own resolution up to what a print shows.
inline const QSize SealPictureSize(945, 945);
inline const QSize BackgroundPictureSize(4961, 4961);
