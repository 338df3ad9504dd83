/*
 * Implements the scripted fakes that the session tests drive. The message boxes log each text in
 * Shown and answer from queues. The printer logs job and page operations in Calls: StartPrintJob
 * or StartBatchJob opens a job through AnswerDialog, which sets JobOpen and JobPrinter.
 * PagePainter then hands out a QPainter on a private Device, whose Engine turns drawn text, lines
 * and images into Calls entries in PageUnits. NewPage, EndPrintJob and AbortPrintJob end the
 * current painter through EndPage, and printer and paper queries go to Questions instead of Calls.
 */
#include "tests/support-session/SessionFakes.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QTextItem>
#include <climits>
#include <cmath>

// The text is logged before OnMessage runs, so a hook already finds it in Shown.
void ScriptedMessageBoxes::Information(QWidget*, const QString& text) {
    Shown << text;
    if (OnMessage) OnMessage(text);
}

bool ScriptedMessageBoxes::Question(QWidget*, const QString& text) {
    Shown << text;
    if (OnMessage) OnMessage(text);
    // An empty queue answers yes, so a test only queues the answers it cares about.
    if (Answers.empty()) return true;
    const bool answer = Answers.front();
    Answers.pop_front();
    return answer;
}

SaveAnswer ScriptedMessageBoxes::AskToSave(QWidget*, const QString& text) {
    Shown << text;
    if (OnMessage) OnMessage(text);
    // An empty queue answers Cancel here, unlike Question, which says yes.
    if (SaveAnswers.empty()) return SaveAnswer::Cancel;
    const SaveAnswer answer = SaveAnswers.front();
    SaveAnswers.pop_front();
    return answer;
}

bool RecordingPrinter::StartPrintJob(QWidget*, bool showDialog, int paperKind, int orientation, int customWidth,
                                     int customHeight) {
    // Arguments holds numbers only, so showDialog is stored as 1 or 0.
    Calls.push_back(
        {QStringLiteral("StartPrintJob"), {showDialog ? 1 : 0, paperKind, orientation, customWidth, customHeight}, {}});
    if (OnStartPrintJob) OnStartPrintJob();
    return AnswerDialog();
}

// Takes the next dialog answer, or accepts when the queue is empty. Only an accepted job gets a
// printer: the next DialogChoices entry, or Selected when none is queued. A refusal sets JobOpen
// false and leaves JobPrinter as it was.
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

// The call is logged even with no job open, but then it returns 0. Modes 1 and 2 turn PageUnits
// into pixels, and any other mode goes back. At DotsPerInch 600, pixelsPerUnit is about 2.362, so
// 254 in mode 1 gives 600 and 600 in mode 0 gives 254. At the default of 254 both ways return the
// value unchanged.
int RecordingPrinter::ConvertPrintUnits(int value, int mode) {
    Calls.push_back({QStringLiteral("ConvertPrintUnits"), {value, mode}, {}});
    if (!JobOpen) return 0;
    const double pixelsPerUnit = DotsPerInch / 254.0;  // 254 PageUnits to the inch
    if (mode == 1 || mode == 2) return static_cast<int>(std::lround(value * pixelsPerUnit));
    return static_cast<int>(std::lround(value / pixelsPerUnit));
}

