#include "printing/PrintCertificate.h"

#include <QImage>

#include <algorithm>
#include <climits>

#include "printing/CertificatePage.h"
#include "printing/PrinterServices.h"

namespace {
int ToPageUnits(int millimetres) {
    return static_cast<int>(std::min<long long>(millimetres * 10LL, INT_MAX));
}
}  // namespace

bool PrintCertificate(PrinterServices& printer, const CertificateDocument& document,
                      const CertificateLayout& layout, const QImage& seal, QWidget* dialogParent) {
    const int widthMm = document.PaperWidthMm;
    const int heightMm = document.PaperHeightMm;
    if (!printer.StartPrintJob(dialogParent, true, PrintPaperKindA4, PrintOrientationLandscape,
                               ToPageUnits(widthMm), ToPageUnits(heightMm)))
        return false;

    DrawCertificateOnPage(printer, document, layout, seal);
    printer.EndPrintJob();
    return true;
}
