/*
 * Places every text of the certificate and the seal on the canvas, in pixels, from the settings
 * and the type size. Body pieces become cells, the cells are broken into lines, and each line
 * fills a row of fixed-pitch cells, where runs of one-unit characters merge into a single centred
 * text. The signature sits below the last body line, and the date and the seal are centred on the
 * signature's centre line.
 */
#include "certificate/Layout.h"

#include <cmath>
#include <cstdint>

#include "certificate/LineBreaking.h"
#include "certificate/Numbers.h"
#include "certificate/TextUnits.h"

namespace {
int Truncate(double value) {
    return Numbers::Truncated(value);
}

bool OfOneUnitCharacters(const QString& cell) {
    for (QChar c : cell)
        if (TextUnits::OfCharacter(c.unicode()) != 1) return false;
    return true;
}

bool Blank(const QString& cell) {
    return cell.trimmed().isEmpty();
}

// A run of cells holding one-unit characters (digits, Latin letters) is set as one text centred
// in the whole cells it fills, so that an odd count leaves no half cell empty on one side. Blank
// cells (the indent, a gap) are no part of a run.
void SpaceRunsEvenly(std::vector<PlacedText>& line, size_t first, size_t count) {
    const size_t end = first + count;
    size_t cell = first;
    while (cell < end) {
        // An empty cell passes OfOneUnitCharacters with no characters to test, so the Blank test
        // is what keeps it out of a run.
        if (!OfOneUnitCharacters(line[cell].Text) || Blank(line[cell].Text)) {
            ++cell;
            continue;
        }
        size_t runEnd = cell + 1;
        while (runEnd < end && OfOneUnitCharacters(line[runEnd].Text) && !Blank(line[runEnd].Text)) ++runEnd;
        // The run's first cell takes the texts and widths of the cells after it, and those are
        // left empty with width 0. Cells "2", "0", "2", "6" of width 25 become "2026" of width 100
        // followed by three empty cells.
        PlacedText& run = line[cell];
        for (size_t other = cell + 1; other < runEnd; ++other) {
            run.Text += line[other].Text;
            run.Width += line[other].Width;
            line[other].Text.clear();
            line[other].Width = 0;
        }
        run.Text = run.Text.trimmed();
        run.Centred = true;
        cell = runEnd;
    }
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

    // On a 600 x 400 canvas with no offsets, this is 400 / 3 = 133.3 down and 600 / 11 = 54.5
    // across, before truncation.
    const int textTop = Truncate(H / 3 + settings.TopOffset);
    const int textLeft = Truncate(W / 11 + settings.LeftOffset);
    layout.Result.TextTop = textTop;
    layout.Result.TextLeft = textLeft;
    layout.Salutation = {textLeft, textTop,
                         settings.SalutationName + settings.SalutationSuffix + QStringLiteral("\r\n")};

    // With no whole cell per line there is no body grid; the signature follows the salutation.
    const double pitch = previewS + 5;
    // Each cell takes the preview size plus a 5-pixel gap: a content width of 500 at size 20 gives
    // 500 / 25 = 20 cells per line.
    const int charsPerLine = pitch == 0 ? 0 : Truncate(settings.ContentWidth / pitch);
    const std::vector<BodyLine> lines =
        charsPerLine > 0 ? BreakBodyLines(cells, charsPerLine, settings.LineBreakRules) : std::vector<BodyLine>();
    const int lineCount = static_cast<int>(lines.size());
    layout.CharsPerLine = charsPerLine;
    layout.LineCount = lineCount;

    // The first body line starts two preview sizes below the salutation.
    int nextLineTop = Truncate(textTop + previewS * 2);
    if (lineCount > 0)
        layout.BodyCells.reserve(static_cast<size_t>(lineCount) * (static_cast<size_t>(charsPerLine) + 1));
    // Cell widths are differences of truncated lefts, so neighbouring cells meet with no gap or
    // overlap; at size 20 the lefts step by 25.
    const auto cellLeft = [&](int cell) { return Truncate(textLeft + cell * (S + 5)); };
    for (const BodyLine& line : lines) {
        const size_t lineStart = layout.BodyCells.size();
        for (int cell = 0; cell < charsPerLine; ++cell)
            layout.BodyCells.push_back({cellLeft(cell), nextLineTop,
                                        cell < line.Count ? cells[static_cast<size_t>(line.First + cell)] : QString(),
                                        cellLeft(cell + 1) - cellLeft(cell)});
        // Only the line's own cells are spaced; the empty cells padding the row out are left
        // alone.
        SpaceRunsEvenly(layout.BodyCells, lineStart, static_cast<size_t>(line.Count));
        // A hanging line draws one more cell, the one right after the line's cells, in a column
        // past the grid's last one.
        if (line.Hanging) {
            layout.BodyCells.push_back({cellLeft(charsPerLine), nextLineTop,
                                        cells[static_cast<size_t>(line.First + line.Count)],
                                        cellLeft(charsPerLine + 1) - cellLeft(charsPerLine)});
            SpaceRunsEvenly(layout.BodyCells, layout.BodyCells.size() - 1, 1);
        }
        nextLineTop = Truncate(nextLineTop + S * 2);
    }

    const double signatureUnits = TextUnits::Count(settings.SignatureText);
    const double dateUnits = TextUnits::Count(settings.DateText);
    // With W 600, S 20 and a signature of 8 units, the left edge is 600 - 80 - 150 = 370, plus
    // SignatureAcross.
    const int signatureLeft = Truncate(W - S * signatureUnits / 2 + settings.SignatureAcross - 150);
    // With no body lines, nextLineTop is still two preview sizes below the salutation, so the
    // signature follows the salutation.
    const int signatureTop = Truncate(nextLineTop + S + settings.SignatureDown);
    layout.Signature = {signatureLeft, signatureTop, settings.SignatureText};
    // Both texts are centred on one line: signature at 370, 8 units, date 12 units, S 20 gives 370
    // + 48 - 72 = 346.
    layout.Date = {Truncate(signatureLeft + (S + 4) * signatureUnits / 4 - (S + 4) * dateUnits / 4),
                   Truncate(signatureTop + S + 15), settings.DateText};

    // The seal's centre sits S below the signature's top and on the same centre line as the date,
    // before SealDown and SealAcross move it.
    layout.Result.SealTop = Truncate(signatureTop + S - sealDiameter / 2.0 + settings.SealDown);
    layout.Result.SealLeft =
        Truncate(signatureLeft + (S + 4) * signatureUnits / 4 - sealDiameter / 2.0 + settings.SealAcross);
    return layout;
}

CertificateLayout LayOutCertificate(const CertificateDocument& document, int canvasWidth, int canvasHeight) {
    const int size = document.Settings.TypeSize;
    // The document's type size serves as both the canvas size and the preview size.
    return LayOutCertificate(document.Settings, canvasWidth, canvasHeight, size, size, document.SealDiameter);
}
