#pragma once
// Scripted services for driving the session, with or without a window: message boxes that record
// every text and answer as told, a fixed day, and a printer that records every call.

#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "printing/PrinterServices.h"
#include "session/Clock.h"
#include "session/MessageBoxes.h"

// Records every message in order; questions are answered from a queue (OK when it is empty).
class ScriptedMessageBoxes final : public MessageBoxes {
public:
    QStringList Shown;
    std::deque<bool> Answers;
    std::function<void(const QString&)> OnMessage;  // runs inside the box, e.g. to inspect state
    void Information(QWidget*, const QString& text) override;
    bool Question(QWidget*, const QString& text) override;
    // Answered from SaveAnswers (取消 when it is empty); the text is kept in Shown.
    std::deque<SaveAnswer> SaveAnswers;
    SaveAnswer AskToSave(QWidget*, const QString& text) override;
};

class FixedClock final : public Clock {
public:
    explicit FixedClock(QDate date) : date_(date) {}
    QDate Today() const override { return date_; }

private:
    QDate date_;
};

// Keeps every printer call with its arguments. Jobs are accepted, and get out at their end,
// unless told otherwise;
// conversions scale by dotsPerInch as a real printer does. The page painter it hands out
// records what is drawn, in PageUnits: "DrawImage" (left, top, width, height; the picture),
// "DrawText" (x and baseline y; the text in Texts) and "DrawLine" (x1, y1, x2, y2), each after
// the "PagePainter" call that handed the painter out. The questions about printers and
// paper are answered from the members below and kept apart in Questions, so that Calls holds the
// job and page operations alone.
class RecordingPrinter final : public PrinterServices {
public:
    struct Call {
        QString Operation;
        std::vector<long long> Arguments;
        QImage Picture;
        QStringList Texts;  // DrawTextsOnPage: salutation, body cells, signature and date in order
    };
    std::vector<Call> Calls;
    std::deque<bool> AcceptJobs;  // answers of the print dialogs in turn; true when empty
    // What the ends of the open jobs answer in turn: "" gets the job out, a reason fails it as a
    // queue refusing jobs does; out when empty.
    std::deque<QString> EndFailures;
    int DotsPerInch = 254;
    bool JobOpen = false;
    std::function<void()> OnStartPrintJob;  // runs at each job's start, e.g. to look at the fields

    QStringList Printers;               // the system's printers; none by default
    QString Selected;                   // the printer the next dialog starts with ("": a PDF file)
    std::deque<QString> DialogChoices;  // printers chosen in the dialogs in turn; Selected when empty
    QList<QSizeF> PrinterPapers;        // the papers of the printer; unknown by default
    QSizeF ChosenPaper;                 // the paper chosen in the dialog; unknown by default
    QString JobPrinter;                 // the open job's printer
    QStringList Questions;              // PrinterName, PaperSizesOfPrinter … in order
    bool StartPrintJob(QWidget*, bool showDialog, int paperKind, int orientation, int customWidth,
                       int customHeight) override;
    int ConvertPrintUnits(int value, int mode) override;
    // Recorded as "PagePainter" (only with a job open).
    QPainter* PagePainter() override;
    // Recorded as "EndPrintJob" (only with a job open), a failure's reason in Texts.
    bool EndPrintJob(QString& failure) override;
    QStringList PrinterNames() override;
    QString PrinterName() override;
    // Recorded as "SelectPrinter" with the name in Texts.
    void SelectPrinter(const QString& name) override;
    QList<QSizeF> PaperSizesOfPrinter() override;
    QSizeF JobPaperSize() override;
    void AbortPrintJob() override;
    // Recorded as "StartBatchJob" with the paper arguments, the job's name in Texts; answered
    // like StartPrintJob, the dialog's copies being BatchCopies.
    bool StartBatchJob(QWidget* parent, const QString& jobName, int paperKind, int orientation, int customWidth,
                       int customHeight, int& copies) override;
    bool NewPage() override;
    int BatchCopies = 1;
    std::function<void()> OnNewPage;  // runs at each page after a job's first
    std::vector<Call> CallsNamed(const QString& operation) const;
    // The texts drawn on each page handed out, in drawing order, one list per PagePainter.
    std::vector<QStringList> PageTexts() const;
    RecordingPrinter();
    ~RecordingPrinter() override;

    class Device;

private:
    void EndPage();
    std::unique_ptr<Device> device_;
    std::unique_ptr<QPainter> painter_;
    // The print dialog's answer from AcceptJobs, and the printer it leaves the job on.
    bool AnswerDialog();
};
