/*
 * Looks up a paper row by its exact item text, giving nothing when no row matches.
 */
#include "certificate/PaperSizes.h"

std::optional<PaperSize> FindPaperSize(const QString& itemText) {
    for (const PaperSize& size : PaperSizeTable)
        if (itemText == QString::fromUtf16(size.ItemText)) return size;
    return std::nullopt;
}
