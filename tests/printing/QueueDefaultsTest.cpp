/*
 * Checks that the CUPS words for print colour mode and sides are read into Qt's colour and duplex
 * modes, and that a word in another case or spelling, an empty word or a null pointer reads as no
 * mode.
 */
#include <gtest/gtest.h>

#include <optional>

#include "printing/QueueDefaults.h"

namespace {
// One word and the mode it must read as; an empty optional means the word must be read as no mode
// at all.
struct ColourCase {
    const char* word;
    std::optional<QPrinter::ColorMode> mode;
};

// Every print-color-mode value IPP defines, and what is none of them.
const ColourCase ColourCases[] = {
    {"color", QPrinter::Color},
    {"auto", QPrinter::Color},
    {"highlight", QPrinter::Color},
    {"monochrome", QPrinter::GrayScale},
    {"auto-monochrome", QPrinter::GrayScale},
    {"process-monochrome", QPrinter::GrayScale},
    {"bi-level", QPrinter::GrayScale},
    {"process-bi-level", QPrinter::GrayScale},
    {"", std::nullopt},
    {"Color", std::nullopt},
    {"colour", std::nullopt},
    {"Gray", std::nullopt},
    {nullptr, std::nullopt},
};

struct SidesCase {
    const char* word;
    std::optional<QPrinter::DuplexMode> mode;
};

const SidesCase SidesCases[] = {
    {"one-sided", QPrinter::DuplexNone},
    {"two-sided-long-edge", QPrinter::DuplexLongSide},
    {"two-sided-short-edge", QPrinter::DuplexShortSide},
    {"two-sided", std::nullopt},
    {"DuplexNoTumble", std::nullopt},
    {"", std::nullopt},
    {nullptr, std::nullopt},
};
}  // namespace

TEST(QueueDefaults, CupssColourModesAreReadAsColourOrGrey) {
    for (const ColourCase& c : ColourCases) {
        // A null word is traced as (none), since a null char pointer cannot be streamed into the
        // trace.
        SCOPED_TRACE(c.word ? c.word : "(none)");
        EXPECT_EQ(ColourModeOfCups(c.word), c.mode);
    }
}

TEST(QueueDefaults, CupssSidesAreReadAsDuplexModes) {
    for (const SidesCase& c : SidesCases) {
        SCOPED_TRACE(c.word ? c.word : "(none)");
        EXPECT_EQ(DuplexOfCups(c.word), c.mode);
    }
}
