#pragma once
// The program's one main window over the clerk's session. Its boxes are views of the certificate
// model: what the user types or steps goes to the model as an edit, what the model holds (written
// by the program, undone, redone) the boxes show, and every change of the model redraws the
// preview. Every control is reached through the typed members filled when the window is built.

#include <QDate>
#include <QMainWindow>
#include <array>
#include <functional>

#include "certificate/CertificateModel.h"
#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"
#include "session/Session.h"
#include "ui/FileDialogs.h"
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

// One of the seven data fields: the box a bound column writes and its data-source box.
struct DataFieldControls {
    BindableField Field;
    QLineEdit* Box = nullptr;
    PopupComboBox* SourceBox = nullptr;
};

// A numeric setting: its read-only box and the spin button that steps it.
struct NumberSetting {
    QLineEdit* Box = nullptr;
    SpinButton* Spin = nullptr;
};

struct MainWindowControls {
    PopupComboBox* Typeface = nullptr;
    NumberSetting ContentWidth, TypeSize, TopOffset, LeftOffset, SignatureDown, SignatureAcross, SealDown, SealAcross,
        SealDiameter;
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
    QCheckBox* LineBreakRules = nullptr;  // 标点避头尾
    std::array<DataFieldControls, BindableFieldCount> DataFields{};
    QMenu* ProgramMenu = nullptr;
    QAction* OpenDesign = nullptr;    // 打开方案…, Ctrl+O
    QAction* SaveDesign = nullptr;    // 保存方案, Ctrl+S
    QAction* SaveDesignAs = nullptr;  // 方案另存为…, Ctrl+Shift+S
    QMenu* RecentDesigns = nullptr;   // 最近的方案: an item per design, newest first
    QAction* Undo = nullptr;          // 撤销, Ctrl+Z
    QAction* Redo = nullptr;          // 重做, Ctrl+Shift+Z
    QAction* Calibrate = nullptr;
    QAction* BatchPrint = nullptr;  // 批量打印…, enabled once a workbook is imported
    QAction* Exit = nullptr;
    QAction* About = nullptr;
    QAction* Manual = nullptr;
};

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(Session& session, const Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    Session& Session_() { return session_; }
    const CertificateDocument& Document() const { return session_.Document(); }
    CertificateModel& Model() { return session_.Certificate(); }
    const Services& Services_() const { return services_; }
    const MainWindowControls& Controls() const { return controls_; }

    CanvasWidget* CertificateCanvas() const { return certificateCanvas_; }
    CanvasWidget* PrintCanvas() const { return printCanvas_; }

    // The two open-file dialog components, `通用对话框1` (seals) and `通用对话框2` (samples).
    OpenFileDialog& SealDialog() { return sealDialog_; }
    OpenFileDialog& SampleDialog() { return sampleDialog_; }

    // The size that shows the panels, the menu bar and the status bar whole.
    QSize FullSize() const;
    // Sizes the window to FullSize, or to the screen's available area where that is smaller (the
    // panels then scroll), and keeps it on the screen.
    void FitToScreen();

    // Asked when the close box is used; false keeps the window open (unsaved changes kept).
    std::function<bool()> MayClose;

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
    void ShowField(CertificateModel::Field field);
    void ModelChanged(const QList<CertificateModel::Field>& fields);
    void StartUp();
    QDate Today() const;
    void ShowDateMenu(const QPoint& at);

    void StepSetting(const NumberSetting& setting, CertificateModel::Field field, int direction, int times);
    void ShowHistory();
    void ConnectPaperRow();
    void ShowPaperKind();
    // The preview (and, unless only the type size changed, the print canvas) from the session's
    // layout of the certificate as it stands.
    void Redraw(bool printCanvasToo);
    void RenderOn(CanvasWidget& canvas, const CertificateLayout& layout);
    // The print canvas with the texts alone, as a certificate being printed lays them out.
    void DrawTextsOnPrintCanvas(const CertificateDocument& document, const CertificateLayout& layout);

    Session& session_;
    Services services_;
    MainWindowControls controls_;
    CanvasWidget* certificateCanvas_ = nullptr;
    CanvasWidget* printCanvas_ = nullptr;
    OpenFileDialog sealDialog_;
    OpenFileDialog sampleDialog_;
    CertificateRenderer renderer_;
    // The box that shows each text field of the model.
    std::array<QLineEdit*, CertificateModel::TextFieldCount> views_{};
    bool destroyingAnnounced_ = false;
};
