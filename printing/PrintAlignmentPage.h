#pragma once
// Printing the alignment page for the current certificate size as one job of one page, through
// the same dialog, paper checks and printer correction as a certificate.

#include <QDate>

#include "certificate/CertificateDocument.h"
#include "printing/CertificateJob.h"

class PrinterServices;
class QWidget;

// The document's size and seal position; `date` is printed on the page. Printed when the
// result is JobStart::Opened and Failure is empty.
CertificateJob PrintAlignmentPage(PrinterServices& printer, const CertificateDocument& document, const QDate& date,
                                  const CalibrationLookup& calibrations, QWidget* dialogParent);
