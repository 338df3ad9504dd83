/*
 * Lets the user enter per-printer print corrections (offsets and scales in tenths of a millimetre
 * or of a percent), print an alignment page with them, and save them. Four CalibrationBox number
 * boxes hold the values as typed, and EntriesTaken refuses any text they cannot take before it is
 * used. ShowPrinter keeps each printer's entries in `entered_` while the user switches printers,
 * and otherwise shows what `store_` holds. SaveAndClose writes only the entries that differ from
 * the store or replace an unreadable one, and closes only when every write succeeds.
 */
#include "ui/PrinterCalibrationWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cmath>
#include <memory>
#include <optional>

#include "certificate/PrintGeometry.h"
#include "printing/CertificateJob.h"
#include "printing/PrintAlignmentPage.h"
#include "printing/PrinterServices.h"
#include "session/Clock.h"
#include "session/Session.h"
#include "templates/TemplateStore.h"
#include "ui/MessageBoxes.h"

namespace {
// A number box that keeps what was typed. A number it cannot take (out of range, more than one
// decimal) stays as typed - never rounded, cut to the range, or put back without a word - and
// the window refuses it with a message when it is to be used.
class CalibrationBox final : public QDoubleSpinBox {
public:
    CalibrationBox(QWidget* parent, int minimumTenths, int maximumTenths)
        : QDoubleSpinBox(parent), minimum_(minimumTenths), maximum_(maximumTenths) {}

