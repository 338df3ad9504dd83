#pragma once
// How the C library's allocator keeps and gives back memory, set once for the whole process.

// Called first thing in main(), before anything is allocated in earnest; the benchmarks that
// measure the program as a process call it the same way.
void TuneHeap();
