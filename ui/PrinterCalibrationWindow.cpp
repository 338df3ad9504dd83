#include "ui/PrinterCalibrationWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "certificate/PrintGeometry.h"
#include "printing/CertificateJob.h"
#include "printing/PrintAlignmentPage.h"
#include "printing/PrinterServices.h"
#include "templates/TemplateStore.h"
#include "ui/Clock.h"
#include "ui/MainWindow.h"
#include "ui/MessageBoxes.h"

namespace {
QDoubleSpinBox* AddNumberBox(QWidget* parent, const QString& name, double minimum, double maximum,
                             const QString& suffix) {
    auto* box = new QDoubleSpinBox(parent);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setRange(minimum, maximum);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

double ScaleFromMeasurement(double measuredMm, int nominalMm) {
    // In tenths of a percent, as the scale boxes hold it: 243.8 mm of 245 is 99.5 %.
    return std::lround(measuredMm / nominalMm * 1000.0) / 10.0;
}

namespace {
int Tenths(const QDoubleSpinBox* box) {
    return static_cast<int>(std::lround(box->value() * 10.0));
}
}  // namespace

PrinterCalibrationWindow::PrinterCalibrationWindow(MainWindow& mainWindow)
    : QDialog(&mainWindow), mainWindow_(mainWindow), store_(mainWindow.Services_().TemplateDatabase) {
    setObjectName(QStringLiteral("打印校准窗口"));
    setWindowTitle(QStringLiteral("打印校准"));
    const CertificateDocument& document = mainWindow.Document();

    auto* explanation = new QLabel(
        QStringLiteral("先在普通白纸上打印校准页，把它叠在一张证书纸上对着光看，\n"
                       "再填入让两者重合所需的校正。校正按打印机分别保存，以后在这台打印机上的每一页都按它打印。"),
        this);
    explanation->setObjectName(QStringLiteral("标签_说明"));

    controls_.Printer = new QComboBox(this);
    controls_.Printer->setObjectName(QStringLiteral("组合框_打印机"));
    controls_.CertificateSize =
        new QLabel(QStringLiteral("%1 × %2 mm").arg(document.PaperWidthMm).arg(document.PaperHeightMm), this);
    controls_.CertificateSize->setObjectName(QStringLiteral("标签_证书尺寸"));
    controls_.PrintAlignmentPage = AddButton(this, QStringLiteral("按钮_打印校准页"), QStringLiteral("打印校准页"));

    auto* chosen = new QFormLayout;
    chosen->addRow(QStringLiteral("打印机"), controls_.Printer);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(controls_.CertificateSize);
    sizeRow->addStretch(1);
    sizeRow->addWidget(controls_.PrintAlignmentPage);
    chosen->addRow(QStringLiteral("证书尺寸"), sizeRow);

    auto* correction = new QGroupBox(QStringLiteral("校正"), this);
    correction->setObjectName(QStringLiteral("分组框_校正"));
    const double offsetMm = CalibrationOffsetLimit / 10.0;
    controls_.OffsetX =
        AddNumberBox(correction, QStringLiteral("数值框_横向偏移"), -offsetMm, offsetMm, QStringLiteral(" mm"));
    controls_.OffsetY =
        AddNumberBox(correction, QStringLiteral("数值框_纵向偏移"), -offsetMm, offsetMm, QStringLiteral(" mm"));
    controls_.ScaleX = AddNumberBox(correction, QStringLiteral("数值框_横向比例"), CalibrationScaleMin / 10.0,
                                    CalibrationScaleMax / 10.0, QStringLiteral(" %"));
    controls_.ScaleY = AddNumberBox(correction, QStringLiteral("数值框_纵向比例"), CalibrationScaleMin / 10.0,
                                    CalibrationScaleMax / 10.0, QStringLiteral(" %"));
    auto* numbers = new QFormLayout(correction);
    numbers->addRow(QStringLiteral("横向偏移（向右为正）"), controls_.OffsetX);
    numbers->addRow(QStringLiteral("纵向偏移（向下为正）"), controls_.OffsetY);
    numbers->addRow(QStringLiteral("横向比例"), controls_.ScaleX);
    numbers->addRow(QStringLiteral("纵向比例"), controls_.ScaleY);
    // The stock's width and height read off the alignment page's rulers give the scales: the
    // page's millimetre is the stock's once the scale is measured / nominal.
    auto* measuredWidth = AddNumberBox(correction, QStringLiteral("数值框_实测宽度"), 0, 1000, QStringLiteral(" mm"));
    auto* measuredHeight = AddNumberBox(correction, QStringLiteral("数值框_实测高度"), 0, 1000, QStringLiteral(" mm"));
    for (QDoubleSpinBox* measured : {measuredWidth, measuredHeight}) measured->setSpecialValueText(QStringLiteral("未量"));
    measuredWidth->setToolTip(QStringLiteral("在校准页的标尺上量得的证书纸宽度；填入后算出横向比例"));
    measuredHeight->setToolTip(QStringLiteral("在校准页的标尺上量得的证书纸高度；填入后算出纵向比例"));
    numbers->addRow(QStringLiteral("实测宽度"), measuredWidth);
    numbers->addRow(QStringLiteral("实测高度"), measuredHeight);
    // The page was printed with the scale shown when the measuring starts; correcting a typed
    // length computes from that scale again, never from the one the last length gave.
    const auto scaleFromMeasured = [this](QDoubleSpinBox* measuredBox, QDoubleSpinBox* scaleBox, int nominalMm) {
        auto printedWith = std::make_shared<double>(0.0);
        connect(measuredBox, &QDoubleSpinBox::valueChanged, this, [=](double measured) {
            if (measured <= 0 || nominalMm <= 0) {
                *printedWith = 0;
                return;
            }
            if (*printedWith <= 0) *printedWith = scaleBox->value();
            scaleBox->setValue(ScaleFromMeasurement(measured * *printedWith / 100.0, nominalMm));
        });
    };
    scaleFromMeasured(measuredWidth, controls_.ScaleX, document.PaperWidthMm);
    scaleFromMeasured(measuredHeight, controls_.ScaleY, document.PaperHeightMm);

    controls_.Defaults = AddButton(this, QStringLiteral("按钮_恢复默认"), QStringLiteral("恢复默认"));
    controls_.Confirm = AddButton(this, QStringLiteral("按钮_确定"), QStringLiteral("确定"));
    controls_.Cancel = AddButton(this, QStringLiteral("按钮_取消"), QStringLiteral("取消"));
    controls_.Confirm->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(controls_.Defaults);
    buttons->addStretch(1);
    buttons->addWidget(controls_.Confirm);
    buttons->addWidget(controls_.Cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(chosen);
    layout->addWidget(correction);
    layout->addLayout(buttons);
    // As large as its captions need, no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    PrinterServices* printer = mainWindow.Services_().Printer;
    if (printer) {
        controls_.Printer->addItems(printer->PrinterNames());
        const int current = controls_.Printer->findText(printer->PrinterName());
        if (current >= 0) controls_.Printer->setCurrentIndex(current);
    }
    const bool anyPrinter = controls_.Printer->count() > 0;
    if (!anyPrinter) controls_.Printer->setPlaceholderText(QStringLiteral("没有打印机"));
    for (QWidget* needsPrinter : std::initializer_list<QWidget*>{controls_.Printer, controls_.PrintAlignmentPage,
                                                                 correction, controls_.Defaults, controls_.Confirm})
        needsPrinter->setEnabled(anyPrinter);
    ShowPrinter(controls_.Printer->currentText());

    connect(controls_.Printer, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { ShowPrinter(name); });
    connect(controls_.PrintAlignmentPage, &QPushButton::clicked, this, [this] { PrintAlignmentPage(); });
    connect(controls_.Defaults, &QPushButton::clicked, this, [this] { Show(NoCalibration); });
    connect(controls_.Confirm, &QPushButton::clicked, this, [this] { SaveAndClose(); });
    connect(controls_.Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

PrinterCalibration PrinterCalibrationWindow::Shown() const {
    return {Tenths(controls_.OffsetX), Tenths(controls_.OffsetY), Tenths(controls_.ScaleX), Tenths(controls_.ScaleY)};
}

void PrinterCalibrationWindow::Show(const PrinterCalibration& calibration) {
    controls_.OffsetX->setValue(calibration.OffsetX / 10.0);
    controls_.OffsetY->setValue(calibration.OffsetY / 10.0);
    controls_.ScaleX->setValue(calibration.ScaleX / 10.0);
    controls_.ScaleY->setValue(calibration.ScaleY / 10.0);
}

void PrinterCalibrationWindow::ShowPrinter(const QString& name) {
    // What was entered for the printer shown so far stays until 确定 or 取消.
    if (!shownPrinter_.isEmpty()) entered_.insert(shownPrinter_, Shown());
    shownPrinter_ = name;
    const auto entered = entered_.constFind(name);
    Show(entered != entered_.cend() ? *entered : store_.Read(name));
}

void PrinterCalibrationWindow::PrintAlignmentPage() {
    const Services& services = mainWindow_.Services_();
    if (!services.Printer || shownPrinter_.isEmpty()) return;
    const CertificateDocument& document = mainWindow_.Document();
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        services.Messages->Information(this, InvalidCertificateSizeMessage());
        return;
    }
    const QString chosen = shownPrinter_;
    const PrinterCalibration shown = Shown();
    const CalibrationLookup stored = store_.Lookup();
    const CalibrationLookup calibrations = [chosen, shown, stored](const QString& name) {
        return name == chosen ? shown : stored(name);
    };
    services.Printer->SelectPrinter(chosen);
    const QDate today = services.Today ? services.Today->Today() : QDate::currentDate();
    const CertificateJob job = ::PrintAlignmentPage(*services.Printer, document, today, calibrations, this);
    if (!job.Failure.isEmpty()) {
        services.Messages->Information(this, PrintFailureMessage(job.Failure));
        return;
    }
    const QString refusal = PaperRefusalMessage(job, document.PaperWidthMm, document.PaperHeightMm);
    if (!refusal.isEmpty()) services.Messages->Information(this, refusal);
}

void PrinterCalibrationWindow::SaveAndClose() {
    if (!shownPrinter_.isEmpty()) entered_.insert(shownPrinter_, Shown());
    for (auto entered = entered_.cbegin(); entered != entered_.cend(); ++entered) {
        if (store_.Read(entered.key()) == entered.value()) continue;
        const PrinterCalibrationStore::SaveResult saved = store_.Save(entered.key(), entered.value());
        if (saved == PrinterCalibrationStore::SaveResult::Saved) continue;
        const QString why = saved == PrinterCalibrationStore::SaveResult::ReadOnly
                                ? QStringLiteral("模板数据库文件是只读的")
                                : QStringLiteral("模板数据库文件打不开或已损坏");
        mainWindow_.Services_().Messages->Information(
            this, QStringLiteral("打印校准无法保存：%1（%2）。打印机“%3”的新校正没有保存，"
                                 "打印时仍按以前保存的校正，从未保存过的不作校正。")
                      .arg(why, store_.DatabasePath(), entered.key()));
        return;
    }
    accept();
}

void OpenPrinterCalibration(MainWindow& mainWindow) {
    PrinterCalibrationWindow window(mainWindow);
    window.exec();
}

void ConnectPrinterCalibration(MainWindow& mainWindow) {
    QObject::connect(mainWindow.Controls().Calibrate, &QAction::triggered, &mainWindow,
                     [&mainWindow] { OpenPrinterCalibration(mainWindow); });
}
