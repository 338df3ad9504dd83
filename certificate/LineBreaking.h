#pragma once
// Where the body's lines break on its grid of two-unit cells. The pure grid fills every line with
// as many cells as it holds. The Chinese rules move the breaks, never a cell's content: a closing
// punctuation mark that would start a line hangs past the previous line's last cell (one a line),
// an opening bracket or quote that would end a line goes to the next one, and a number or Latin
// word (digits and letters with . , % : - inside) that would be cut goes whole to the next line
// when it fits on one. Cells after a moved break follow the grid from the next line's start.

#include <QString>

#include <vector>

struct BodyLine {
    int First = 0;         // index of the line's first cell
    int Count = 0;         // cells on the line, at most the cells a line holds
    bool Hanging = false;  // cell First + Count hangs past the line's last cell
    friend bool operator==(const BodyLine&, const BodyLine&) = default;
};

// The lines of `cells` (TextUnits::BodyCells) at `cellsPerLine` (at least 1) cells a line; with
// `rules` false the pure grid.
std::vector<BodyLine> BreakBodyLines(const std::vector<QString>& cells, int cellsPerLine, bool rules);

namespace LineBreaking {
bool MayNotStartLine(char32_t character);
bool MayNotEndLine(char32_t character);
}  // namespace LineBreaking
