#pragma once
// Printing one certificate as one print job of one page: the seal straight from its picture, then
// the texts of the layout drawn as text over it, each where the print geometry puts it for the
// job's printer.

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"
#include "printing/CertificateJob.h"

class PrinterServices;
class QImage;
class QWidget;

// The seal is left out where it is white: pixels of colour -copyMode, RGB(255, 255, 255).
constexpr long long WhiteTransparentCopyMode = -16777215;

// The document on one page. `layout` is the document laid out on the print canvas; `seal` its
// decoded seal picture (null: no seal); `calibrations` gives the correction of the printer the
// user chooses. Printed when the result is JobStart::Opened and Failure is empty.
CertificateJob PrintCertificate(PrinterServices& printer, const CertificateDocument& document,
                                const CertificateLayout& layout, const QImage& seal,
                                const CalibrationLookup& calibrations, QWidget* dialogParent);
