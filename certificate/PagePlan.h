#pragma once
// One certificate as one output shows it, made once per certificate: the document for one record,
// its layout on the canvas, where the canvas and the paper go on the output and what the output
// shows of the certificate picture. The preview, the print canvas, a printer's page, a PDF page
// and the batch preview each paint a plan (CertificateRenderer::PaintPage); where a plan's canvas
// goes on a device, with the printer's correction, is printing's to say (CertificatePage.h).

#include <QRectF>
#include <QTransform>

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"

// What an output shows of the certificate picture.
enum class PageBackground {
    None,   // the stock is printed on: texts and seal only
    Whole,  // the preview and an e-certificate: the picture under everything
    Faint,  // the batch preview of a print on stock: the picture pale beneath, to judge the fit
};

// Where the certificate goes on an output, in the painter's coordinates.
struct PagePlacement {
    QRectF Canvas;       // the 600 x 400 canvas of the layout: texts and seal, clipped to it
    QRectF Certificate;  // the certificate paper: the picture goes here
};

// The preview's and the print canvas's placement: the canvas is the certificate.
PagePlacement CanvasPlacement();

struct PagePlan {
    CertificateDocument Document;
    CertificateLayout Layout;
    PagePlacement Placement = CanvasPlacement();
    PageBackground Background = PageBackground::None;
};

// The document laid out on the canvas (a plan for the canvas itself until it is placed).
PagePlan PlanOf(CertificateDocument document);

// Canvas pixels to the output's coordinates for a canvas of canvasWidth x canvasHeight placed at
// `canvasOnOutput`: the one transform the page painter draws the canvas with and the seal's square
// is mapped by, so that the seal prints where and as large as the preview shows it.
QTransform CanvasToOutput(const QRectF& canvasOnOutput, int canvasWidth = CertificateCanvasWidth,
                          int canvasHeight = CertificateCanvasHeight);
// The seal's square on the output: `diameter` canvas pixels at the layout's seal corner, mapped as
// the canvas is. Empty for a canvas of no size.
QRectF SealSquareOnOutput(const QRectF& canvasOnOutput, const LayoutResult& layout, int diameter,
                          int canvasWidth = CertificateCanvasWidth, int canvasHeight = CertificateCanvasHeight);
