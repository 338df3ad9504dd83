#pragma once
// 程序功能 → 批量打印…: prints the certificates of chosen records in one go, to a printer (one
// print dialog, one job) or to PDF (one file, or one per record), with a check before printing,
// a preview of the pages, progress with 停止, and 从第 k 条继续 after a stop or a failure.
//
// The run works from a copy of the session's document and of the records taken when it starts:
// the main window's boxes and CurrentRecord are never touched.

#include <QDialog>
#include <QSet>
#include <QString>
#include <memory>
#include <vector>

#include "printing/BatchRun.h"
#include "session/Session.h"
#include "ui/Services.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

struct BatchPrintControls {
    QRadioButton* AllRecords = nullptr;      // `单选框_全部`
    QRadioButton* CurrentRecord = nullptr;   // `单选框_当前一条`
    QRadioButton* ListedRecords = nullptr;   // `单选框_指定条号`
    QLineEdit* RecordList = nullptr;         // `编辑框_条号`
    QCheckBox* SkipEmptyRows = nullptr;      // `选择框_跳过空行`: rows whose bound cells are all empty
    QLabel* Summary = nullptr;               // `标签_记录摘要`: how many, first and last, or what is wrong
    QRadioButton* ToPrinter = nullptr;       // `单选框_打印机`
    QRadioButton* ToOnePdf = nullptr;        // `单选框_合并PDF`
    QRadioButton* ToPdfEach = nullptr;       // `单选框_每条PDF`
    QLineEdit* PdfFile = nullptr;            // `编辑框_PDF文件`
    QPushButton* ChoosePdfFile = nullptr;    // `按钮_选择PDF文件`
    QLineEdit* PdfFolder = nullptr;          // `编辑框_PDF文件夹`
    QPushButton* ChoosePdfFolder = nullptr;  // `按钮_选择PDF文件夹`
    QComboBox* FileNameColumn = nullptr;     // `组合框_文件名列`
    QCheckBox* PaperPicture = nullptr;       // `选择框_含证书样图`
    // `选择框_文字超出时自动缩小`: a certificate whose texts pass an edge is set at the largest
    // type size at which they fit
    QCheckBox* ShrinkToFit = nullptr;
    QLabel* Progress = nullptr;           // `标签_进度`
    QProgressBar* ProgressBar = nullptr;  // `进度条_打印`
    QPushButton* Preview = nullptr;       // `按钮_预览`
    QPushButton* Start = nullptr;         // `按钮_开始打印`
    QPushButton* Stop = nullptr;          // `按钮_停止`
    QPushButton* Continue = nullptr;      // `按钮_继续`: "从第 k 条继续", after a stop or a failure
    QPushButton* Close = nullptr;         // `按钮_关闭`
};

class BatchPrintWindow : public QDialog {
    Q_OBJECT
public:
    BatchPrintWindow(Session& session, const Services& services, QWidget* parent = nullptr);
    ~BatchPrintWindow() override;

    const BatchPrintControls& Controls() const { return controls_; }
    bool Running() const { return running_; }
    // How many layouts the check, the preview and the runs from this window have taken.
    int LayoutsMade() const { return pages_ ? pages_->LayoutsMade() : 0; }

    void StartPrinting();     // 开始打印
    void StopPrinting();      // 停止: after the certificate being printed
    void ContinuePrinting();  // 从第 k 条继续
    void ShowPreview();       // 预览…

signals:
    // After each certificate of a run: how many of the run's certificates are done.
    void CertificatePrinted(int done, int count);

protected:
    void reject() override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Snapshot;  // the document and records a run works from
    struct Choice {
        std::vector<int> Records;
        std::vector<int> EmptyRowsSkipped;  // chosen, but every bound cell of theirs is empty
        int RepeatsLeftOut = 0;
        QString Error;
    };

    void Build();
    Choice ChosenRecords() const;
    // Says what keeps the choice from printing (a wrong list, a certificate of no size); true
    // when nothing does.
    bool ChoiceCanPrint(const Choice& choice);
    void UpdateSummary();
    void UpdateDestination();
    void ChoosePdfFile();
    void ChoosePdfFolder();
    QString JobName(const std::vector<int>& records) const;
    QString DefaultPdfFile() const;
    // The order for the chosen records and destination; empty Records when the user was told
    // why there is none.
    bool MakeOrder(const std::vector<int>& records, BatchOrder& order);
    // The check before printing; true to go on.
    bool CheckBeforePrinting(const Snapshot& snapshot, const Choice& choice);
    // "打印" for a printer, "导出" for PDF files: what the run does, as its messages say it.
    QString Verb(const BatchOrder& order) const;
    // A run of the order over the window's pages, with the printers' stored corrections.
    std::unique_ptr<BatchRun> MakeRun(const BatchOrder& order);
    // The certificates the check looks at, the preview shows and a run prints: shrunk to fit when
    // that is chosen; each made once.
    std::shared_ptr<BatchPages> Pages();
    void Run(int from);
    void SetRunning(bool running);
    QString Salutation(const Snapshot& snapshot, int record) const;
    QString NameOf(const Snapshot& snapshot, int record) const;
    void Report(int from, bool failed);

    Session& session_;
    Services services_;
    BatchPrintControls controls_;
    bool pdfFileTyped_ = false;
    bool running_ = false;
    bool stopAsked_ = false;
    bool closeAsked_ = false;
    std::unique_ptr<Snapshot> snapshot_;
    std::unique_ptr<BatchRun> run_;
    std::shared_ptr<BatchPages> pages_;
    QString pdfBase_;                // the combined file a run was started with; continuations are numbered from it
    QSet<QString> writtenPdfFiles_;  // combined files written from this window: a continuation never overwrites one
};