    // The number the text shows, in tenths; nothing when the box cannot take it.
    std::optional<int> Tenths() const { return TenthsOf(lineEdit()->text()); }
    // What was typed, without the unit.
    QString Typed() const { return Number(lineEdit()->text()); }

protected:
    // Keystrokes leaving text the pattern cannot reach, such as letters, are refused outright
    // (Invalid). A number with more than one decimal or out of range is Intermediate, so it stays
    // in the box as typed. For example, "1.25" matches the loose pattern but not the one-decimal
    // form in TenthsOf.
    QValidator::State validate(QString& text, int&) const override {
        // The special text ("未量" on the measured boxes) stands for the minimum value and must be
        // accepted as it is.
        if (!specialValueText().isEmpty() && text == specialValueText()) return QValidator::Acceptable;
        const QString number = Number(text);
        // A lone sign or an empty box is a number still being typed, not a refusal.
        if (number.isEmpty() || number == QStringLiteral("-") || number == QStringLiteral("+"))
            return QValidator::Intermediate;
        static const QRegularExpression numeric(QStringLiteral("^[+-]?\\d*\\.?\\d*$"));
        if (!numeric.match(number).hasMatch()) return QValidator::Invalid;
        return TenthsOf(text) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    // Left empty so the spin box never rewrites a text it cannot take.
    void fixup(QString&) const override {}
    // The spin box would put the last good value back on leaving the box or on Enter.
    void focusOutEvent(QFocusEvent* event) override {
        // QDoubleSpinBox's handler would put the previous value back; only QWidget's runs while
        // the text is not acceptable.
        if (hasAcceptableInput())
            QDoubleSpinBox::focusOutEvent(event);
        else
            QWidget::focusOutEvent(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!hasAcceptableInput() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            // Ignored, the key passes up to the dialog, which presses the default button 确定.
            // SaveAndClose then shows the message through EntriesTaken.
            event->ignore();  // to the window's default button, which refuses the number
            return;
        }
        QDoubleSpinBox::keyPressEvent(event);
    }

private:
    // Strips the trimmed suffix, so with " mm" the text "12.5 mm" gives "12.5".
    QString Number(const QString& text) const {
        QString number = text.trimmed();
        const QString unit = suffix().trimmed();
        if (!unit.isEmpty() && number.endsWith(unit)) number.chop(unit.size());
        return number.trimmed();
    }
    // Sign, whole part and at most one decimal. Traces: "-2.5" gives -25, ".5" gives 5, "3." gives
    // 30, and "." or "" gives nothing. The limit of six whole digits keeps whole * 10 + tenth at
    // most 9999999, well within int.
    std::optional<int> TenthsOf(const QString& text) const {
        static const QRegularExpression form(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d?))?$"));
        const QRegularExpressionMatch match = form.match(Number(text));
        if (!match.hasMatch() || (match.captured(2).isEmpty() && match.captured(3).isEmpty())) return std::nullopt;
        if (match.captured(2).size() > 6) return std::nullopt;
        const int whole = match.captured(2).isEmpty() ? 0 : match.captured(2).toInt();
        const int tenth = match.captured(3).isEmpty() ? 0 : match.captured(3).toInt();
        const int tenths = (whole * 10 + tenth) * (match.captured(1) == QStringLiteral("-") ? -1 : 1);
        // The range is checked in tenths against the constructor's limits, not against the spin
        // box's own range.
        if (tenths < minimum_ || tenths > maximum_) return std::nullopt;
        return tenths;
    }
    int minimum_;
    int maximum_;
};

// Range, one decimal and 0.1 steps are set in the box's units: tenths divided by ten, so -300 to
// 300 becomes -30.0 to 30.0.
CalibrationBox* AddNumberBox(QWidget* parent, const QString& name, int minimumTenths, int maximumTenths,
                             const QString& suffix) {
    auto* box = new CalibrationBox(parent, minimumTenths, maximumTenths);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setSingleStep(0.1);
    box->setRange(minimumTenths / 10.0, maximumTenths / 10.0);
    box->setSuffix(suffix);
    box->setAlignment(Qt::AlignRight);
    box->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    return box;
}

// Only 确定, made default in the constructor, takes Enter; the other buttons must not press
// themselves on Enter.
QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

// The caller passes only a positive nominal length, since a zero nominal would divide by zero.
// Example: 244.0 of 245 gives 995.9, rounded to 996, which is 99.6 %.
double ScaleFromMeasurement(double measuredMm, int nominalMm) {
    // In tenths of a percent, as the scale boxes hold it: 243.8 mm of 245 is 99.5 %.
    return std::lround(measuredMm / nominalMm * 1000.0) / 10.0;
}

namespace {
// Every box passed here is made by AddNumberBox, so the cast holds. When the text cannot be taken,
// the box's last accepted value is used, rounded to tenths.
int Tenths(const QDoubleSpinBox* box) {
    const std::optional<int> typed = static_cast<const CalibrationBox*>(box)->Tenths();
    return typed ? *typed : static_cast<int>(std::lround(box->value() * 10.0));
}
}  // namespace

// `store_` opens the calibration store on the template database. The paper size shown and the
// nominal lengths for the scale boxes are read once, from the session's document at construction.
PrinterCalibrationWindow::PrinterCalibrationWindow(Session& session, const Services& services, QWidget* parent)
    : QDialog(parent), session_(session), services_(services), store_(services.TemplateDatabase) {
    setObjectName(QStringLiteral("打印校准窗口"));
    setWindowTitle(QStringLiteral("打印校准"));
    const CertificateDocument& document = session.Document();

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
    controls_.OffsetX = AddNumberBox(correction, QStringLiteral("数值框_横向偏移"), -CalibrationOffsetLimit,
                                     CalibrationOffsetLimit, QStringLiteral(" mm"));
    controls_.OffsetY = AddNumberBox(correction, QStringLiteral("数值框_纵向偏移"), -CalibrationOffsetLimit,
                                     CalibrationOffsetLimit, QStringLiteral(" mm"));
    controls_.ScaleX = AddNumberBox(correction, QStringLiteral("数值框_横向比例"), CalibrationScaleMin,
                                    CalibrationScaleMax, QStringLiteral(" %"));
    controls_.ScaleY = AddNumberBox(correction, QStringLiteral("数值框_纵向比例"), CalibrationScaleMin,
                                    CalibrationScaleMax, QStringLiteral(" %"));
    controls_.ReadProblem = new QLabel(this);
    controls_.ReadProblem->setObjectName(QStringLiteral("标签_校正读不出"));
    controls_.ReadProblem->setWordWrap(true);
    QPalette warning = controls_.ReadProblem->palette();
    warning.setColor(QPalette::WindowText, QColor(190, 0, 0));
    controls_.ReadProblem->setPalette(warning);
    controls_.ReadProblem->hide();
    auto* numbers = new QFormLayout(correction);
    numbers->addRow(QStringLiteral("横向偏移（向右为正）"), controls_.OffsetX);
    numbers->addRow(QStringLiteral("纵向偏移（向下为正）"), controls_.OffsetY);
    numbers->addRow(QStringLiteral("横向比例"), controls_.ScaleX);
    numbers->addRow(QStringLiteral("纵向比例"), controls_.ScaleY);
    // The stock's width and height read off the alignment page's rulers give the scales: the
    // page's millimetre is the stock's once the scale is measured / nominal.
    auto* measuredWidth = AddNumberBox(correction, QStringLiteral("数值框_实测宽度"), 0, 10000, QStringLiteral(" mm"));
    auto* measuredHeight = AddNumberBox(correction, QStringLiteral("数值框_实测高度"), 0, 10000, QStringLiteral(" mm"));
    for (QDoubleSpinBox* measured : {measuredWidth, measuredHeight})
        measured->setSpecialValueText(QStringLiteral("未量"));
    measuredWidth->setToolTip(QStringLiteral("在校准页的标尺上量得的证书纸宽度；填入后算出横向比例"));
    measuredHeight->setToolTip(QStringLiteral("在校准页的标尺上量得的证书纸高度；填入后算出纵向比例"));
    numbers->addRow(QStringLiteral("实测宽度"), measuredWidth);
    numbers->addRow(QStringLiteral("实测高度"), measuredHeight);
    // The page was printed with the scale shown when the measuring starts; correcting a typed
    // length computes from that scale again, never from the one the last length gave.
    const auto scaleFromMeasured = [this](QDoubleSpinBox* measuredBox, QDoubleSpinBox* scaleBox, int nominalMm) {
        // Shared by the connected lambda's copies: 0 means no measuring is under way, otherwise it
        // is the scale the page was printed with.
        auto printedWith = std::make_shared<double>(0.0);
        connect(measuredBox, &QDoubleSpinBox::valueChanged, this, [=](double measured) {
            // A measured box back at its minimum shows "未量" and ends the measuring, so the next
            // length starts from the scale shown again.
            if (measured <= 0 || nominalMm <= 0) {
                *printedWith = 0;
                return;
            }
            if (*printedWith <= 0) *printedWith = scaleBox->value();
            // measured × printedWith / 100 turns a ruler reading into true millimetres. For
            // example, with 100.0 shown and 243.8 measured on 245, the scale becomes 99.5. A
            // corrected 244.0 still computes from 100.0 and gives 99.6, not from 99.5.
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
    layout->addWidget(controls_.ReadProblem);
    layout->addLayout(buttons);
    // As large as its captions need, no larger.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    PrinterServices* printer = services_.Printer;
    if (printer) {
        // The first name added becomes current. It is replaced by the printer's current name only
        // when that name is in the list.
        controls_.Printer->addItems(printer->PrinterNames());
        const int current = controls_.Printer->findText(printer->PrinterName());
        if (current >= 0) controls_.Printer->setCurrentIndex(current);
    }
    const bool anyPrinter = controls_.Printer->count() > 0;
    if (!anyPrinter) controls_.Printer->setPlaceholderText(QStringLiteral("没有打印机"));
    // Without any printer, everything but 取消 is disabled and nothing can be saved.
    for (QWidget* needsPrinter : std::initializer_list<QWidget*>{controls_.Printer, controls_.PrintAlignmentPage,
                                                                 correction, controls_.Defaults, controls_.Confirm})
        needsPrinter->setEnabled(anyPrinter);
    // Called directly because the change signal is connected only below. With no printer, the name
    // is empty and `shownPrinter_` stays empty.
    ShowPrinter(controls_.Printer->currentText());

    connect(controls_.Printer, &QComboBox::currentTextChanged, this,
            [this](const QString& name) { ShowPrinter(name); });
    connect(controls_.PrintAlignmentPage, &QPushButton::clicked, this, [this] { PrintAlignmentPage(); });
    // Only shows the defaults; nothing is stored until 确定.
    connect(controls_.Defaults, &QPushButton::clicked, this, [this] { Show(NoCalibration); });
    connect(controls_.Confirm, &QPushButton::clicked, this, [this] { SaveAndClose(); });
    connect(controls_.Cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Offsets first, then scales, each in tenths. A box whose text cannot be taken contributes its
// last accepted value, so callers check EntriesTaken first.
PrinterCalibration PrinterCalibrationWindow::Shown() const {
    return {Tenths(controls_.OffsetX), Tenths(controls_.OffsetY), Tenths(controls_.ScaleX), Tenths(controls_.ScaleY)};
}

// setValue rewrites each box's text, so a refused typed text is replaced as well.
void PrinterCalibrationWindow::Show(const PrinterCalibration& calibration) {
    controls_.OffsetX->setValue(calibration.OffsetX / 10.0);
    controls_.OffsetY->setValue(calibration.OffsetY / 10.0);
    controls_.ScaleX->setValue(calibration.ScaleX / 10.0);
    controls_.ScaleY->setValue(calibration.ScaleY / 10.0);
}

// Checks the boxes in order and stops at the first one it cannot take. It names that box, what was
// typed and the allowed range, then puts the focus there. Returns true only when all four can be
// taken.
bool PrinterCalibrationWindow::EntriesTaken() {
    const struct {
        QDoubleSpinBox* Box;
        const char16_t* Caption;
        const char16_t* Range;
    } boxes[] = {{controls_.OffsetX, u"横向偏移", u"-30.0 至 30.0 mm"},
                 {controls_.OffsetY, u"纵向偏移", u"-30.0 至 30.0 mm"},
                 {controls_.ScaleX, u"横向比例", u"95.0 至 105.0 %"},
                 {controls_.ScaleY, u"纵向比例", u"95.0 至 105.0 %"}};
    for (const auto& entry : boxes) {
        const auto* box = static_cast<const CalibrationBox*>(entry.Box);
        if (box->Tenths()) continue;
        services_.Messages->Information(
            this, QStringLiteral("%1填的“%2”不能用：可填 %3，最多一位小数。请改正后再试。")
                      .arg(QString::fromUtf16(entry.Caption), box->Typed(), QString::fromUtf16(entry.Range)));
        entry.Box->setFocus();
        return false;
    }
    return true;
}

void PrinterCalibrationWindow::ShowPrinter(const QString& name) {
    // What was entered for the printer shown so far stays until 确定 or 取消; a number the boxes
    // cannot take keeps that printer shown until it is put right.
    if (!shownPrinter_.isEmpty() && name != shownPrinter_ && !EntriesTaken()) {
        // Blocked so that putting the previous name back does not call ShowPrinter again.
        const QSignalBlocker blocker(controls_.Printer);
        controls_.Printer->setCurrentText(shownPrinter_);
        return;
    }
    // The shown printer's values are kept before switching, so returning to it later shows what
    // was typed, not what is stored.
    if (!shownPrinter_.isEmpty()) entered_.insert(shownPrinter_, Shown());
    shownPrinter_ = name;
    const auto entered = entered_.constFind(name);
    const StoredCalibration stored = store_.Find(name);
    Show(entered != entered_.cend() ? *entered : stored.Calibration);
    // Defaults shown in place of values that could not be read are said to be defaults.
    const bool unreadable = entered == entered_.cend() && stored.Found == StoredCalibration::State::Unreadable;
    controls_.ReadProblem->setText(
        unreadable
            ? QStringLiteral("打印机“%1”保存的校正读不出（%2），这里显示的是默认值。按“确定”将保存这里显示的值。")
                  .arg(name, stored.Problem)
            : QString());
    controls_.ReadProblem->setVisible(unreadable);
}

void PrinterCalibrationWindow::PrintAlignmentPage() {
    // Checks run in this order: a printer, a printable size, then the entries. Each refusal stops
    // before anything prints.
    if (!services_.Printer || shownPrinter_.isEmpty()) return;
    const CertificateDocument& document = session_.Document();
    if (!PrintableCertificateSize(document.PaperWidthMm, document.PaperHeightMm)) {
        services_.Messages->Information(this, InvalidCertificateSizeMessage());
        return;
    }
    if (!EntriesTaken()) return;
    // The page prints with the values shown, whether saved or not.
    session_.PrintAlignmentPage(shownPrinter_, Shown(), this);
}

void PrinterCalibrationWindow::SaveAndClose() {
    // With no printer shown there is nothing to check or add, and any entries already kept are
    // still saved.
    if (!shownPrinter_.isEmpty() && !EntriesTaken()) return;
    if (!shownPrinter_.isEmpty()) entered_.insert(shownPrinter_, Shown());
    for (auto entered = entered_.cbegin(); entered != entered_.cend(); ++entered) {
        // What the window shows is what is kept: unchanged values are not written again, values
        // that could not be read are written over.
        const StoredCalibration stored = store_.Find(entered.key());
        // An unreadable stored record is written even when the values match its defaults, so it
        // becomes readable again.
        if (stored.Found != StoredCalibration::State::Unreadable && stored.Calibration == entered.value()) continue;
        QString why;
        const PrinterCalibrationStore::SaveResult saved = store_.Save(entered.key(), entered.value(), &why);
        if (saved == PrinterCalibrationStore::SaveResult::Saved) continue;
        services_.Messages->Information(this, QStringLiteral("打印校准无法保存：%1（%2）。打印机“%3”的新校正没有保存，"
                                                             "打印时仍按以前保存的校正，从未保存过的不作校正。")
                                                  .arg(why, store_.DatabasePath(), entered.key()));
        // The window stays open after the first failed write. Printers written before it stay
        // saved, and the ones after it are not tried.
        return;
    }
    accept();
}
