#include "certificate/LineBreaking.h"

#include <algorithm>

namespace LineBreaking {
bool MayNotStartLine(char32_t c) {
    switch (c) {
        // Full-width stops, pauses and marks, the ellipsis and the two-dot leader.
        case U'。': case U'．': case U'，': case U'、': case U'；': case U'：': case U'？': case U'！':
        case U'…': case U'‥':
        // Closing brackets and quotes.
        case U'）': case U'】': case U'」': case U'』': case U'》': case U'〉': case U'”': case U'’':
        case U'〕': case U'］': case U'｝': case U'〗': case U'〙': case U'｣':
        // Their half-width forms.
        case U'.': case U',': case U';': case U':': case U'?': case U'!': case U')': case U']': case U'}':
        case U'｡': case U'､':
            return true;
        default:
            return false;
    }
}

bool MayNotEndLine(char32_t c) {
    switch (c) {
        case U'（': case U'【': case U'「': case U'『': case U'《': case U'〈': case U'“': case U'‘':
        case U'〔': case U'［': case U'｛': case U'〖': case U'〘': case U'｢':
        case U'(': case U'[': case U'{':
            return true;
        default:
            return false;
    }
}
}  // namespace LineBreaking

namespace {
using namespace LineBreaking;

bool IsWordCharacter(char32_t c) {
    return (c >= U'0' && c <= U'9') || (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}
// Kept with the word it stands in ("3.14", "1,000", "50%", "8:30", "2014-12").
bool IsWordJoiner(char32_t c) {
    return c == U'.' || c == U',' || c == U'%' || c == U':' || c == U'-';
}

char32_t FirstCharacter(const QString& cell) {
    if (cell.isEmpty()) return 0;
    return cell.size() > 1 && cell[0].isHighSurrogate() ? QChar::surrogateToUcs4(cell[0], cell[1]) : cell[0].unicode();
}

// The last character that is not the blank completing a cell.
char32_t LastCharacter(const QString& cell) {
    qsizetype end = cell.size();
    while (end > 0 && cell[end - 1] == QLatin1Char(' ')) --end;
    if (end == 0) return U' ';
    if (end > 1 && cell[end - 1].isLowSurrogate()) return QChar::surrogateToUcs4(cell[end - 2], cell[end - 1]);
    return cell[end - 1].unicode();
}

bool Continues(char32_t c) {
    return IsWordCharacter(c) || IsWordJoiner(c);
}

class Breaker {
public:
    Breaker(const std::vector<QString>& cells, int cellsPerLine) : cells_(cells), perLine_(cellsPerLine) {
        // Each cell's word: the run of cells joined by word characters across their edges. A
        // cell completed with a blank ends its word.
        const int n = Size();
        wordStart_.resize(static_cast<size_t>(n));
        wordEnd_.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            wordStart_[static_cast<size_t>(i)] = i > 0 && Joined(i - 1, i) ? wordStart_[static_cast<size_t>(i - 1)] : i;
        for (int i = n - 1; i >= 0; --i)
            wordEnd_[static_cast<size_t>(i)] = i + 1 < n && Joined(i, i + 1) ? wordEnd_[static_cast<size_t>(i + 1)] : i + 1;
    }

    int Size() const { return static_cast<int>(cells_.size()); }

    bool NoStart(int i) const { return MayNotStartLine(FirstCharacter(Cell(i))); }

    // A line may break before cell b (0 < b < size).
    bool MayBreakBefore(int b) const {
        if (NoStart(b) || MayNotEndLine(LastCharacter(Cell(b - 1)))) return false;
        // Inside a word that fits on one line.
        if (Joined(b - 1, b))
            return wordEnd_[static_cast<size_t>(b)] - wordStart_[static_cast<size_t>(b)] > perLine_;
        return true;
    }

private:
    const QString& Cell(int i) const { return cells_[static_cast<size_t>(i)]; }
    bool Joined(int a, int b) const {
        const QString& left = Cell(a);
        if (left.endsWith(QLatin1Char(' '))) return false;
        const char32_t last = LastCharacter(left);
        const char32_t first = FirstCharacter(Cell(b));
        // Two joiners alone ("..") do not make a word; a letter or digit on one side does.
        return Continues(last) && Continues(first) && (IsWordCharacter(last) || IsWordCharacter(first));
    }

    const std::vector<QString>& cells_;
    int perLine_;
    std::vector<int> wordStart_;
    std::vector<int> wordEnd_;
};
}  // namespace

std::vector<BodyLine> BreakBodyLines(const std::vector<QString>& cells, int cellsPerLine, bool rules) {
    std::vector<BodyLine> lines;
    if (cellsPerLine <= 0) return lines;
    const int size = static_cast<int>(cells.size());
    if (!rules) {
        for (int first = 0; first < size; first += cellsPerLine)
            lines.push_back({first, std::min(cellsPerLine, size - first), false});
        return lines;
    }
    const Breaker breaker(cells, cellsPerLine);
    int first = 0;
    while (first < size) {
        const int end = first + cellsPerLine;  // the grid's break
        if (end >= size) {
            lines.push_back({first, size - first, false});
            break;
        }
        if (breaker.MayBreakBefore(end)) {
            lines.push_back({first, cellsPerLine, false});
            first = end;
            continue;
        }
        // A closing mark at the next line's start hangs on this line, when what follows it may
        // start a line.
        if (breaker.NoStart(end) && (end + 1 >= size || breaker.MayBreakBefore(end + 1))) {
            lines.push_back({first, cellsPerLine, true});
            first = end + 1;
            continue;
        }
        // Otherwise the line ends earlier, at the last cell it may end with; where there is none,
        // the grid's break stands.
        int at = end - 1;
        while (at > first && !breaker.MayBreakBefore(at)) --at;
        if (at == first) at = end;
        lines.push_back({first, at - first, false});
        first = at;
    }
    return lines;
}
