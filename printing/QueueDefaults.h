#pragma once
// A print job's device defaults, taken from the queue the job goes to.
//
// QPrinter keeps the colour mode (and, once anything set it, the duplex) it had when its queue is
// switched with setPrinterName. A printer object made for a monochrome or raw default queue then
// prints grey on a colour queue, seal included, unless the print dialog was shown. So whenever the
// program itself switches the queue, the queue's own defaults are taken afresh; never after the
// print dialog, where the user's choice stands.

#include <QPrinter>
#include <optional>

// After the printer's queue was set: its colour mode and duplex as the queue has them by default
// (the user's own defaults for the queue in lpoptions included). A printer writing a PDF file is
// left as it is.
void TakeQueueDefaults(QPrinter& printer);

// CUPS's words for a queue's defaults: print-color-mode ("color", "monochrome", ...) and sides
// ("one-sided", "two-sided-long-edge", ...); nothing for a value CUPS does not define.
std::optional<QPrinter::ColorMode> ColourModeOfCups(const char* printColorMode);
std::optional<QPrinter::DuplexMode> DuplexOfCups(const char* sides);
