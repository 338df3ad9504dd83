#pragma once
// Lengths, cuts and grid positions of certificate texts are counted in text units: a character
// that the Chinese code page (GBK) stores in one byte is one unit, every other character (a GBK
// double-byte character, a rare character outside GBK, an emoji) is two. For any GBK text this
// is exactly its byte count, so positions worked out in bytes stay the same.

#include <QString>
#include <QStringView>

#include <vector>

namespace TextUnits {
// The units of one character (a Unicode code point). GBK's one-byte characters are ASCII's and
// the euro sign (0x80 in the Chinese code page).
constexpr int OfCharacter(char32_t character) {
    return character < 0x80 || character == 0x20AC ? 1 : 2;
}

// The units of a whole text; a surrogate pair is one character.
int Count(QStringView text);

// The body set on a grid of two-unit cells: two blanks, then each piece in turn, each starting
// on a whole cell. A two-unit character never starts in a cell's second unit: that cell is
// completed with a blank and the character starts the next one. The last cell is completed with
// a blank too. Read in order, the cells give back the pieces with only these blanks added.
std::vector<QString> BodyCells(const QString* pieces, int pieceCount);
}  // namespace TextUnits
