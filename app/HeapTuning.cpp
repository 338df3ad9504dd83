#include "app/HeapTuning.h"

#include <malloc.h>

void TuneHeap() {
    // Qt's PDF writer compresses each page through two buffers of a fixed 10 MB (16 MB once
    // QByteArray rounds them up), taken and freed again for every page. With glibc's defaults they
    // come from the top of the heap and, freed, leave a free top just over the trim threshold that
    // glibc has adjusted itself to by then (32 MB): the heap grows by 32 MB and is cut back at
    // every page, and the kernel maps, faults in and unmaps those pages each time - two thirds of
    // the CPU time of a batch run of 1,000 certificates to one PDF file.
    //
    // So blocks below glibc's own ceiling for that adjustment (32 MB on 64-bit systems) always come
    // from the heap, and up to twice that of free heap is kept at its top, the ratio glibc keeps
    // itself. Setting either turns glibc's adjustment off, hence both. The cost in memory: free
    // heap that was written before may stay resident, up to 64 MB at the top instead of 32 MB; the
    // writer's buffers are resident only as far as a page is written into them.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
}
