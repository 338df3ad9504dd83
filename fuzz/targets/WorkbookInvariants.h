#pragma once
// What every loaded sheet must satisfy, whatever bytes it came from; a breach aborts the run
// so that libFuzzer keeps the input.

#include <cstdlib>

#include "platform/workbook/Workbook.h"

inline void CheckLoadedSheet(const WorkbookLoad& load) {
    if (!load.sheet) {
        if (load.failure == WorkbookFailure::None || load.reason.isEmpty()) std::abort();
        return;
    }
    const LoadedSheet& s = *load.sheet;
    if (s.texts.empty() || !s.texts[0].isEmpty()) std::abort();
    if (!s.cells.empty() && s.isEmpty()) std::abort();
    const LoadedSheet::Cell* previous = nullptr;
    for (const LoadedSheet::Cell& cell : s.cells) {
        if (cell.text == 0 || cell.text >= s.texts.size()) std::abort();
        if (static_cast<int>(cell.row) < s.firstRow || static_cast<int>(cell.row) > s.lastRow) std::abort();
        if (static_cast<int>(cell.column) < s.firstColumn || static_cast<int>(cell.column) > s.lastColumn) std::abort();
        if (previous && (previous->row > cell.row || (previous->row == cell.row && previous->column >= cell.column)))
            std::abort();
        if (&s.Text(static_cast<int>(cell.row), static_cast<int>(cell.column)) != &s.texts[cell.text]) std::abort();
        previous = &cell;
    }
    if (!s.cells.empty() && s.lastValueRow != static_cast<int>(s.cells.back().row)) std::abort();
    // Addresses around and outside the used range answer without reading out of bounds.
    for (int row : {0, 1, s.firstRow, s.lastRow, s.lastRow + 1, 1048577})
        for (int column : {0, 1, s.firstColumn, s.lastColumn, s.lastColumn + 1, 16385}) (void)s.Text(row, column);
}
