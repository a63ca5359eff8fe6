// The open-addressing table machinery on its own, with keys and hashes the tests choose: growth
// and its load, churn of insertions and removals, removed slots and the rebuild that drops them,
// keys that share a group or a whole hash, and a rebuild that runs out of memory. Every test runs
// with the groups read as words and, where the build has SSE2, in vector registers.
#include <noltplugin/registry/OpenAddressingTable.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <new>
#include <random>
#include <set>
#include <vector>

#include "testkit/AllocationCounter.h"

namespace {

struct Slot {
    std::uint64_t key;
    std::uint64_t value;
};

template <typename Groups>
class OpenAddressingTableTest : public ::testing::Test {};

using GroupKinds = ::testing::Types<open_addressing::WordGroups
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
                                    ,
                                    open_addressing::VectorGroups
#endif
                                    >;
TYPED_TEST_SUITE(OpenAddressingTableTest, GroupKinds);

std::uint64_t mixed(std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// The tests' own choice of hash for each key; the table takes it as given.
template <typename Table>
class Keys {
  public:
    explicit Keys(std::uint64_t (*hash)(std::uint64_t) = mixed) : hash(hash) {}

    std::size_t find(const Table& table, const std::uint64_t key) const {
        return table.find(hash(key), [key](const Slot& slot) { return slot.key == key; });
    }
    std::size_t insert(Table& table, const std::uint64_t key) const {
        return table.insert(hash(key), Slot{key, key * 3},
                            [this](const Slot& slot) { return hash(slot.key); });
    }
    bool erase(Table& table, const std::uint64_t key) const {
        const std::size_t index = find(table, key);
        if (index == Table::npos) {
            return false;
        }
        table.erase(index);
        return true;
    }

  private:
    std::uint64_t (*hash)(std::uint64_t);
};

// Every key of the set is found with its value, and nothing else of the range is.
template <typename Table>
void expectHolds(const Table& table, const Keys<Table>& keys, const std::set<std::uint64_t>& held,
                 const std::uint64_t range) {
    ASSERT_EQ(table.size(), held.size());
    for (std::uint64_t key = 0; key < range; ++key) {
        const std::size_t index = keys.find(table, key);
        if (held.count(key) != 0) {
            ASSERT_NE(index, Table::npos) << key;
            EXPECT_EQ(table.at(index).value, key * 3) << key;
            EXPECT_TRUE(table.filled(index));
        } else {
            ASSERT_EQ(index, Table::npos) << key;
        }
    }
}

}  // namespace

TYPED_TEST(OpenAddressingTableTest, GrowsToThePowerOfTwoThatHoldsTheKeysAtSevenEighths) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    // Filed one by one, the table ends as small as a table reserved for the keys would be.
    const struct {
        std::size_t keys;
        std::size_t slots;
    } cases[] = {{1, 16},      {14, 16},       {15, 32},       {28, 32},        {29, 64},
                 {1000, 2048}, {14336, 16384}, {14337, 32768}, {100000, 131072}};
    for (const auto& c : cases) {
        Table table;
        const Keys<Table> keys;
        std::set<std::uint64_t> held;
        for (std::uint64_t key = 0; key < c.keys; ++key) {
            keys.insert(table, key);
            held.insert(key);
        }
        EXPECT_EQ(table.capacity(), c.slots) << c.keys;
        EXPECT_EQ(table.removedSlots(), 0u);
        if (c.keys <= 1000) {
            expectHolds(table, keys, held, c.keys + 100);
        }
    }
}

