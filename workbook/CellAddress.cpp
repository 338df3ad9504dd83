/*
 * Converts between cell references and row and column numbers. ParseChars reads the letters as a
 * base-26 number with no zero digit, then the decimal row, and checks each bound as every digit
 * arrives, so the ints never overflow. ColumnLetters and Format build the reverse, in lower case.
 */
#include "workbook/CellAddress.h"

namespace CellAddress {
namespace {
// The one reading of a reference, for the UTF-16 and the byte forms: letters, then digits,
// nothing else.
template <typename Char>
Cell ParseChars(const Char* text, std::size_t size) {
    std::size_t i = 0;
    int column = 0;
    while (i < size) {
        const auto c = text[i];
        int letter = 0;
        if (c >= 'a' && c <= 'z')
            letter = c - 'a' + 1;
        else if (c >= 'A' && c <= 'Z')
            letter = c - 'A' + 1;
        else
            break;
        // Worked example: "ab" gives 1 after 'a', then 1 * 26 + 2 = 28.
        column = column * 26 + letter;
        if (column > MaxColumn) return {};
        ++i;
    }
    // A reference needs letters and then at least one digit: "5" and "ab" both fail here.
    if (i == 0 || i == size) return {};
    int row = 0;
    for (; i < size; ++i) {
        const auto c = text[i];
        if (c < '0' || c > '9') return {};
        row = row * 10 + (c - '0');
        if (row > MaxRow) return {};
    }
    // Leading zeros pass ("a01" is row 1); row 0 does not.
    if (row == 0) return {};
    return {row, column};
}
}  // namespace

QString ColumnLetters(int column) {
    if (column < 1 || column > MaxColumn) return {};
    char16_t letters[3];
    int count = 0;
    while (column > 0) {
        // Taking the digit from column - 1 gives base 26 without a zero digit. For 28, 27 % 26 = 1
        // gives 'b', and then column becomes 1, which gives 'a'. The letters come out last-first,
        // so the loop below reverses them.
        const int digit = (column - 1) % 26;
        letters[count++] = static_cast<char16_t>(u'a' + digit);
        column = (column - 1) / 26;
    }
    QString result(count, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) result[i] = QChar(letters[count - 1 - i]);
    return result;
}

Cell Parse(QStringView address) {
    return ParseChars(address.utf16(), static_cast<std::size_t>(address.size()));
}

Cell Parse(std::string_view address) {
    return ParseChars(address.data(), address.size());
}

QString Format(int row, int column) {
    if (row < 1 || row > MaxRow) return {};
    const QString letters = ColumnLetters(column);
    if (letters.isEmpty()) return {};
    return letters + QString::number(row);
}
}  // namespace CellAddress
