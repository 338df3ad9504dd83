#include "tests/support/Fakes.h"

#include <cmath>

void ScriptedMessageBoxes::Information(QWidget*, const QString& text) {
    Shown << text;
    if (OnMessage) OnMessage(text);
}

bool ScriptedMessageBoxes::Question(QWidget*, const QString& text) {
    Shown << text;
    if (OnMessage) OnMessage(text);
    if (Answers.empty()) return true;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

QString ScriptedFileDialogs::ChooseFile(QWidget*, const QString& initialFolder, const QString& filter) {
    Folders << initialFolder;
    Filters << filter;
    if (Next.empty()) return {};
    QString name = Next.front();
    Next.pop_front();
    return name;
}

QString ScriptedFileDialogs::ChooseSaveFile(QWidget* parent, const QString& initialPath, const QString& filter) {
    return ChooseFile(parent, initialPath, filter);
}

QString ScriptedFileDialogs::ChooseFolder(QWidget* parent, const QString& initialFolder) {
    return ChooseFile(parent, initialFolder, QString());
}

bool RecordingPrinter::StartPrintJob(QWidget*, bool showDialog, int paperKind, int orientation, int customWidth,
                                     int customHeight) {
    Calls.push_back({QStringLiteral("StartPrintJob"), {showDialog ? 1 : 0, paperKind, orientation, customWidth, customHeight}, {}});
    if (OnStartPrintJob) OnStartPrintJob();
    return AnswerDialog();
}

bool RecordingPrinter::AnswerDialog() {
    bool accept = true;
    if (!AcceptJobs.empty()) {
        accept = AcceptJobs.front();
        AcceptJobs.pop_front();
    }
    JobOpen = accept;
    if (accept) {
        JobPrinter = Selected;
        if (!DialogChoices.empty()) {
            JobPrinter = DialogChoices.front();
            DialogChoices.pop_front();
        }
    }
    return accept;
}

int RecordingPrinter::ConvertPrintUnits(int value, int mode) {
    Calls.push_back({QStringLiteral("ConvertPrintUnits"), {value, mode}, {}});
    if (!JobOpen) return 0;
    const double pixelsPerUnit = DotsPerInch / 254.0;  // 254 PageUnits to the inch
    if (mode == 1 || mode == 2) return static_cast<int>(std::lround(value * pixelsPerUnit));
    return static_cast<int>(std::lround(value / pixelsPerUnit));
}

void RecordingPrinter::DrawPictureOnPage(const QImage& picture, int left, int top, int width, int height,
                                         long long copyMode) {
    if (!JobOpen || picture.isNull()) return;
    Calls.push_back({QStringLiteral("DrawPictureOnPage"), {left, top, width, height, copyMode}, picture});
}

void RecordingPrinter::DrawTextsOnPage(const CertificateLayout& layout, const QString&, int, QSize canvas,
                                       const PageRect& canvasOnPage) {
    if (!JobOpen) return;
    QStringList texts{layout.Salutation.Text};
    for (const PlacedText& cell : layout.BodyCells) texts << cell.Text;
    texts << layout.Signature.Text << layout.Date.Text;
    Calls.push_back({QStringLiteral("DrawTextsOnPage"),
                     {canvasOnPage.Left, canvasOnPage.Top, canvasOnPage.Width, canvasOnPage.Height, canvas.width(),
                      canvas.height()},
                     {},
                     texts});
}

bool RecordingPrinter::EndPrintJob(QString& failure) {
    failure.clear();
    if (!JobOpen) return true;
    JobOpen = false;
    if (!EndFailures.empty()) {
        failure = EndFailures.front();
        EndFailures.pop_front();
    }
    Calls.push_back({QStringLiteral("EndPrintJob"), {}, {}, failure.isEmpty() ? QStringList() : QStringList{failure}});
    return failure.isEmpty();
}

bool RecordingPrinter::StartBatchJob(QWidget*, const QString& jobName, int paperKind, int orientation,
                                     int customWidth, int customHeight, int& copies) {
    Calls.push_back({QStringLiteral("StartBatchJob"), {paperKind, orientation, customWidth, customHeight}, {}, {jobName}});
    const bool accept = AnswerDialog();
    copies = accept ? BatchCopies : 1;
    return accept;
}

bool RecordingPrinter::NewPage() {
    if (!JobOpen) return false;
    Calls.push_back({QStringLiteral("NewPage"), {}, {}});
    if (OnNewPage) OnNewPage();
    return true;
}

std::vector<RecordingPrinter::Call> RecordingPrinter::CallsNamed(const QString& operation) const {
    std::vector<Call> result;
    for (const Call& call : Calls)
        if (call.Operation == operation) result.push_back(call);
    return result;
}

QStringList RecordingPrinter::PrinterNames() {
    Questions << QStringLiteral("PrinterNames");
    return Printers;
}

QString RecordingPrinter::PrinterName() {
    Questions << QStringLiteral("PrinterName");
    return JobOpen ? JobPrinter : Selected;
}

void RecordingPrinter::SelectPrinter(const QString& name) {
    Calls.push_back({QStringLiteral("SelectPrinter"), {}, {}, {name}});
    if (Printers.contains(name)) Selected = name;
}

QList<QSizeF> RecordingPrinter::PaperSizesOfPrinter() {
    Questions << QStringLiteral("PaperSizesOfPrinter");
    return PrinterPapers;
}

QSizeF RecordingPrinter::JobPaperSize() {
    Questions << QStringLiteral("JobPaperSize");
    return JobOpen ? ChosenPaper : QSizeF();
}

void RecordingPrinter::AbortPrintJob() {
    if (!JobOpen) return;
    Calls.push_back({QStringLiteral("AbortPrintJob"), {}, {}});
    JobOpen = false;
}

void RecordingPrinter::DrawMarksOnPage(const PageMarks& marks) {
    if (!JobOpen) return;
    Calls.push_back({QStringLiteral("DrawMarksOnPage"),
                     {static_cast<long long>(marks.Lines.size()), static_cast<long long>(marks.Labels.size())},
                     {}});
    LastMarks = marks;
}
