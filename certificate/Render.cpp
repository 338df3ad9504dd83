/*
 * Draws a certificate onto a canvas from the window's current settings. The text pass lays out the
 * certificate, writes the texts and stores the layout result in the window's state. The seal pass
 * reads that stored result for its position, so a text pass must come first. The full render
 * clears the canvas and draws texts, seal, then texts again, so the texts end up above the seal.
 */
#include "certificate/Render.h"

#include "certificate/Layout.h"
#include "certificate/MainWindow.h"
#include "platform/Canvas.h"
#include "platform/Numbers.h"

void RenderCertificate(MainWindow& window, Canvas& canvas) {
    canvas.ClearCanvas();
    DrawTexts(window, canvas);
    // This pass uses the seal position that the first text pass has just stored.
    DrawSeal(window, canvas);
    DrawTexts(window, canvas);
}

void DrawTexts(MainWindow& window, Canvas& canvas) {
    const CertificateSettings settings = window.ReadSettings();
    canvas.SetTypeface(settings.Typeface);
    canvas.SetTypeSize(settings.TypeSize);
    canvas.SetTextColour(0);

    // The layout is recomputed on every call from freshly read settings. It receives this canvas's
    // size and type size as well as the certificate canvas surface's type size, and the seal
    // diameter held in the state.
    const CertificateLayout layout =
        LayOutCertificate(settings, canvas.GetCanvasWidth(), canvas.GetCanvasHeight(), canvas.GetTypeSize(),
                          window.CertificateCanvas()->Surface().GetTypeSize(), window.State().SealDiameter);
    // The result is stored in the window's state for DrawSeal; drawing the seal without a text
    // pass first uses whatever layout was stored last.
    window.State().Layout = layout.Result;

    canvas.WriteTextAt(layout.Salutation.X, layout.Salutation.Y, layout.Salutation.Text);
    for (const PlacedText& cell : layout.BodyCells) canvas.WriteTextAt(cell.X, cell.Y, cell.Text);
    canvas.WriteTextAt(layout.Signature.X, layout.Signature.Y, layout.Signature.Text);
    canvas.WriteTextAt(layout.Date.X, layout.Date.Y, layout.Date.Text);
}

void DrawSeal(MainWindow& window, Canvas& canvas) {
    // This diameter comes from the box's text, not from the state's SealDiameter. A diameter of
    // zero or below makes the cache return a null image, so no seal is drawn.
    const int diameter = Numbers::IntegerValue(window.BoxText(QStringLiteral("编辑框_印章直径")));
    const QImage seal = window.SealPictures().Scaled(window.State().SealImage, diameter);
    if (seal.isNull()) return;
    const LayoutResult& at = window.State().Layout;
    canvas.DrawPicture(seal, at.SealLeft, at.SealTop, diameter, diameter, qRgb(255, 255, 255));
}
