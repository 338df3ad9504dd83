#pragma once
// Opening the print job for a certificate-sized page, with the two things every such job must
// settle before anything is drawn: that the certificate fits the paper, and which correction the
// job's printer needs. Every page that carries a certificate (one certificate, a batch, the
// alignment page) starts here.

#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

#include "certificate/PrinterCalibration.h"

class PrinterServices;
class QWidget;

// A printer's correction by the printer's name: the stored one, or NoCalibration. The empty name
// (a PDF file) has none. Nothing when the job must not print: the stored correction could not be
// read and the user chose not to print without it.
using CalibrationLookup = std::function<std::optional<PrinterCalibration>(const QString& printerName)>;

enum class JobStart {
    Opened,             // a job with its first page is open
    NoJob,              // dialog cancelled, no printer
    LargerThanPrinter,  // refused before the dialog: no paper of the printer takes the certificate
    LargerThanPaper,    // refused after the dialog: the chosen paper is smaller; the job was dropped
};

struct CertificateJob {
    JobStart Result = JobStart::NoJob;
    QString PrinterName;             // the job's printer (empty: a PDF file), or the refusing one
    QSizeF PaperMm;                  // the paper too small for the certificate, when refused
    PrinterCalibration Calibration;  // the job's printer's correction, when opened
    // Opened and drawn, but not printed at its end (PrinterServices::EndPrintJob): why. Empty when
    // the job went out, or was never ended.
    QString Failure;
};

// Paper kind and orientation every job's print dialog starts with.
constexpr int PrintPaperKindA4 = 2;
constexpr int PrintOrientationLandscape = 1;

// Opens a job for a certificate of widthMm x heightMm through the print dialog (A4 landscape,
// the certificate's size as the custom size).
CertificateJob StartCertificateJob(PrinterServices& printer, int widthMm, int heightMm,
                                   const CalibrationLookup& calibrations, QWidget* dialogParent);

// The same for a batch run's job of many pages (PrinterServices::StartBatchJob): one dialog for
// the run, `jobName` in the print queue, the copies chosen there handed back in `copies`.
CertificateJob StartBatchCertificateJob(PrinterServices& printer, int widthMm, int heightMm,
                                        const CalibrationLookup& calibrations, QWidget* dialogParent,
                                        const QString& jobName, int& copies);

// What to tell the user about a certificate too small to make a page (PrintableCertificateSize).
QString InvalidCertificateSizeMessage();

// What to tell the user about a refused job ("证书尺寸超出纸张：…" with both sizes); empty for
// a job that opened or was cancelled.
QString PaperRefusalMessage(const CertificateJob& job, int widthMm, int heightMm);

// What to tell the user about a job that did not get out at its end: "打印失败：" and the reason
// EndPrintJob gave.
QString PrintFailureMessage(const QString& failure);
