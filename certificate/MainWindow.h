#pragma once
// The program's one main window. The certificate settings live only as the texts of its controls;
// every layout pass reads them at the moment it runs.

#include <QMainWindow>

#include "app/ProgramState.h"
#include "app/Services.h"
#include "certificate/Layout.h"
#include "certificate/SealPictureCache.h"
#include "platform/FileDialogs.h"

class CanvasWidget;
class Canvas;
class QLineEdit;
class QComboBox;
class QPushButton;
class QGroupBox;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(ProgramState& state, const Services& services, QWidget* parent = nullptr);
    ~MainWindow() override;

    ProgramState& State() { return state_; }
    const Services& Services_() const { return services_; }

    CanvasWidget* CertificateCanvas() const { return certificateCanvas_; }
    CanvasWidget* PrintCanvas() const { return printCanvas_; }

    // A control by its name, e.g. Control<QLineEdit>(u"编辑框_主体1").
    template <class T>
    T* Control(const QString& name) const {
        return findChild<T*>(name);
    }
    QLineEdit* Box(const QString& name) const;
    QString BoxText(const QString& name) const;

    CertificateSettings ReadSettings() const;
    // RenderCertificate on the preview, then on the print canvas.
    void RedrawBoth();

    // The two open-file dialog components, `通用对话框1` (seals) and `通用对话框2` (samples).
    OpenFileDialog& SealDialog() { return sealDialog_; }
    OpenFileDialog& SampleDialog() { return sampleDialog_; }
    SealPictureCache& SealPictures() { return sealPictures_; }

    // Makes a picture the preview's background; a file that is not a picture changes nothing.
    void SetPreviewBackground(const QByteArray& bytes);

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

    void StepSetting(const QString& boxName, int direction);
    void PadBodyPiece(QLineEdit* box);

    ProgramState& state_;
    Services services_;
    CanvasWidget* certificateCanvas_ = nullptr;
    CanvasWidget* printCanvas_ = nullptr;
    OpenFileDialog sealDialog_;
    OpenFileDialog sampleDialog_;
    SealPictureCache sealPictures_;
    bool destroyingAnnounced_ = false;
};
