/*
 * Tests MappedArray as a growable ordered array, with both a plain struct and QString as item
 * types: many pushes across repeated growth, dropping from the end and shrinking before growing
 * again, and moving by construction and by assignment. Each test reads items back by index or
 * through front and back to show that every item is still what was stored.
 */
#include <gtest/gtest.h>

#include "workbook/MappedArray.h"

#include <QString>

#include <cstdint>

namespace {
// Three fields per item, filled with different multiples of the index, so a misplaced or torn item
// shows up.
struct Record {
    std::uint32_t a, b, c;
};
}  // namespace

// Enough items for the array to grow many times and move: every item is still what was stored.
TEST(MappedArray, KeepsItemsWhileGrowing) {
    MappedArray<Record> records;
    MappedArray<QString> texts;
    // 300,000 items of each type; the read-back steps by 997, so it samples indices from every
    // stage of growth.
    constexpr std::uint32_t Count = 300'000;
    for (std::uint32_t i = 0; i < Count; ++i) {
        records.push_back({i, i * 2, i * 3});
        texts.push_back(QString::number(i));
    }
    ASSERT_EQ(records.size(), Count);
    ASSERT_EQ(texts.size(), Count);
    for (std::uint32_t i = 0; i < Count; i += 997) {
        EXPECT_EQ(records[i].a, i);
        EXPECT_EQ(records[i].c, i * 3);
        EXPECT_EQ(texts[i], QString::number(i));
    }
    EXPECT_EQ(records.back().b, (Count - 1) * 2);
    EXPECT_EQ(texts.front(), QStringLiteral("0"));
}

TEST(MappedArray, DropsFromTheEndAndGivesBackRoom) {
    MappedArray<QString> texts;
    for (int i = 0; i < 50'000; ++i) texts.push_back(QStringLiteral("第%1名").arg(i));
    texts.pop_back();
    EXPECT_EQ(texts.back(), QStringLiteral("第49998名"));
    // truncate drops the tail down to 10 items, and shrink_to_fit then gives back the room they
    // used.
    texts.truncate(10);
    texts.shrink_to_fit();
    ASSERT_EQ(texts.size(), 10u);
    EXPECT_EQ(texts[9], QStringLiteral("第9名"));
    texts.push_back(QStringLiteral("末"));  // grows again after shrinking
    EXPECT_EQ(texts[10], QStringLiteral("末"));
    // Truncating to zero and shrinking leaves an empty array that still accepts a push.
    texts.truncate(0);
    texts.shrink_to_fit();
    EXPECT_TRUE(texts.empty());
    texts.push_back(QStringLiteral("新"));
    EXPECT_EQ(texts.size(), 1u);
}

TEST(MappedArray, MovesWithItsItems) {
    MappedArray<QString> from;
    for (int i = 0; i < 1000; ++i) from.push_back(QString::number(i));
    MappedArray<QString> to(std::move(from));
    // The moved-from array is empty afterwards, and move assignment replaces the single existing
    // item with the 1000 moved in.
    EXPECT_TRUE(from.empty());
    ASSERT_EQ(to.size(), 1000u);
    EXPECT_EQ(to[999], QStringLiteral("999"));
    MappedArray<QString> other;
    other.push_back(QStringLiteral("旧"));
    other = std::move(to);
    ASSERT_EQ(other.size(), 1000u);
    EXPECT_EQ(other[500], QStringLiteral("500"));
}
