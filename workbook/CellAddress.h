#pragma once
// Spreadsheet cell addresses: column letters followed by a row number ("b3", "XFD1048576").
// Columns run 1..16384 (a..xfd), rows 1..1048576, the largest sheet an office program makes.

#include <QString>
#include <QStringView>

#include <string_view>

namespace CellAddress {
constexpr int MaxRow = 1048576;
constexpr int MaxColumn = 16384;

struct Cell {
    int row = 0;  // 1-based; 0 when the address was not understood
    int column = 0;
    bool valid() const { return row > 0 && column > 0; }
};

// Lower-case letters of a column: 1 -> "a", 27 -> "aa", 16384 -> "xfd"; empty outside 1..16384.
QString ColumnLetters(int column);
// "b3" or "B3" -> row 3, column 2. Anything else (no letters, no digits, signs, blanks, a column
// past xfd or a row past 1048576) gives an invalid cell.
Cell Parse(QStringView address);
// The same for the ASCII references inside workbook files.
Cell Parse(std::string_view address);
// Letters and row together: (3, 2) -> "b3"; empty when either is out of range.
QString Format(int row, int column);
}  // namespace CellAddress
