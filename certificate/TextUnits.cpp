/*
 * Counts text units character by character, treating a surrogate pair as one character. It also
 * splits a body's pieces into two-unit cells, starting each piece on a fresh cell. Both walk the
 * text through the same character visitor, so a pair is never split across cells.
 */
#include "certificate/TextUnits.h"

namespace TextUnits {
namespace {
// Calls `visit(character, its text)` for every code point of the text.
template <class Visit>
void ForEachCharacter(QStringView text, Visit visit) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar unit = text[i];
        if (unit.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text[i + 1]), text.mid(i, 2));
            ++i;
        } else {
            // A lone surrogate is visited as its own code unit. Being at least 0x80, it counts as
            // two units.
            visit(static_cast<char32_t>(unit.unicode()), text.mid(i, 1));
        }
    }
}
}  // namespace

int Count(QStringView text) {
    int units = 0;
    ForEachCharacter(text, [&units](char32_t character, QStringView) { units += OfCharacter(character); });
    return units;
}

std::vector<QString> BodyCells(const QString* pieces, int pieceCount) {
    std::vector<QString> cells;
    QString cell;
    int used = 0;  // units of the cell being filled
    const auto completeCell = [&] {
        if (used == 1) cell += QLatin1Char(' ');
        cells.push_back(cell);
        cell.clear();
        used = 0;
    };
    const auto put = [&](char32_t character, QStringView text) {
        const int units = OfCharacter(character);
        // In "A中", A fills one unit; 中 would overrun the cell. So "A " is completed first, and "中"
        // fills the next cell whole.
        if (used + units > 2) completeCell();
        cell += text;
        used += units;
        if (used == 2) completeCell();
    };
    // The two leading blanks make exactly one cell, "  ", before any piece.
    put(U' ', u" ");
    put(U' ', u" ");
    for (int i = 0; i < pieceCount; ++i) {
        // An empty piece adds nothing and creates no cell. With pieces "AB" and "中" the cells are
        // "  ", "AB", "中".
        if (used != 0) completeCell();  // each piece starts on a whole cell
        ForEachCharacter(pieces[i], put);
    }
    if (used != 0) completeCell();
    return cells;
}
}  // namespace TextUnits
