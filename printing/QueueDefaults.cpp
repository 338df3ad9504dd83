#include "printing/QueueDefaults.h"

#include <cups/cups.h>

#include <QByteArray>
#include <QPrinterInfo>
#include <cstring>

namespace {
// What CUPS hands a client for the queue: the queue's job defaults, with the user's own for it
// (lpoptions) over them - the values `lp` would print with.
struct CupsQueueDefaults {
    QByteArray Colour;  // print-color-mode
    QByteArray Sides;
};

CupsQueueDefaults CupsDefaultsOf(const QString& printerName) {
    // A queue instance is "queue/instance"; its defaults are the instance's.
    const QByteArray queue = printerName.section(QLatin1Char('/'), 0, 0).toUtf8();
    const QByteArray instance = printerName.section(QLatin1Char('/'), 1).toUtf8();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, queue.constData(), instance.isEmpty() ? nullptr : instance.constData());
    if (!dest) return {};
    CupsQueueDefaults defaults{cupsGetOption("print-color-mode", dest->num_options, dest->options),
                               cupsGetOption("sides", dest->num_options, dest->options)};
    cupsFreeDests(1, dest);
    return defaults;
}

bool Is(const char* value, const char* word) {
    return std::strcmp(value, word) == 0;
}
}  // namespace

std::optional<QPrinter::ColorMode> ColourModeOfCups(const char* printColorMode) {
    if (!printColorMode) return std::nullopt;
    // "auto" lets the printer choose for each page, which keeps a red seal red; "highlight" is
    // black and one colour.
    for (const char* colour : {"color", "auto", "highlight"})
        if (Is(printColorMode, colour)) return QPrinter::Color;
    for (const char* grey : {"monochrome", "auto-monochrome", "process-monochrome", "bi-level", "process-bi-level"})
        if (Is(printColorMode, grey)) return QPrinter::GrayScale;
    return std::nullopt;
}

std::optional<QPrinter::DuplexMode> DuplexOfCups(const char* sides) {
    if (!sides) return std::nullopt;
    if (Is(sides, "one-sided")) return QPrinter::DuplexNone;
    if (Is(sides, "two-sided-long-edge")) return QPrinter::DuplexLongSide;
    if (Is(sides, "two-sided-short-edge")) return QPrinter::DuplexShortSide;
    return std::nullopt;
}

void TakeQueueDefaults(QPrinter& printer) {
    if (printer.outputFormat() != QPrinter::NativeFormat || printer.printerName().isEmpty()) return;
    const QPrinterInfo queue(printer);
    if (queue.isNull()) return;
    // CUPS answers with the queue's defaults on the server (made from its PPD file, or set with
    // lpadmin) and the user's own in lpoptions over them; Qt reads the PPD file alone, so its
    // answer is taken only where CUPS gives none.
    const CupsQueueDefaults cups = CupsDefaultsOf(printer.printerName());
    printer.setColorMode(
        ColourModeOfCups(cups.Colour.isNull() ? nullptr : cups.Colour.constData()).value_or(queue.defaultColorMode()));
    const QPrinter::DuplexMode duplex =
        DuplexOfCups(cups.Sides.isNull() ? nullptr : cups.Sides.constData()).value_or(queue.defaultDuplexMode());
    // A duplex the device cannot do would go to CUPS as asked and be refused or ignored there.
    if (queue.supportedDuplexModes().contains(duplex)) printer.setDuplex(duplex);
}
