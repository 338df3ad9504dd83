#pragma once
// Numbers repeat down a column (dates, scores, class numbers): the same number under the same
// format is formatted and stored once, and its cells share the text.

#include "workbook/NumberFormat.h"
#include "workbook/SheetBuilder.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

class NumberTextCache {
public:
    NumberTextCache() : slots_(SlotCount) {}

    // The text index of value under format, formatting it only on a miss.
    bool Text(SheetBuilder& builder, const NumberFormat& format, double value, std::uint32_t& index) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        const std::uint64_t key = bits ^ reinterpret_cast<std::uintptr_t>(&format);
        Slot& slot = slots_[(key ^ (key >> 29) ^ (key >> 47)) & (SlotCount - 1)];
        if (slot.format == &format && slot.bits == bits) {
            index = slot.text;
            return true;
        }
        if (!builder.AddText(format.FormatNumber(value, builder.sheet().date1904), index)) return false;
        slot = {&format, bits, index};
        return true;
    }

private:
    static constexpr std::size_t SlotCount = 4096;
    struct Slot {
        const NumberFormat* format = nullptr;
        std::uint64_t bits = 0;
        std::uint32_t text = 0;
    };
    std::vector<Slot> slots_;
};
