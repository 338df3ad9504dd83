#pragma once
// Printing one certificate as one print job of one page: the page painter draws the document on
// the job's page where the print geometry puts it for the job's printer.

#include "certificate/CertificateDocument.h"
#include "certificate/Layout.h"
#include "printing/CertificateJob.h"

class CertificateRenderer;
class PrinterServices;
class QWidget;

// The document on one page. `layout` is the document laid out on the canvas; `calibrations`
// gives the correction of the printer the user chooses. Printed when the result is
// JobStart::Opened and Failure is empty.
CertificateJob PrintCertificate(PrinterServices& printer, CertificateRenderer& renderer,
                                const CertificateDocument& document, const CertificateLayout& layout,
                                const CalibrationLookup& calibrations, QWidget* dialogParent);
