#include "certificate/Layout.h"

#include <cmath>
#include <cstdint>

#include "certificate/TextUnits.h"

namespace {
// Truncation toward zero, clamped so that absurd settings cannot overflow.
int Truncate(double value) {
    if (!(value == value)) return 0;
    if (value >= 2147483647.0) return 2147483647;
    if (value <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(value);
}
}  // namespace

CertificateLayout LayOutCertificate(const CertificateSettings& settings, int canvasWidth, int canvasHeight,
                                    int canvasSize, int previewSize, int sealDiameter) {
    CertificateLayout layout;
    const double W = canvasWidth;
    const double H = canvasHeight;
    const double S = canvasSize;
    const double previewS = previewSize;

    const std::vector<QString> cells = TextUnits::BodyCells(settings.BodyPieces, 5);

    const int textTop = Truncate(H / 3 + settings.TopOffset);
    const int textLeft = Truncate(W / 11 + settings.LeftOffset);
    layout.Result.TextTop = textTop;
    layout.Result.TextLeft = textLeft;
    layout.Salutation = {textLeft, textTop, settings.SalutationName + settings.SalutationSuffix + QStringLiteral("\r\n")};

    // With no whole cell per line there is no body grid; the signature follows the salutation.
    const double pitch = previewS + 5;
    const int charsPerLine = pitch == 0 ? 0 : Truncate(settings.ContentWidth / pitch);
    const int cellCount = static_cast<int>(cells.size());
    int lineCount = 0;
    if (charsPerLine > 0) {
        const double remainder = std::fmod(static_cast<double>(cellCount), static_cast<double>(charsPerLine));
        lineCount = std::fabs(remainder) > 1e-7 ? static_cast<int>(std::floor(static_cast<double>(cellCount) / charsPerLine)) + 1
                                                : cellCount / charsPerLine;
    }
    layout.CharsPerLine = charsPerLine;
    layout.LineCount = lineCount;

    int nextLineTop = Truncate(textTop + previewS * 2);
    if (lineCount > 0) layout.BodyCells.reserve(static_cast<size_t>(lineCount) * static_cast<size_t>(charsPerLine));
    for (int line = 0; line < lineCount; ++line) {
        for (int cell = 0; cell < charsPerLine; ++cell) {
            const size_t index = static_cast<size_t>(line) * static_cast<size_t>(charsPerLine) + static_cast<size_t>(cell);
            layout.BodyCells.push_back(
                {Truncate(textLeft + cell * (S + 5)), nextLineTop, index < cells.size() ? cells[index] : QString()});
        }
        nextLineTop = Truncate(nextLineTop + S * 2);
    }

    const double signatureUnits = TextUnits::Count(settings.SignatureText);
    const double dateUnits = TextUnits::Count(settings.DateText);
    const int signatureLeft = Truncate(W - S * signatureUnits / 2 + settings.SignatureAcross - 150);
    const int signatureTop = Truncate(nextLineTop + S + settings.SignatureDown);
    layout.Signature = {signatureLeft, signatureTop, settings.SignatureText};
    layout.Date = {Truncate(signatureLeft + (S + 4) * signatureUnits / 4 - (S + 4) * dateUnits / 4),
                   Truncate(signatureTop + S + 15), settings.DateText};

    layout.Result.SealTop = Truncate(signatureTop + S - sealDiameter / 2.0 + settings.SealDown);
    layout.Result.SealLeft =
        Truncate(signatureLeft + (S + 4) * signatureUnits / 4 - sealDiameter / 2.0 + settings.SealAcross);
    return layout;
}

CertificateLayout LayOutCertificate(const CertificateDocument& document, int canvasWidth, int canvasHeight) {
    const int size = document.Settings.TypeSize;
    return LayOutCertificate(document.Settings, canvasWidth, canvasHeight, size, size, document.SealDiameter);
}
