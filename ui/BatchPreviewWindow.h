#pragma once
// The pages of a batch run before they are printed: the paper, the texts and the seal where they
// print, and the certificate picture beneath (pale, to judge the fit; whole for an
// e-certificate), one page per chosen record, stepped through with 上一张 and 下一张.

#include <QDialog>
#include <QPrinter>
#include <functional>
#include <memory>
#include <vector>

#include "printing/BatchRun.h"
#include "printing/CertificatePage.h"

class QLabel;
class QPrintPreviewWidget;
class QPushButton;

class BatchPreviewWindow : public QDialog {
    Q_OBJECT
public:
    // A run of many records shows its first pages only: every page is kept in memory.
    static constexpr int PageLimit = 200;

    BatchPreviewWindow(std::vector<int> records, PageOfRecord pages, std::function<QString(int record)> names,
                       bool eCertificate, QWidget* parent = nullptr);
    ~BatchPreviewWindow() override;

    QPrintPreviewWidget* Pages() const { return pages_; }  // `预览_页面`
    int PageShown() const;                                 // 1-based
    void ShowPage(int page);

private:
    void PaintPages(QPrinter* printer);
    void UpdateCaption();

    std::vector<int> records_;
    PageOfRecord certificates_;
    std::function<QString(int)> names_;
    PageBackground picture_;
    QPrinter printer_;
    QPrintPreviewWidget* pages_ = nullptr;
    QLabel* caption_ = nullptr;        // `标签_预览页`
    QPushButton* previous_ = nullptr;  // `按钮_上一张`
    QPushButton* next_ = nullptr;      // `按钮_下一张`
};
