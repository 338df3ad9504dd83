#pragma once
// The largest single heap request since the last reset, so that a test can show a decoder
// refused a picture without asking for its memory. Under AddressSanitizer the probe is off
// (the sanitizer owns malloc); there any request above 256 MB aborts the test binary instead.

#include <cstddef>

namespace AllocationProbe {
bool Active();
void Reset();
size_t Largest();
}  // namespace AllocationProbe
