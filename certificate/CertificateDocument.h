#pragma once
// One certificate as a plain value: every setting of the settings panel, the texts, the seal and
// background pictures (the user's files, see CertificatePicture), the certificate's paper size and
// whether the signature is kept while stepping records. CertificateModel holds the one the main
// window shows; printing, batch runs, PDF output, benchmarks and tests take a copy.

#include <QByteArray>
#include <QString>

#include "certificate/CertificatePicture.h"

struct CertificateSettings {
    QString Typeface;
    int TypeSize = 0;
    int TopOffset = 0;
    int LeftOffset = 0;
    int ContentWidth = 0;
    int SignatureDown = 0;
    int SignatureAcross = 0;
    int SealDown = 0;
    int SealAcross = 0;
    QString SalutationName;
    QString SalutationSuffix;
    QString BodyPieces[5];
    QString SignatureText;
    QString DateText;
    // 标点避头尾: the body's lines break by the Chinese rules (LineBreaking.h), not by the pure grid.
    bool LineBreakRules = true;
};

struct CertificateDocument {
    CertificateSettings Settings;
    // The diameter the seal is drawn with and centred by, in canvas pixels.
    int SealDiameter = 0;
    CertificatePicture SealImage;        // the seal picture file, possibly empty
    CertificatePicture BackgroundImage;  // the certificate picture: under the preview, an e-certificate's page
    int PaperWidthMm = 0;
    int PaperHeightMm = 0;
    bool SignatureKept = true;  // 落款保持不变: stepping records leaves the signature as it is
    // The customary paper 证书纸型 names; what prints is the width and height alone.
    QString PaperKind;
};

// The document the main window opens with: every box at its default.
CertificateDocument DefaultCertificateDocument();

// The canvas every layout is worked out on: the preview's size in pixels, 96 per inch.
constexpr int CertificateCanvasWidth = 600;
constexpr int CertificateCanvasHeight = 400;
