#include "certificate/Layout.h"

#include <cmath>
#include <cstdint>

#include "certificate/GbkText.h"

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

    QByteArray body("  ");
    for (const QString& piece : settings.BodyPieces) body += Gbk::Encode(piece);

    const int textTop = Truncate(H / 3 + settings.TopOffset);
    const int textLeft = Truncate(W / 11 + settings.LeftOffset);
    layout.Result.TextTop = textTop;
    layout.Result.TextLeft = textLeft;
    layout.Salutation = {textLeft, textTop, settings.SalutationName + settings.SalutationSuffix + QStringLiteral("\r\n")};

    // With no whole cell per line there is no body grid; the signature follows the salutation.
    const double pitch = previewS + 5;
    const int charsPerLine = pitch == 0 ? 0 : Truncate(settings.ContentWidth / pitch);
    const int cellCount = static_cast<int>(body.size() / 2);
    int lineCount = 0;
    if (charsPerLine > 0) {
        const double remainder = std::fmod(static_cast<double>(cellCount), static_cast<double>(charsPerLine));
        lineCount = std::fabs(remainder) > 1e-7 ? static_cast<int>(std::floor(static_cast<double>(cellCount) / charsPerLine)) + 1
                                                : cellCount / charsPerLine;
    }
    layout.CharsPerLine = charsPerLine;
    layout.LineCount = lineCount;

    int nextLineTop = Truncate(textTop + previewS * 2);
    const qsizetype lineBytes = 2 * static_cast<qsizetype>(charsPerLine);
    if (lineCount > 0) layout.BodyCells.reserve(static_cast<size_t>(lineCount) * static_cast<size_t>(charsPerLine));
    for (int line = 0; line < lineCount; ++line) {
        const qsizetype lineStart = line * lineBytes;
        const QByteArray lineText = lineStart < body.size() ? body.mid(lineStart, lineBytes) : QByteArray();
        for (int cell = 0; cell < charsPerLine; ++cell) {
            const qsizetype cellStart = 2 * static_cast<qsizetype>(cell);
            const QByteArray cellBytes = cellStart < lineText.size() ? lineText.mid(cellStart, 2) : QByteArray();
            layout.BodyCells.push_back({Truncate(textLeft + cell * (S + 5)), nextLineTop, Gbk::Decode(cellBytes)});
        }
        nextLineTop = Truncate(nextLineTop + S * 2);
    }

    const double signatureBytes = Gbk::ByteLength(settings.SignatureText);
    const double dateBytes = Gbk::ByteLength(settings.DateText);
    const int signatureLeft = Truncate(W - S * signatureBytes / 2 + settings.SignatureAcross - 150);
    const int signatureTop = Truncate(nextLineTop + S + settings.SignatureDown);
    layout.Signature = {signatureLeft, signatureTop, settings.SignatureText};
    layout.Date = {Truncate(signatureLeft + (S + 4) * signatureBytes / 4 - (S + 4) * dateBytes / 4),
                   Truncate(signatureTop + S + 15), settings.DateText};

    layout.Result.SealTop = Truncate(signatureTop + S - sealDiameter / 2.0 + settings.SealDown);
    layout.Result.SealLeft =
        Truncate(signatureLeft + (S + 4) * signatureBytes / 4 - sealDiameter / 2.0 + settings.SealAcross);
    return layout;
}

CertificateLayout LayOutCertificate(const CertificateDocument& document, int canvasWidth, int canvasHeight) {
    const int size = document.Settings.TypeSize;
    return LayOutCertificate(document.Settings, canvasWidth, canvasHeight, size, size, document.SealDiameter);
}
