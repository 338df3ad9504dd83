/*
 * Decides whether a certificate's size in millimetres fits a paper, allowing PaperFitToleranceMm
 * over on each side, either as the paper lies or turned. Over a printer's list of papers it names
 * the largest paper only when none fits, and it formats lengths for the messages.
 */
#include "certificate/PaperFit.h"

#include <cmath>

bool CertificateFitsPaper(QSizeF certificateMm, QSizeF paperMm) {
    // 297.4 x 210 fits a 297 x 210 paper, because each side may exceed the paper's by up to 0.5.
    return certificateMm.width() <= paperMm.width() + PaperFitToleranceMm &&
           certificateMm.height() <= paperMm.height() + PaperFitToleranceMm;
}

bool CertificateFitsPaperEitherWay(QSizeF certificateMm, QSizeF paperMm) {
    return CertificateFitsPaper(certificateMm, paperMm) || CertificateFitsPaper(certificateMm, paperMm.transposed());
}

std::optional<QSizeF> LargestPaperTooSmall(QSizeF certificateMm, const QList<QSizeF>& papersMm) {
    std::optional<QSizeF> largest;
    for (const QSizeF& paper : papersMm) {
        // Empty sizes are skipped, so a list holding only empty sizes gives nothing, as an empty
        // list does.
        if (paper.isEmpty()) continue;
        if (CertificateFitsPaperEitherWay(certificateMm, paper)) return std::nullopt;
        const QSizeF across = paper.width() >= paper.height() ? paper : paper.transposed();
        // Sizes are held longer side across, so 170 x 245 counts as 245 x 170. Area decides: of
        // 297 x 210 (62370) and 245 x 170 (41650), the first is kept.
        if (!largest || across.width() * across.height() > largest->width() * largest->height()) largest = across;
    }
    return largest;
}

QString MillimetreText(double millimetres) {
    const double tenths = std::round(millimetres * 10.0);
    // 296.96 rounds to 2970 tenths, a whole number, and reads "297". 215.94 rounds to 2159 tenths
    // and reads "215.9".
    if (std::fmod(tenths, 10.0) == 0.0) return QString::number(tenths / 10.0, 'f', 0);
    return QString::number(tenths / 10.0, 'f', 1);
}
