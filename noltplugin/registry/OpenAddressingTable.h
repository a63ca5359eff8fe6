// The machinery of an open-addressing hash table: slots of a trivially copyable type in one array,
// one control byte per slot in another (free, removed, or seven bits of the slot's hash), searched
// eight control bytes at a time (in an SSE2 register where the target has one, else in a word), so
// that a lookup tests only the slots that may hold its key. The
// keys are the user's: a lookup passes the key's hash and a test of a slot; an insertion passes
// the hash, the slot, and a way to hash any slot again when the table is rebuilt. A search starts
// at the group that the hash's top bits choose and goes on group by group until the key is found
// or a group has a free slot. The table grows to twice its size at a load of 7/8, removed slots
// counted, since a search goes on past them; when removed slots make up most of that load, it is
// rebuilt at its size instead. Used by ErweiterungsIndex; private to the framework.
//
// Lookups allocate nothing and may run on many threads at once; changes are exclusive.
#ifndef NOLTPLUGIN_REGISTRY_OPENADDRESSINGTABLE_H
#define NOLTPLUGIN_REGISTRY_OPENADDRESSINGTABLE_H

#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <vector>

#include <noltplugin/support/Bits.h>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif

namespace open_addressing {

// Control bytes: a filled slot holds seven bits of its key's hash.
constexpr unsigned char kFree = 0x80;
constexpr unsigned char kRemoved = 0xFE;

// The eight control bytes of a group as a word, on every machine: byte i is slot i's. A mask has
// the high bit of byte i for slot i.
struct WordGroups {
    using Group = std::uint64_t;
    using Tag = std::uint64_t;
    using Mask = std::uint64_t;
    static constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    static constexpr std::uint64_t kHigh = 0x8080808080808080ULL;

    static Tag tagOf(const unsigned char tag) { return kOnes * tag; }
    static Group load(const unsigned char* const bytes) {
        return nolt::util::bits::loadLittle64(bytes);
    }
    // Every byte that is the tag, and now and then one more filled slot (a borrow of the
    // subtraction); never a free or removed one.
    static Mask matchTag(const Group word, const Tag wanted) {
        const std::uint64_t x = word ^ wanted;
        return (x - kOnes) & ~x & kHigh;
    }
    // Free (0x80) has bit 1 clear, removed (0xFE) has it set; filled bytes have bit 7 clear.
    static Mask freeIn(const Group word) { return word & ~(word << 6) & kHigh; }
    // Both have bit 0 clear.
    static Mask freeOrRemovedIn(const Group word) { return word & ~(word << 7) & kHigh; }
    static std::size_t firstFlagged(const Mask mask) {
        return static_cast<std::size_t>(nolt::util::bits::countrZero(mask)) >> 3;
    }
};

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
// The same in the low half of an SSE2 register, where the target has SSE2 (every x86-64 build,
// and the 32-bit Windows build): exact matches in fewer steps. A mask has bit i for slot i.
struct VectorGroups {
    using Group = __m128i;
    using Tag = __m128i;
    using Mask = unsigned;

    static Tag tagOf(const unsigned char tag) { return _mm_set1_epi8(static_cast<char>(tag)); }
    static Group load(const unsigned char* const bytes) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    }
    // The upper half is zero, which would match a tag of zero.
    static Mask matchTag(const Group word, const Tag wanted) {
        return static_cast<Mask>(_mm_movemask_epi8(_mm_cmpeq_epi8(word, wanted))) & 0xFFu;
    }
    static Mask freeIn(const Group word) {
        return static_cast<Mask>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(word, _mm_set1_epi8(static_cast<char>(kFree)))));
    }
    // Free and removed bytes have their high bit set, filled ones not.
    static Mask freeOrRemovedIn(const Group word) {
        return static_cast<Mask>(_mm_movemask_epi8(word));
    }
    static std::size_t firstFlagged(const Mask mask) {
        return static_cast<std::size_t>(nolt::util::bits::countrZero(mask));
    }
};
using NativeGroups = VectorGroups;
#else
using NativeGroups = WordGroups;
#endif

}  // namespace open_addressing

