#pragma once
// The pages of a batch: each record's certificate made once - its document, set smaller to fit
// when that is asked for, its layout, and what the check before printing says of it - and shared
// by the check, the preview and the run, so that a school's roster is laid out once a record.

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "certificate/PagePlan.h"
#include "printing/LayoutFit.h"

// The certificate of a record: the document with the record's texts put in.
using DocumentOfRecord = std::function<CertificateDocument(int record)>;

class BatchPages {
public:
    struct Page {
        PagePlan Plan;                   // the document as it prints and its layout
        std::vector<TextPastEdge> Past;  // what passes an edge at the document's own type size
        CertificateFit Fit;              // how it was set smaller (with shrinking only)
    };

    // `shrinkToFit`: a certificate whose texts pass an edge is set at the largest type size at
    // which they fit (LayoutFit.h).
    BatchPages(DocumentOfRecord documents, bool shrinkToFit);

    // The record's page, made the first time it is asked for. Pages are kept for a roster of a
    // school's size; past that, the oldest are made again when asked for again.
    std::shared_ptr<const Page> Of(int record);
    bool ShrinksToFit() const { return shrinkToFit_; }
    // How many layouts the pages have taken so far.
    int LayoutsMade() const { return fitting_.LayoutsMade(); }

    static constexpr std::size_t PagesKept = 5000;

private:
    DocumentOfRecord documents_;
    bool shrinkToFit_;
    TextFitting fitting_;
    std::unordered_map<int, std::shared_ptr<const Page>> kept_;
};

// The pages of a batch as a run takes them.
using PageOfRecord = std::function<PagePlan(int record)>;
PageOfRecord PagesOf(std::shared_ptr<BatchPages> pages);
