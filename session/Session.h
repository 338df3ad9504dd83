#pragma once
// The clerk's session: everything that outlives one command - the certificate, the roster and its
// bindings, the design being worked on, the template choice - and every command a clerk gives,
// as functions. The main window, its status bar, the batch window and the print canvas follow the
// models' signals and call these commands; the command line, tests and benchmarks call the same
// ones without any window. Messages and questions go through the handed-in message boxes, in the
// order a clerk sees them.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "certificate/CertificateModel.h"
#include "certificate/CertificateRenderer.h"
#include "certificate/Layout.h"
#include "certificate/PrinterCalibration.h"
#include "designs/Design.h"
#include "printing/BatchRun.h"
#include "session/RecordsModel.h"
#include "templates/TemplateStore.h"

class Clock;
class MessageBoxes;
class PrinterServices;
class QWidget;

struct SessionServices {
    MessageBoxes* Messages = nullptr;
    PrinterServices* Printer = nullptr;
    Clock* Today = nullptr;
    QString RunDirectory;      // the executable's folder, no trailing separator
    QString TemplateDatabase;  // the template database file this user reads and writes
};

// The design being worked on, once one was opened or saved in this session.
struct DesignState {
    QString Path;                // empty: no design opened or saved yet
    Design Saved;                // as it was last opened or saved, to tell unsaved changes
    bool RosterMissing = false;  // opened without its roster: its bindings wait in Saved
    QStringList Recent;          // 最近的方案, newest first
};

// Before the work is left (another design opened, the program closed): NoChanges when there was
// nothing to ask, Proceed after 保存 (saved) or 不保存, Stay after 取消 or a save that failed.
enum class LeaveDesign { NoChanges, Proceed, Stay };

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(const SessionServices& services, QObject* parent = nullptr);
    ~Session() override;

    CertificateModel& Certificate() { return certificate_; }
    const CertificateDocument& Document() const { return certificate_.Document(); }
    RecordsModel& Records() { return records_; }
    const RecordsModel& Records() const { return records_; }
    const DesignState& Designs() const { return designs_; }
    TemplateSelection& Templates() { return templates_; }
    const SessionServices& Services() const { return services_; }
    QDate Today() const;

    // The window message boxes and print dialogs open over; null without a window.
    void SetDialogParent(QWidget* parent) { dialogParent_ = parent; }
    QWidget* DialogParent() const { return dialogParent_; }

    // The certificate as it stands, laid out on the canvas: once per change of the certificate,
    // shared by the preview, the print canvas and printing.
    const CertificateLayout& CurrentLayout();
    // How many layouts the session has made so far.
    int LayoutsMade() const { return layoutsMade_; }

    // Start-up: today's date in the date box, the program's own certificate picture.
    void StartUp(const QByteArray& defaultBackground);

    // --- Records
    // 导入EXCEL, once the import window has the workbook and its header row: loads the first
    // sheet, moves the bound fields to the columns of their headings and shows the first record.
    // A workbook that cannot be read leaves the earlier import as it was.
    void ImportRoster(const QString& workbookPath, const QString& headerRowText);
    void ChooseExternalData();  // 外部数据
    void ChooseNoDataSource();  // 无数据源: every field unbound, the workbook let go
    // A field's data source chosen: the column's heading, then its first record, in the field.
    void Bind(BindableField field, int column);
    void NextRecord();
    void PreviousRecord();
    // Moves to the record as 上一条/下一条 would; a number outside the roster does nothing.
    void GoToRecord(int record);
    // Writes record i into the bound fields; the signature only while it is not kept.
    void ShowRecord(int record);
    // The bound boxes that still show their column's heading, as "抬头称呼（“姓名”）、…".
    QString HeadingsStillShown() const;

    // --- Pictures: a picture file the user chose; the reason it cannot be used, or empty.
    QString SetBackgroundPicture(const QByteArray& bytes);
    QString SetSealPicture(const QByteArray& bytes);

    // --- Templates
    TemplateTexts CurrentTemplateTexts() const;
    void ApplyTemplate(const TemplateTexts& texts);  // one edit

    // --- Designs
    // Opens the design (after asking about unsaved changes of the work). A file that cannot be
    // opened is said and changes nothing; a roster that is missing is said and the rest opened.
    bool OpenDesign(const QString& path);
    // Saves the work as the design `path`; the failure is said.
    bool SaveDesignAs(const QString& path);
    // 保存方案 over the design's own file; false without one.
    bool SaveDesign();
    bool HasUnsavedDesignChanges() const;
    // The title bar: the design's name with "*" while it has unsaved changes.
    QString WindowTitle() const;
    // With unsaved changes to a design, asks 保存 / 不保存 / 取消.
    LeaveDesign SettleUnsavedDesign();
    // The work as a design now.
    Design CurrentDesign() const;
    // The design's certificate and the records given, as the work, without a question or a
    // message: a run of the command line.
    void TakeWork(const Design& design, RecordsState records);
    // Where a file dialog for designs starts.
    QString DesignFolder() const;

    // --- Printing
    // 打印当前证书: the certificate as the window shows it, one job of one page. False when it
    // did not print (refused, cancelled by a question, failed); the user was told why.
    bool PrintCurrentCertificate();
    // 自动批量打印: one certificate per record, each shown and printed with its own dialog.
    void PrintAllRecords();
    // The certificate of each record as a batch prints it, from the work as it is now (a copy:
    // later edits do not change it); set smaller to fit when `shrinkToFit`. Each is made once.
    std::shared_ptr<BatchPages> BatchPagesOfWork(bool shrinkToFit) const;
    // A batch run of the order over those pages, with the printers' stored corrections.
    std::unique_ptr<BatchRun> MakeBatchRun(const BatchOrder& order, std::shared_ptr<BatchPages> pages);
    // The alignment page on `printer`, with the correction the calibration window shows.
    void PrintAlignmentPage(const QString& printer, const PrinterCalibration& shown, QWidget* dialogParent);

signals:
    // The design's path, saved state or recent list changed.
    void DesignChanged();
    // A certificate of the window's is being printed: its layout, for the print canvas.
    void CertificatePrinting(const CertificateDocument& document, const CertificateLayout& layout);

private:
    enum class Printed { Yes, Refused, Failed };
    Printed PrintShownCertificate(QString& failure, const std::function<bool(const QString&)>& askUncorrected);
    void Inform(const QString& text);
    // Asked when a printer's stored correction cannot be read: whether to print without it.
    std::function<bool(const QString&)> AskPrintingUncorrected(QWidget* parent) const;
    void ShowFirstRecord();
    void ResetRecords();
    void Remember(const QString& path);
    bool WriteDesignTo(const QString& path);
    QString OpenRosterOf(const Design& design, bool& missing);

    SessionServices services_;
    QWidget* dialogParent_ = nullptr;
    CertificateModel certificate_;
    RecordsModel records_;
    DesignState designs_;
    TemplateSelection templates_;
    CertificateRenderer renderer_;  // keeps the pictures decoded at the printer's resolution
    std::optional<CertificateLayout> layout_;
    int layoutsMade_ = 0;
};
