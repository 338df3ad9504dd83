#pragma once
// Where every text and the seal of one certificate go on a canvas. Pure: settings in, positions
// out. All arithmetic is in double precision and truncated toward zero where a position becomes
// an integer; texts are measured and cut in text units (see TextUnits.h).

#include <QString>
#include <cstdint>
#include <vector>

#include "certificate/CertificateDocument.h"

// Where the last text pass put the text origin and the seal square, in canvas pixels.
struct LayoutResult {
    std::int32_t TextLeft = 0;
    std::int32_t TextTop = 0;
    std::int32_t SealLeft = 0;
    std::int32_t SealTop = 0;
    friend bool operator==(const LayoutResult&, const LayoutResult&) = default;
};

struct PlacedText {
    int X = 0;
    int Y = 0;
    QString Text;
    // A body cell's room from X in pixels (0: none given). A text wider than its room is drawn
    // condensed to it; a centred one (a run of one-unit characters) stands in its middle.
    int Width = 0;
    bool Centred = false;
};

struct CertificateLayout {
    LayoutResult Result;
    PlacedText Salutation;  // name, suffix and a closing CR LF
    int CharsPerLine = 0;
    int LineCount = 0;
    // Each line's CharsPerLine cells, empty ones included, then the character hanging past its
    // last cell, if any. A run of one-unit characters stands in its first cell, the rest of the
    // cells it fills empty.
    std::vector<PlacedText> BodyCells;
    PlacedText Signature;
    PlacedText Date;
};

// canvasSize: the size S read back from the canvas being drawn; previewSize: the size read back
// from the preview canvas, which sets the cell count per line and the first line's position.
CertificateLayout LayOutCertificate(const CertificateSettings& settings, int canvasWidth, int canvasHeight,
                                    int canvasSize, int previewSize, int sealDiameter);
// The layout of a document on a canvas of the given size, its type size that of the document.
CertificateLayout LayOutCertificate(const CertificateDocument& document, int canvasWidth = CertificateCanvasWidth,
                                    int canvasHeight = CertificateCanvasHeight);
