#pragma once
// The program's one main window. It owns the certificate document and updates it from each box's
// change event at once, then redraws the preview; the boxes keep exactly what was written into
// them. Every control is reached through the typed members filled when the window is built.

#include <QMainWindow>

#include <array>

#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"
#include "ui/FileDialogs.h"
#include "ui/ProgramState.h"
#include "ui/Services.h"

class CanvasWidget;
class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class PopupComboBox;
class SpinButton;

// One of the seven data fields: the box a bound column writes, its data-source box, and the box
// that the template column of the same number reads and writes (for the salutation that is the
// suffix, for every other field its own box).
struct DataFieldControls {
    BindableField Field;
    QLineEdit* Box = nullptr;
    PopupComboBox* SourceBox = nullptr;
    QLineEdit* TemplateBox = nullptr;
};

// A numeric setting: its read-only box and the spin button that steps it.
struct NumberSetting {
    QLineEdit* Box = nullptr;
    SpinButton* Spin = nullptr;
};

struct MainWindowControls {
    PopupComboBox* Typeface = nullptr;
    NumberSetting ContentWidth, TypeSize, TopOffset, LeftOffset, SignatureDown, SignatureAcross, SealDown,
        SealAcross, SealDiameter;
    QRadioButton* NoDataSource = nullptr;
    QRadioButton* ExternalData = nullptr;
    QPushButton* ImportWorkbook = nullptr;
    QPushButton* PreviousRecord = nullptr;
    QPushButton* NextRecord = nullptr;
    QPushButton* SaveTemplate = nullptr;
    QPushButton* ChooseTemplate = nullptr;
    QPushButton* ImportSeal = nullptr;
    QPushButton* ImportSample = nullptr;
    QPushButton* Print = nullptr;
    QPushButton* PrintAll = nullptr;
    PopupComboBox* PaperKind = nullptr;
    QLineEdit* PaperWidth = nullptr;
    QLineEdit* PaperHeight = nullptr;
    QLineEdit* SalutationName = nullptr;
    QLineEdit* SalutationSuffix = nullptr;
    QLineEdit* Signature = nullptr;
    QLineEdit* Date = nullptr;
    std::array<QLineEdit*, 5> Body{};
    QCheckBox* KeepSignature = nullptr;
    std::array<DataFieldControls, BindableFieldCount> DataFields{};
    QMenu* ProgramMenu = nullptr;
    QAction* Calibrate = nullptr;
    QAction* Exit = nullptr;
    QAction* About = nullptr;
    QAction* Manual = nullptr;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ProgramState& state, const Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramState& State() { return state_; }
    const CertificateDocument& Document() const { return state_.Certificate.Document; }
    const Services& Services_() const { return services_; }
    const MainWindowControls& Controls() const { return controls_; }

    CanvasWidget* CertificateCanvas() const { return certificateCanvas_; }
    CanvasWidget* PrintCanvas() const { return printCanvas_; }
    CertificateRenderer& Renderer() { return renderer_; }

    // RenderCertificate on the preview, then on the print canvas.
    void RedrawBoth();
    // The preview only (the type size's spin button redraws nothing else).
    void RedrawPreview();
    // The print canvas with the texts alone, as printing lays them out; returns that layout.
    CertificateLayout DrawTextsOnPrintCanvas();

    // The two open-file dialog components, `通用对话框1` (seals) and `通用对话框2` (samples).
    OpenFileDialog& SealDialog() { return sealDialog_; }
    OpenFileDialog& SampleDialog() { return sampleDialog_; }

    // Makes a picture the preview's background. A picture that cannot be used changes nothing;
    // the reason is returned (empty on success).
    QString SetPreviewBackground(const QByteArray& bytes);
    // Replaces the seal picture (possibly with nothing) and redraws both canvases.
    void SetSealImage(const QByteArray& bytes);

signals:
    // MainWindow is about to go away: the destruction step runs here.
    void AboutToBeDestroyed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildSettingsPanel(QWidget* client);
    void BuildPreviewPanel(QWidget* client);
    void BuildTextPanel(QWidget* client);
    void BuildMenus();
    void ConnectCertificateHandlers();
    void StartUp();

    void StepSetting(const NumberSetting& setting, int direction, int times);
    void RenderOn(CanvasWidget& canvas, const CertificateLayout& layout);

    ProgramState& state_;
    Services services_;
    MainWindowControls controls_;
    CanvasWidget* certificateCanvas_ = nullptr;
    CanvasWidget* printCanvas_ = nullptr;
    OpenFileDialog sealDialog_;
    OpenFileDialog sampleDialog_;
    CertificateRenderer renderer_;
    bool destroyingAnnounced_ = false;
};
