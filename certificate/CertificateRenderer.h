#pragma once
// The one drawing routine of a certificate. It places a layout (canvas pixels, 600 x 400 at 96 per
// inch) on any QPainter whose coordinates are canvas pixels: the preview at its device pixel
// ratio, a printer page or PDF through the transform the print geometry gives, an image. Texts
// stay text (glyphs at the device's resolution); the seal is drawn from its decoded picture at
// the device's resolution with its pure white left out, under the texts.
//
// The renderer keeps what is costly to make again between draws: shaped texts per font, the
// decoded background at the size last drawn, and the keyed seal at the size last drawn.

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QStaticText>
#include <QString>

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"

class QPainter;

class CertificateRenderer {
public:
    // Background (when asked and present), seal, then every text over it.
    void RenderCertificate(QPainter& painter, const CertificateDocument& document, const CertificateLayout& layout,
                           bool withBackground);
    // The salutation, body cells, signature and date in black.
    void DrawTexts(QPainter& painter, const CertificateLayout& layout, const QString& typeface, int typeSize);
    // The seal picture stretched into `square` (painter coordinates), pure white left out.
    void DrawSeal(QPainter& painter, const QByteArray& sealBytes, const QRectF& square);
    // The certificate picture stretched over the canvas.
    void DrawBackground(QPainter& painter, const QByteArray& backgroundBytes, const QRectF& canvas);

    // The font a type size in points gives on the canvas (points to pixels at 96 per inch).
    static QFont CanvasFont(const QString& typeface, int typeSize);

    // The seal as it is drawn into `pixels` device pixels: decoded once per picture, scaled and
    // keyed once per size. Null when the bytes are not a picture or the size is empty.
    QImage KeyedSeal(const QByteArray& sealBytes, QSize pixels);
    // The seal picture as LoadPicture gives it, decoded once per picture.
    QImage DecodedSeal(const QByteArray& sealBytes);

private:
    void UseFont(const QString& typeface, int typeSize);
    void DrawText(QPainter& painter, int x, int y, const QString& text);
    const QStaticText& Shaped(const QString& line);

    QFont font_;
    QString fontTypeface_;
    int fontSize_ = -1;
    qreal ascent_ = 0;
    int lineStep_ = 0;
    QHash<QString, QStaticText> shaped_;

    QByteArray sealBytes_;
    QImage sealDecoded_;
    bool sealDecodedValid_ = false;
    QImage sealKeyed_;

    QByteArray backgroundBytes_;
    QImage backgroundDecoded_;
    bool backgroundDecodedValid_ = false;
    QImage backgroundScaled_;
};

// The seal never gets more pixels on paper than 600 per inch needs: enough for a sharp print,
// without a picture of millions of pixels per page.
constexpr double SealPrintDotsPerInch = 600.0;
// Pictures are decoded no larger than their uses need: the seal 40 mm at 600 per inch, the
// certificate picture the 600 x 400 preview on a screen of twice the usual density.
inline const QSize SealPictureSize(945, 945);
inline const QSize PreviewPictureSize(1200, 800);
