#include "printing/CertificateJob.h"

#include <algorithm>
#include <climits>

#include "certificate/PaperFit.h"
#include "printing/PrinterServices.h"

namespace {
int ToPageUnits(int millimetres) {
    return static_cast<int>(std::clamp<long long>(millimetres * 10LL, INT_MIN, INT_MAX));
}

QString SizeText(double width, double height) {
    return QStringLiteral("%1 × %2 mm").arg(MillimetreText(width), MillimetreText(height));
}

// The checks around opening a job, whichever kind of job `open` opens through the dialog.
CertificateJob StartJob(PrinterServices& printer, int widthMm, int heightMm, const CalibrationLookup& calibrations,
                        const std::function<bool()>& open) {
    CertificateJob job;
    const QSizeF certificate(widthMm, heightMm);
    // Before the dialog: no sense in choosing paper when the printer has none large enough.
    if (const auto largest = LargestPaperTooSmall(certificate, printer.PaperSizesOfPrinter())) {
        job.Result = JobStart::LargerThanPrinter;
        job.PrinterName = printer.PrinterName();
        job.PaperMm = *largest;
        return job;
    }
    if (!open()) {
        // Not a choice of the user's: a link where the file was to go, a folder not writable.
        job.Failure = printer.OpenFailure();
        return job;
    }
    // After the dialog: the paper and orientation the user chose.
    job.PrinterName = printer.PrinterName();
    const QSizeF paper = printer.JobPaperSize();
    if (!paper.isEmpty() && !CertificateFitsPaper(certificate, paper)) {
        printer.AbortPrintJob();
        job.Result = JobStart::LargerThanPaper;
        job.PaperMm = paper;
        return job;
    }
    const std::optional<PrinterCalibration> calibration =
        job.PrinterName.isEmpty() || !calibrations ? NoCalibration : calibrations(job.PrinterName);
    if (!calibration) {
        // Not to be printed uncorrected: the job goes as a cancelled one, with nothing drawn.
        printer.AbortPrintJob();
        return job;
    }
    job.Result = JobStart::Opened;
    job.Calibration = *calibration;
    return job;
}
}  // namespace

CertificateJob StartCertificateJob(PrinterServices& printer, int widthMm, int heightMm,
                                   const CalibrationLookup& calibrations, QWidget* dialogParent) {
    return StartJob(printer, widthMm, heightMm, calibrations, [&] {
        return printer.StartPrintJob(dialogParent, true, PrintPaperKindA4, PrintOrientationLandscape,
                                     ToPageUnits(widthMm), ToPageUnits(heightMm));
    });
}

CertificateJob StartBatchCertificateJob(PrinterServices& printer, int widthMm, int heightMm,
                                        const CalibrationLookup& calibrations, QWidget* dialogParent,
                                        const QString& jobName, int& copies) {
    copies = 1;
    return StartJob(printer, widthMm, heightMm, calibrations, [&] {
        return printer.StartBatchJob(dialogParent, jobName, PrintPaperKindA4, PrintOrientationLandscape,
                                     ToPageUnits(widthMm), ToPageUnits(heightMm), copies);
    });
}

QString PaperRefusalMessage(const CertificateJob& job, int widthMm, int heightMm) {
    const QString certificate = SizeText(widthMm, heightMm);
    const QString paper = SizeText(job.PaperMm.width(), job.PaperMm.height());
    switch (job.Result) {
        case JobStart::LargerThanPrinter:
            return QStringLiteral(
                       "证书尺寸超出纸张：证书 %1，打印机“%2”最大的纸张只有 %3。没有打印，请检查证书的宽和高。")
                .arg(certificate, job.PrinterName, paper);
        case JobStart::LargerThanPaper:
            return QStringLiteral(
                       "证书尺寸超出纸张：证书 %1，所选纸张 %2。没有打印，请检查证书的宽和高，或选择更大的纸张。")
                .arg(certificate, paper);
        case JobStart::Opened:
        case JobStart::NoJob:
            break;
    }
    return {};
}

QString InvalidCertificateSizeMessage() {
    return QStringLiteral("证书尺寸无效：宽度必须大于10毫米，高度必须大于15毫米。");
}

QString PrintFailureMessage(const QString& failure) {
    return QStringLiteral("打印失败：") + failure;
}