TYPED_TEST(OpenAddressingTableTest, ReservedRoomIsWhatFilingOneByOneEndsWith) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    for (const std::size_t keys : {1u, 14u, 15u, 1000u, 14336u, 14337u}) {
        Table table;
        const Keys<Table> filer;
        table.reserve(keys, [](const Slot& slot) { return mixed(slot.key); });
        const std::size_t reserved = table.capacity();
        std::set<std::uint64_t> held;
        for (std::uint64_t key = 0; key < keys; ++key) {
            filer.insert(table, key);
            held.insert(key);
        }
        EXPECT_EQ(table.capacity(), reserved) << keys;
        Table oneByOne;
        for (std::uint64_t key = 0; key < keys; ++key) {
            filer.insert(oneByOne, key);
        }
        EXPECT_EQ(oneByOne.capacity(), reserved) << keys;
        // Reserving what is there already changes nothing.
        table.reserve(keys, [](const Slot& slot) { return mixed(slot.key); });
        EXPECT_EQ(table.capacity(), reserved);
        if (keys <= 1000) {
            expectHolds(table, filer, held, keys + 10);
        }
    }
}

TYPED_TEST(OpenAddressingTableTest, ChurnKeepsTheSizeAndFindsEveryLiveKey) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    // A thousand live keys, a hundred thousand insertions and removals at random: the table
    // neither grows without end nor loses a key, and removed slots stay below the load.
    Table table;
    const Keys<Table> keys;
    std::set<std::uint64_t> held;
    std::mt19937_64 random(7);
    const std::uint64_t range = 4000;
    for (int step = 0; step < 100000; ++step) {
        const std::uint64_t key = random() % range;
        if (held.count(key) != 0) {
            ASSERT_TRUE(keys.erase(table, key));
            held.erase(key);
        } else if (held.size() < 1000) {
            keys.insert(table, key);
            held.insert(key);
        }
        ASSERT_LE((table.size() + table.removedSlots()) * 8, table.capacity() * 7) << step;
    }
    EXPECT_LE(table.capacity(), 4096u);
    expectHolds(table, keys, held, range);
}

namespace {

// Keys below 10,000 start their search at the first group, the others three quarters through
// the table; the low seven bits are the tag.
std::uint64_t twoRegions(const std::uint64_t key) {
    return key < 10000 ? key : (std::uint64_t{3} << 62) | key;
}

}  // namespace

TYPED_TEST(OpenAddressingTableTest, RemovedSlotsAreDroppedByARebuildAtTheSameSize) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    Table table;
    const Keys<Table> keys(twoRegions);
    std::set<std::uint64_t> held;
    // The keys fill the groups from the first one on, each group full before the next.
    for (std::uint64_t key = 0; key < 1500; ++key) {
        keys.insert(table, key);
        held.insert(key);
    }
    ASSERT_EQ(table.capacity(), 2048u);
    // Removed keys of full groups leave marked slots: a search went on past them.
    for (std::uint64_t key = 0; key < 1300; ++key) {
        ASSERT_TRUE(keys.erase(table, key));
        held.erase(key);
    }
    ASSERT_GT(table.removedSlots(), 1200u);
    expectHolds(table, keys, held, 1600);
    // Keys of the other region take free slots until the load calls for a rebuild, which, with
    // so few live keys, keeps the size and drops every removed slot.
    std::uint64_t next = 10000;
    while (table.removedSlots() != 0) {
        keys.insert(table, next);
        held.insert(next++);
        ASSERT_LT(next, 12000u);
    }
    EXPECT_GT(next, 10200u);
    EXPECT_EQ(table.capacity(), 2048u);
    expectHolds(table, keys, held, 1600);
    for (std::uint64_t key = 10000; key < next + 100; ++key) {
        EXPECT_EQ(keys.find(table, key) != Table::npos, key < next) << key;
    }
}

namespace {

// Sixteen slots, two groups: the top bit of the hash picks the group, the low seven bits are the
// tag. All keys below 100 fall into group 0 with the same tag.
std::uint64_t firstGroup(const std::uint64_t key) { return key < 100 ? 0x15 : mixed(key); }
std::uint64_t oneHash(std::uint64_t) { return 0x2A2A2A2A2A2A2A2AULL; }

}  // namespace

