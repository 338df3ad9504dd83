#pragma once
class MainWindow;

// 导入EXCEL: opens the workbook through the spreadsheet operations, reads the used range's size
// and the header row's names, and keeps the connection open.
void ImportSpreadsheet(MainWindow& window);
// Records of the last import: the rows after the header up to the last row holding a value.
int RecordCount(const MainWindow& window);
