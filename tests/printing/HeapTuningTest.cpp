#include <gtest/gtest.h>

#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "app/HeapTuning.h"

namespace {
long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}
}  // namespace

// With the heap tuned as main() tunes it, a page of a PDF file is compressed in memory the process
// already holds: after the first pages, what a page faults in is the file's own growth, a page of
// memory every few PDF pages. (With glibc's defaults the heap was grown and cut back for every
// page, and the page's buffers faulted in anew, some twenty pages of memory each.)
TEST(HeapTuning, PdfPagesAreCompressedInMemoryTheProcessAlreadyHolds) {
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer brings its own allocator, which glibc's settings do not reach.
    GTEST_SKIP() << "the heap is AddressSanitizer's, not glibc's";
#endif
    TuneHeap();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QPdfWriter writer(dir.filePath(QStringLiteral("pages.pdf")));
    QPainter painter(&writer);
    ASSERT_TRUE(painter.isActive());
    const auto page = [&](int n) {
        painter.drawText(100, 100, QStringLiteral("第%1页").arg(n));
        ASSERT_TRUE(writer.newPage());
    };
    for (int n = 1; n <= 5; ++n) page(n);
    constexpr int Pages = 200;
    const long before = MinorFaults();
    for (int n = 1; n <= Pages; ++n) page(n);
    const long faults = MinorFaults() - before;
    painter.end();
    EXPECT_LT(faults, Pages / 4) << faults << " pages of memory faulted in over " << Pages << " PDF pages";
}