TYPED_TEST(OpenAddressingTableTest, KeysOfOneGroupAndTagSpillIntoTheNextGroupAndStayFound) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    Table table;
    const Keys<Table> keys(firstGroup);
    std::set<std::uint64_t> held;
    for (std::uint64_t key = 0; key < 10; ++key) {
        keys.insert(table, key);
        held.insert(key);
    }
    ASSERT_EQ(table.capacity(), 16u);
    expectHolds(table, keys, held, 100);
    // Group 0 is full: a search for its keys went on to group 1, so a slot emptied there is
    // marked removed, not free.
    std::size_t inFirst = 0;
    for (std::uint64_t key = 0; key < 10; ++key) {
        inFirst += keys.find(table, key) < 8 ? 1 : 0;
    }
    ASSERT_EQ(inFirst, 8u);
    std::uint64_t firstGroupKey = 0;
    while (keys.find(table, firstGroupKey) >= 8) {
        ++firstGroupKey;
    }
    ASSERT_TRUE(keys.erase(table, firstGroupKey));
    held.erase(firstGroupKey);
    EXPECT_EQ(table.removedSlots(), 1u);
    expectHolds(table, keys, held, 100);
    // Group 1 has free slots: a slot emptied there is free again.
    std::uint64_t secondGroupKey = 0;
    while (held.count(secondGroupKey) == 0 || keys.find(table, secondGroupKey) < 8) {
        ++secondGroupKey;
    }
    ASSERT_TRUE(keys.erase(table, secondGroupKey));
    held.erase(secondGroupKey);
    EXPECT_EQ(table.removedSlots(), 1u);
    expectHolds(table, keys, held, 100);
    // A new key of the group takes the removed slot.
    keys.insert(table, 50);
    held.insert(50);
    EXPECT_EQ(table.removedSlots(), 0u);
    expectHolds(table, keys, held, 100);
}

TYPED_TEST(OpenAddressingTableTest, KeysOfOneHashAreAllFoundButEverySearchReadsTheirGroups) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    // The table relies on the hash to spread keys: with one hash for all, it still answers
    // right, and a search reads every group the keys fill.
    Table table;
    const Keys<Table> keys(oneHash);
    std::set<std::uint64_t> held;
    for (std::uint64_t key = 0; key < 400; ++key) {
        keys.insert(table, key);
        held.insert(key);
    }
    expectHolds(table, keys, held, 500);
    EXPECT_GE(table.probeLength(oneHash(0)), 400u / Table::kGroup);
}

TYPED_TEST(OpenAddressingTableTest, ARebuildThatRunsOutOfMemoryLeavesTheTableAsItWas) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    Table table;
    const Keys<Table> keys;
    std::set<std::uint64_t> held;
    for (std::uint64_t key = 0; key < 14; ++key) {
        keys.insert(table, key);
        held.insert(key);
    }
    ASSERT_EQ(table.capacity(), 16u);
    // The fifteenth key needs a larger table; its first allocation fails, then its second.
    for (long after = 0; after < 2; ++after) {
        nolt::test::failAllocationAfter(after);
        EXPECT_THROW(keys.insert(table, 14), std::bad_alloc) << after;
        nolt::test::failAllocationAfter(-1);
        EXPECT_EQ(table.capacity(), 16u);
        expectHolds(table, keys, held, 100);
    }
    keys.insert(table, 14);
    held.insert(14);
    EXPECT_EQ(table.capacity(), 32u);
    expectHolds(table, keys, held, 100);
}

TYPED_TEST(OpenAddressingTableTest, TheLastRemovalReleasesTheTable) {
    using Table = OpenAddressingTable<Slot, TypeParam>;
    Table table;
    const Keys<Table> keys;
    for (std::uint64_t key = 0; key < 100; ++key) {
        keys.insert(table, key);
    }
    for (std::uint64_t key = 0; key < 100; ++key) {
        ASSERT_TRUE(keys.erase(table, key));
    }
    EXPECT_TRUE(table.empty());
    EXPECT_EQ(table.capacity(), 0u);
    EXPECT_EQ(keys.find(table, 3), Table::npos);
    EXPECT_EQ(table.probeLength(mixed(3)), 0u);
    keys.insert(table, 3);
    EXPECT_NE(keys.find(table, 3), Table::npos);
}
