#pragma once
// 程序功能 → 打印校准…: per printer, the correction of where it puts a page. The user prints the
// alignment page on plain paper, lays it over a sheet of the stock against the light and enters
// what it takes to bring the two together; 确定 keeps the corrections in the template database
// file, where every later print on that printer finds them.

#include <QDialog>
#include <QHash>

#include "certificate/PrinterCalibration.h"
#include "printing/PrinterCalibrationStore.h"
#include "ui/Services.h"

class Session;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;

struct PrinterCalibrationControls {
    QComboBox* Printer = nullptr;
    QLabel* CertificateSize = nullptr;
    QPushButton* PrintAlignmentPage = nullptr;
    QDoubleSpinBox* OffsetX = nullptr;
    QDoubleSpinBox* OffsetY = nullptr;
    QDoubleSpinBox* ScaleX = nullptr;
    QDoubleSpinBox* ScaleY = nullptr;
    QLabel* ReadProblem = nullptr;  // says that defaults are shown because the stored values could not be read
    QPushButton* Defaults = nullptr;
    QPushButton* Confirm = nullptr;
    QPushButton* Cancel = nullptr;
};

class PrinterCalibrationWindow : public QDialog {
    Q_OBJECT
public:
    PrinterCalibrationWindow(Session& session, const Services& services, QWidget* parent = nullptr);

    const PrinterCalibrationControls& Controls() const { return controls_; }
    // The correction the boxes show now.
    PrinterCalibration Shown() const;

    // 按钮_打印校准页: the alignment page on the chosen printer, with the correction the boxes
    // show (a printer chosen anew in the print dialog prints with its own stored correction).
    void PrintAlignmentPage();
    // 按钮_确定: keeps every printer's correction entered here; stays open when it cannot.
    void SaveAndClose();

private:
    // Whether every box holds a number it can take; if not, says which and what it takes.
    bool EntriesTaken();
    void ShowPrinter(const QString& name);
    void Show(const PrinterCalibration& calibration);

    Session& session_;
    Services services_;
    PrinterCalibrationStore store_;
    PrinterCalibrationControls controls_;
    QString shownPrinter_;
    QHash<QString, PrinterCalibration> entered_;  // by printer, what the boxes held for it
};

// Opens the window modally over the main window.
// The scale in percent (one decimal) that makes the alignment page's `nominalMm` millimetres as
// long as the `measuredMm` the user read off its ruler for the stock: 243.8 of 245 gives 99.5.
double ScaleFromMeasurement(double measuredMm, int nominalMm);
