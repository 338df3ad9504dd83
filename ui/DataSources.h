#pragma once
// Binding certificate fields to spreadsheet columns and stepping through the records, on the
// main window's data controls.

#include "ui/ProgramState.h"

class MainWindow;

void FillSourceList(MainWindow& window, BindableField field);
void ChooseSource(MainWindow& window, BindableField field);
// Writes record i into the bound fields; the signature only while it is not kept.
void ShowRecord(MainWindow& window, int record);
void NextRecord(MainWindow& window);
void PreviousRecord(MainWindow& window);
void ExternalData(MainWindow& window);
void NoDataSource(MainWindow& window);
void ConnectDataSources(MainWindow& window);
