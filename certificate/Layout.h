#pragma once
// Where every text and the seal of one certificate go on a canvas. Pure: settings in, positions
// out. All arithmetic is in double precision and truncated toward zero where a position becomes
// an integer; texts are cut in bytes of the Chinese code page.

#include <QString>

#include <vector>

#include "app/ProgramState.h"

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
};

struct PlacedText {
    int X = 0;
    int Y = 0;
    QString Text;
};

struct CertificateLayout {
    LayoutResult Result;
    PlacedText Salutation;       // name, suffix and a closing CR LF
    int CharsPerLine = 0;
    int LineCount = 0;
    std::vector<PlacedText> BodyCells;  // LineCount x CharsPerLine cells, empty ones included
    PlacedText Signature;
    PlacedText Date;
};

// canvasSize: the size S read back from the canvas being drawn; previewSize: the size read back
// from the preview canvas, which sets the cell count per line and the first line's position.
CertificateLayout LayOutCertificate(const CertificateSettings& settings, int canvasWidth, int canvasHeight,
                                    int canvasSize, int previewSize, int sealDiameter);
