#include "printing/CertificatePage.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cmath>

#include "pictures/Pictures.h"
#include "printing/PrintCertificate.h"
#include "printing/PrinterServices.h"


namespace {
PrintFrame FrameOf(const CertificateDocument& document) {
    return {document.PaperWidthMm, document.PaperHeightMm, CertificateCanvasWidth, CertificateCanvasHeight};
}
}  // namespace

CertificateOnPage PlaceCertificate(const CertificateDocument& document, const LayoutResult& layout,
                                   const PrintUnitConverter& convert, const PrinterCalibration& calibration) {
    const PrintFrame frame = FrameOf(document);
    return {SealRectOnPage(frame, layout, convert, calibration),
            CanvasPictureRectOnPage(frame, layout, convert, calibration)};
}

PrintUnitConverter ConverterForResolution(double dotsPerInch) {
    return [dotsPerInch](int value, int mode) { return ConvertPageUnits(value, mode, dotsPerInch, dotsPerInch); };
}

void DrawCertificateOnPage(PrinterServices& printer, const CertificateDocument& document,
                           const CertificateLayout& layout, const QImage& seal, const PrinterCalibration& calibration) {
    const PrintFrame frame = FrameOf(document);
    const PrintUnitConverter convert = [&printer](int value, int mode) {
        return printer.ConvertPrintUnits(value, mode);
    };
    // The printer is asked for each rectangle just before it is drawn, seal first.
    const PageRect sealAt = SealRectOnPage(frame, layout.Result, convert, calibration);
    printer.DrawPictureOnPage(seal, sealAt.Left, sealAt.Top, sealAt.Width, sealAt.Height, WhiteTransparentCopyMode);
    // The texts go where the picture of the print canvas used to go, as text at the printer's
    // resolution, after the seal so that they lie over it.
    const PageRect canvasAt = CanvasPictureRectOnPage(frame, layout.Result, convert, calibration);
    printer.DrawTextsOnPage(layout, document.Settings.Typeface, document.Settings.TypeSize,
                            QSize(CertificateCanvasWidth, CertificateCanvasHeight), canvasAt);
}

const QImage& CertificatePagePainter::Seal(const CertificateDocument& document, QSize pixels) {
    if (document.SealImage == sealBytes_ && pixels == sealPixels_) return seal_;
    sealBytes_ = document.SealImage;
    sealPixels_ = pixels;
    seal_ = QImage();
    const QImage decoded = renderer_.DecodedSeal(document.SealImage);
    if (decoded.isNull() || pixels.isEmpty()) return seal_;
    QImage image = decoded.convertToFormat(QImage::Format_ARGB32);
    // Never more pixels than a 600-per-inch print needs, never more than the picture has.
    if (image.width() > pixels.width() || image.height() > pixels.height())
        image = image.scaled(image.size().boundedTo(pixels), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    for (int row = 0; row < image.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < image.width(); ++column)
            if ((line[column] & 0xFFFFFF) == 0xFFFFFF) line[column] = 0;
    }
    seal_ = image;
    return seal_;
}

const QImage& CertificatePagePainter::Paper(const CertificateDocument& document) {
    if (paperValid_ && document.BackgroundImage == paperBytes_) return paper_;
    paperBytes_ = document.BackgroundImage;
    paper_ = LoadPictureFor(document.BackgroundImage, PreviewPictureSize).picture;
    if (!paper_.isNull()) paper_ = paper_.convertToFormat(QImage::Format_RGB32);
    paperValid_ = true;
    return paper_;
}

void CertificatePagePainter::Paint(QPainter& painter, const CertificateDocument& document,
                                   const CertificateLayout& layout, PaperPicture picture) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (picture != PaperPicture::None) {
        const QImage& paper = Paper(document);
        const QRectF at = CertificateRectOnPage(FrameOf(document), NoCalibration);
        if (!paper.isNull() && !at.isEmpty()) {
            painter.save();
            if (picture == PaperPicture::Faint) painter.setOpacity(0.35);
            painter.drawImage(at, paper);
            painter.restore();
        }
    }

    const CertificateOnPage at =
        PlaceCertificate(document, layout.Result, ConverterForResolution(dotsPerInch_), NoCalibration);
    if (at.Seal.Width > 0 && at.Seal.Height > 0) {
        const double sealDots = std::min(dotsPerInch_, SealPrintDotsPerInch) / PageUnitsPerInch;
        const QSize pixels(std::max(1, RoundToPageUnits(at.Seal.Width * sealDots)),
                           std::max(1, RoundToPageUnits(at.Seal.Height * sealDots)));
        const QImage& seal = Seal(document, pixels);
        if (!seal.isNull()) painter.drawImage(QRectF(at.Seal.Left, at.Seal.Top, at.Seal.Width, at.Seal.Height), seal);
    }
    if (at.Canvas.Width > 0 && at.Canvas.Height > 0) {
        painter.translate(at.Canvas.Left, at.Canvas.Top);
        painter.scale(static_cast<double>(at.Canvas.Width) / CertificateCanvasWidth,
                      static_cast<double>(at.Canvas.Height) / CertificateCanvasHeight);
        renderer_.DrawTexts(painter, layout, document.Settings.Typeface, document.Settings.TypeSize);
    }
    painter.restore();
}
