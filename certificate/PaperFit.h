#pragma once
// Whether a certificate can land on a paper. The certificate's corner is the printable area's
// corner, so a certificate larger than the paper runs off it; one very much larger (2970 typed for
// 297) puts every text off the sheet and prints a blank page that looks like success.

#include <QList>
#include <QSizeF>
#include <QString>
#include <optional>

// Drivers give paper sizes in points, a few hundredths of a millimetre off the named size (A4 is
// 209.9 x 297.0 mm in many driver descriptions): a certificate that much larger still fits.
constexpr double PaperFitToleranceMm = 0.5;

// The certificate (width x height, mm) on the paper as the job orients it.
bool CertificateFitsPaper(QSizeF certificateMm, QSizeF paperMm);
// On the paper turned either way.
bool CertificateFitsPaperEitherWay(QSizeF certificateMm, QSizeF paperMm);
// When none of a printer's papers takes the certificate either way: the largest of them (by area,
// its longer side across), to name in the refusal. Nothing when one takes it or none is known.
std::optional<QSizeF> LargestPaperTooSmall(QSizeF certificateMm, const QList<QSizeF>& papersMm);
// A length in millimetres as the messages write it: "297", "215.9".
QString MillimetreText(double millimetres);
