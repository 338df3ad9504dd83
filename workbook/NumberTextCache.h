#pragma once
// Numbers repeat down a column (dates, scores, class numbers): the same number under the same
// format is formatted and stored once, and its cells share the text.
//
// Two entries a set, the one used last kept in front: a column of numbers that never repeat
// (student numbers) passes through a set without pushing out a value that comes back every few
// hundred rows (a date, a score), which a single entry a set would lose, formatting and storing
// that value again.

#include "workbook/NumberFormat.h"
#include "workbook/SheetBuilder.h"

#include <cstdint>
#include <cstring>
#include <vector>

class NumberTextCache {
public:
    NumberTextCache() : sets_(SetCount) {}

    // The text index of value under format, formatting it only on a miss.
    bool Text(SheetBuilder& builder, const NumberFormat& format, double value, std::uint32_t& index) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Set& set = SetOf(format, value);
        if (set.entries[0].format == &format && set.entries[0].bits == bits) {
            index = set.entries[0].text;
            return true;
        }
        if (set.entries[1].format == &format && set.entries[1].bits == bits) {
            index = set.entries[1].text;
            std::swap(set.entries[0], set.entries[1]);
            return true;
        }
        if (!builder.AddText(format.FormatNumber(value, builder.date1904()), index)) return false;
        set.entries[1] = set.entries[0];
        set.entries[0] = {&format, bits, index};
        return true;
    }

private:
    struct Set;
    Set& SetOf(const NumberFormat& format, double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Whole numbers leave most of a double's low bits zero: a multiplication spreads the bits
        // that do vary over the top ones, which pick the set.
        const std::uint64_t key = (bits ^ reinterpret_cast<std::uintptr_t>(&format)) * 0x9E3779B97F4A7C15ull;
        return sets_[key >> (64 - SetBits)];
    }

    static constexpr unsigned SetBits = 13;
    static constexpr std::size_t SetCount = std::size_t{1} << SetBits;
    struct Entry {
        const NumberFormat* format = nullptr;
        std::uint64_t bits = 0;
        std::uint32_t text = 0;
    };
    struct Set {
        Entry entries[2];
    };
    std::vector<Set> sets_;
};
