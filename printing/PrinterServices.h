#pragma once
// The page operations printing needs. Page coordinates are PageUnits (0.1 mm) from the top-left
// corner of the printable area.

#include <QImage>
#include <QSize>
#include <QString>

#include "certificate/Layout.h"
#include "certificate/PrintGeometry.h"

class QWidget;

class PrinterServices {
public:
    virtual ~PrinterServices() = default;
    // Opens a job with its first page; false when none could be opened (cancelled, no printer).
    virtual bool StartPrintJob(QWidget* parent, bool showDialog, int paperKind, int orientation, int customWidth,
                               int customHeight) = 0;
    // mode 1/2: PageUnits → device pixels across/down; 3/4: device pixels → PageUnits. 0 without a job.
    virtual int ConvertPrintUnits(int value, int mode) = 0;
    // Stretches the picture into the rectangle; pixels of colour -copyMode are left out.
    virtual void DrawPictureOnPage(const QImage& picture, int left, int top, int width, int height,
                                   long long copyMode) = 0;
    // Draws the texts of a layout as text at the device's resolution, the canvas (its size in
    // canvas pixels) mapped onto `canvasOnPage`.
    virtual void DrawTextsOnPage(const CertificateLayout& layout, const QString& typeface, int typeSize,
                                 QSize canvas, const PageRect& canvasOnPage) = 0;
    virtual void EndPrintJob() = 0;
};
