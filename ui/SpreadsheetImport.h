#pragma once

class MainWindow;

// 导入EXCEL: asks for the workbook and its header row, loads the workbook's first sheet, reads
// the used range's size and the header row's names, and keeps the sheet for the data sources.
void ImportSpreadsheet(MainWindow& window);