template <typename Slot, typename Groups = open_addressing::NativeGroups>
class OpenAddressingTable {
    static_assert(std::is_trivially_copyable<Slot>::value, "slots are copied as bytes");

  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);
    static constexpr std::size_t kGroup = 8;
    // The smallest table that holds anything.
    static constexpr unsigned kMinBits = 4;

    OpenAddressingTable() = default;
    OpenAddressingTable(const OpenAddressingTable&) = delete;
    OpenAddressingTable& operator=(const OpenAddressingTable&) = delete;

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    std::size_t capacity() const { return control.size(); }
    std::size_t removedSlots() const { return removed; }

    // The slot of the key with this hash for which matches(slot) is true, or npos.
    template <typename Matches>
    std::size_t find(const std::uint64_t hash, const Matches& matches) const {
        // An empty table searches two free groups of its own.
        const typename Groups::Tag wanted = tagOf(hash);
        for (std::size_t g = homeGroup(hash);; g = (g + 1) & groupMask) {
            const typename Groups::Group word = group(g);
            for (typename Groups::Mask m = matchTag(word, wanted); m != 0; m &= m - 1) {
                const std::size_t index = g * kGroup + firstFlagged(m);
                if (matches(slots[index])) {
                    return index;
                }
            }
            if (freeIn(word) != 0) {
                return npos;
            }
        }
    }

    // Files a slot for a key that the table does not hold and returns its index. hashOf(slot)
    // gives the hash of any filed slot and must not throw. Either the slot is filed, or
    // std::bad_alloc is thrown and the table is as it was.
    template <typename HashOf>
    std::size_t insert(const std::uint64_t hash, const Slot& slot, const HashOf& hashOf) {
        if ((count + removed + 1) * 8 > capacity() * 7) {
            rebuild(hashOf);
        }
        return place(hash, slot);
    }

    // Makes room for keys live slots in all, so that filing that many rebuilds the table no
    // more: a table as large as filing them one by one would end with, without removed slots.
    // Either that, or std::bad_alloc and the table as it was.
    template <typename HashOf>
    void reserve(const std::size_t keys, const HashOf& hashOf) {
        unsigned wanted = bits == 0 ? kMinBits : bits;
        while (wanted < sizeof(std::size_t) * 8 - 1 && keys * 8 > (std::size_t{1} << wanted) * 7) {
            ++wanted;
        }
        if (wanted > bits) {
            rebuildAt(wanted, hashOf);
        }
    }

    // Empties the slot; the table's memory is released with its last slot.
    void erase(const std::size_t index) noexcept {
        // A search went on past this group only while it had no free slot; if it has one, none
        // ever did, and the slot may be free again.
        if (freeIn(group(index / kGroup)) != 0) {
            control[index] = kFree;
        } else {
            control[index] = kRemoved;
            ++removed;
        }
        if (--count == 0) {
            clear();
        }
    }

    Slot& at(const std::size_t index) { return slots[index]; }
    const Slot& at(const std::size_t index) const { return slots[index]; }
    // Whether the slot at index (below capacity()) holds a key.
    bool filled(const std::size_t index) const { return control[index] < kFree; }

    // Releases the table's memory.
    void clear() noexcept {
        std::vector<Slot>().swap(slots);
        std::vector<unsigned char>().swap(control);
        controlBytes = kNoGroups;
        bits = 0;
        shift = 63;
        groupMask = 0;
        count = 0;
        removed = 0;
    }

    // The groups that a search for a key of this hash that the table does not hold reads.
    std::size_t probeLength(const std::uint64_t hash) const {
        if (count == 0) {
            return 0;
        }
        std::size_t groups = 1;
        for (std::size_t g = homeGroup(hash); freeIn(group(g)) == 0; g = (g + 1) & groupMask) {
            ++groups;
        }
        return groups;
    }

  private:
    static constexpr unsigned char kFree = open_addressing::kFree;
    static constexpr unsigned char kRemoved = open_addressing::kRemoved;

    static unsigned char tag(const std::uint64_t hash) {
        return static_cast<unsigned char>(hash & 0x7Fu);
    }
    typename Groups::Group group(const std::size_t g) const {
        return Groups::load(controlBytes + g * kGroup);
    }
    static typename Groups::Tag tagOf(const std::uint64_t hash) { return Groups::tagOf(tag(hash)); }
    static std::size_t firstFlagged(const typename Groups::Mask mask) {
        return Groups::firstFlagged(mask);
    }
    static typename Groups::Mask matchTag(const typename Groups::Group word,
                                          const typename Groups::Tag wanted) {
        return Groups::matchTag(word, wanted);
    }
    static typename Groups::Mask freeIn(const typename Groups::Group word) {
        return Groups::freeIn(word);
    }
    static typename Groups::Mask freeOrRemovedIn(const typename Groups::Group word) {
        return Groups::freeOrRemovedIn(word);
    }

    std::size_t homeGroup(const std::uint64_t hash) const {
        return static_cast<std::size_t>(hash >> shift);
    }

    std::size_t place(const std::uint64_t hash, const Slot& slot) {
        for (std::size_t g = homeGroup(hash);; g = (g + 1) & groupMask) {
            const typename Groups::Mask m = freeOrRemovedIn(group(g));
            if (m != 0) {
                const std::size_t index = g * kGroup + firstFlagged(m);
                if (control[index] == kRemoved) {
                    --removed;
                }
                control[index] = tag(hash);
                slots[index] = slot;
                ++count;
                return index;
            }
        }
    }

    // Room for one more slot: twice the size, or the same size without removed slots when the
    // live slots take less than half of the load.
    template <typename HashOf>
    void rebuild(const HashOf& hashOf) {
        unsigned newBits = bits == 0 ? kMinBits : bits;
        if (bits != 0 && (count + 1) * 16 > capacity() * 7) {
            ++newBits;
        }
        rebuildAt(newBits, hashOf);
    }

    template <typename HashOf>
    void rebuildAt(const unsigned newBits, const HashOf& hashOf) {
        if (newBits >= sizeof(std::size_t) * 8 - 1 ||
            (std::size_t{1} << newBits) > std::vector<Slot>().max_size()) {
            throw std::bad_alloc();
        }
        std::vector<Slot> oldSlots(std::size_t{1} << newBits);
        std::vector<unsigned char> oldControl(std::size_t{1} << newBits, kFree);
        // Nothing below fails.
        oldSlots.swap(slots);
        oldControl.swap(control);
        controlBytes = control.data();
        bits = newBits;
        shift = 64 - (newBits - 3);
        groupMask = capacity() / kGroup - 1;
        count = 0;
        removed = 0;
        for (std::size_t i = 0; i < oldControl.size(); ++i) {
            if (oldControl[i] < kFree) {
                place(hashOf(oldSlots[i]), oldSlots[i]);
            }
        }
    }

    // What an empty table searches: two groups, as the shift of an empty table reaches either.
    static constexpr unsigned char kNoGroups[2 * kGroup] = {
        kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree,
        kFree, kFree, kFree, kFree, kFree, kFree, kFree, kFree};

    std::vector<Slot> slots;
    std::vector<unsigned char> control;
    // control's bytes, or kNoGroups while there are no slots.
    const unsigned char* controlBytes = kNoGroups;
    // log2 of the capacity (0 while there are no slots, else at least kMinBits).
    unsigned bits = 0;
    // The hash's bits below those that choose the group.
    unsigned shift = 63;
    std::size_t groupMask = 0;
    std::size_t count = 0;
    std::size_t removed = 0;
};

#endif
