#pragma once

class MainWindow;

// 导入EXCEL: asks for the workbook and its header row, loads the workbook's first sheet, reads
// the used range's size and the header row's names, and keeps the sheet for the data sources.
// Bound fields follow their column headings into the new sheet and show its first record; a
// workbook that cannot be read leaves the earlier import as it was.
void ImportSpreadsheet(MainWindow& window);

// After a workbook was loaded and its fields bound (an import, or a design opened with its
// roster): the bound fields show the first record, the source boxes and 批量打印… are enabled.
void ShowImportedRoster(MainWindow& window);