// A paint device whose engine writes down what the page painter draws instead of drawing it.
class RecordingPrinter::Device final : public QPaintDevice {
public:
    explicit Device(RecordingPrinter& printer) : engine_(printer) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    // Sizes are A4 landscape: 2970 by 2100 PageUnits turned into pixels with integer division. At
    // 254 dpi that is 2970 by 2100 pixels; at 300 dpi the width is 891000 / 254, which truncates
    // to 3507.
    int metric(PaintDeviceMetric metric) const override {
        const int dpi = engine_.printer_.DotsPerInch;
        switch (metric) {
            case PdmWidth:
                return 2970 * dpi / 254;  // A4 landscape
            case PdmHeight:
                return 2100 * dpi / 254;
            case PdmWidthMM:
                return 297;
            case PdmHeightMM:
                return 210;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return dpi;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    // begin and end always succeed and state updates are ignored. Paths and polygons are dropped,
    // so only text, lines and images reach Calls.
    class Engine final : public QPaintEngine {
    public:
        explicit Engine(RecordingPrinter& printer) : QPaintEngine(QPaintEngine::AllFeatures), printer_(printer) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        Type type() const override { return QPaintEngine::User; }
        // Pixmaps are turned into images, so a DrawImage entry always holds a QImage.
        void drawPixmap(const QRectF& r, const QPixmap& pixmap, const QRectF&) override { Image(r, pixmap.toImage()); }
        void drawImage(const QRectF& r, const QImage& image, const QRectF&, Qt::ImageConversionFlags) override {
            Image(r, image);
        }
        // The point goes through ToPage and is rounded to whole PageUnits, giving the text's x and
        // baseline y.
        void drawTextItem(const QPointF& p, const QTextItem& item) override {
            const QPointF at = ToPage().map(p);
            printer_.Calls.push_back(
                {QStringLiteral("DrawText"), {std::lround(at.x()), std::lround(at.y())}, {}, {item.text()}});
        }
        void drawLines(const QLineF* lines, int count) override {
            for (int i = 0; i < count; ++i) {
                const QLineF line = ToPage().map(lines[i]);
                printer_.Calls.push_back(
                    {QStringLiteral("DrawLine"),
                     {std::lround(line.x1()), std::lround(line.y1()), std::lround(line.x2()), std::lround(line.y2())},
                     {}});
            }
        }
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}

        // Public so that Device::metric can read DotsPerInch through the engine.
        RecordingPrinter& printer_;

    private:
        // From the painter's coordinates to PageUnits.
        QTransform ToPage() const {
            const double unitsPerPixel = 254.0 / printer_.DotsPerInch;
            return painter()->combinedTransform() * QTransform::fromScale(unitsPerPixel, unitsPerPixel);
        }
        void Image(const QRectF& r, const QImage& image) {
            const QRectF at = ToPage().mapRect(r);
            printer_.Calls.push_back(
                {QStringLiteral("DrawImage"),
                 {std::lround(at.left()), std::lround(at.top()), std::lround(at.width()), std::lround(at.height())},
                 image});
        }
    };
    // mutable because paintEngine() is const yet must return a non-const engine.
    mutable Engine engine_;
};

RecordingPrinter::RecordingPrinter() = default;

// Ends painting on any page painter that is still open before the device and painter go away.
RecordingPrinter::~RecordingPrinter() {
    EndPage();
}

// Finishes the current painter and drops it, so the next PagePainter call builds a fresh one on
// the same device.
void RecordingPrinter::EndPage() {
    if (painter_) painter_->end();
    painter_.reset();
}

// Each call is logged even when it hands back the same painter, and PageTexts opens a new page at
// every such entry. The device is made once and kept; a painter is made lazily after each EndPage.
QPainter* RecordingPrinter::PagePainter() {
    if (!JobOpen) return nullptr;
    Calls.push_back({QStringLiteral("PagePainter"), {}, {}});
    if (!painter_) {
        if (!device_) device_ = std::make_unique<Device>(*this);
        painter_ = std::make_unique<QPainter>(device_.get());
        // As a printer's painter: PageUnits.
        painter_->scale(DotsPerInch / 254.0, DotsPerInch / 254.0);
    }
    return painter_.get();
}

// Example: PagePainter, DrawText "A", DrawText "B", PagePainter, DrawText "C" gives [["A", "B"],
// ["C"]]. Text drawn before any PagePainter entry is dropped.
std::vector<QStringList> RecordingPrinter::PageTexts() const {
    std::vector<QStringList> pages;
    for (const Call& call : Calls) {
        if (call.Operation == QStringLiteral("PagePainter"))
            pages.emplace_back();
        else if (call.Operation == QStringLiteral("DrawText") && !pages.empty())
            pages.back() << call.Texts;
    }
    return pages;
}

// With no job open it succeeds and logs nothing. Otherwise it closes the job and the page first,
// then takes the next scripted failure. An empty reason or an empty queue means success.
bool RecordingPrinter::EndPrintJob(QString& failure) {
    failure.clear();
    if (!JobOpen) return true;
    JobOpen = false;
    EndPage();
    if (!EndFailures.empty()) {
        failure = EndFailures.front();
        EndFailures.pop_front();
    }
    Calls.push_back({QStringLiteral("EndPrintJob"), {}, {}, failure.isEmpty() ? QStringList() : QStringList{failure}});
    return failure.isEmpty();
}

// The dialog's answer comes from the same queue as StartPrintJob. copies is BatchCopies only when
// the job is accepted, and 1 otherwise.
bool RecordingPrinter::StartBatchJob(QWidget*, const QString& jobName, int paperKind, int orientation, int customWidth,
                                     int customHeight, int& copies) {
    Calls.push_back(
        {QStringLiteral("StartBatchJob"), {paperKind, orientation, customWidth, customHeight}, {}, {jobName}});
    const bool accept = AnswerDialog();
    copies = accept ? BatchCopies : 1;
    return accept;
}

// Ends the current page's painter so that the next PagePainter starts a new page. OnNewPage runs
// after the call is logged.
bool RecordingPrinter::NewPage() {
    if (!JobOpen) return false;
    EndPage();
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
    // During a job this is the printer the dialog chose; otherwise it is Selected.
    return JobOpen ? JobPrinter : Selected;
}

void RecordingPrinter::SelectPrinter(const QString& name) {
    Calls.push_back({QStringLiteral("SelectPrinter"), {}, {}, {name}});
    // The call is logged even for an unknown name, and then Selected stays as it was.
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

// Does nothing without a job. Unlike EndPrintJob, it takes nothing from EndFailures.
void RecordingPrinter::AbortPrintJob() {
    if (!JobOpen) return;
    Calls.push_back({QStringLiteral("AbortPrintJob"), {}, {}});
    JobOpen = false;
    EndPage();
}
