#pragma once
// Printing one certificate as one print job of one page: the seal straight from its picture, then
// the texts of the layout drawn as text over it, each where the print geometry puts it.

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"

class PrinterServices;
class QImage;
class QWidget;

// The seal is left out where it is white: pixels of colour -copyMode, RGB(255, 255, 255).
constexpr long long WhiteTransparentCopyMode = -16777215;

// Paper kind and orientation every job's print dialog starts with.
constexpr int PrintPaperKindA4 = 2;
constexpr int PrintOrientationLandscape = 1;

// The document on one page. `layout` is the document laid out on the print canvas; `seal` its
// decoded seal picture (null: no seal). False when no job was opened (cancelled, no printer).
bool PrintCertificate(PrinterServices& printer, const CertificateDocument& document,
                      const CertificateLayout& layout, const QImage& seal, QWidget* dialogParent);
