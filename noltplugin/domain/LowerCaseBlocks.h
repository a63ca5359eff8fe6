// The block machinery of the case-blind comparison's forms and of lower-casing (LowerCaseForms.h):
// runs of ASCII bytes are lowered and compared a block at a time, bytes outside ASCII go to the
// lowering rule (LowerCaseRule.h). A form is a type that names its widest blocks (Wide) and reads
// texts of four bytes up to one such block (shortMismatch). Private to the framework.
#ifndef NOLTPLUGIN_DOMAIN_LOWERCASEBLOCKS_H
#define NOLTPLUGIN_DOMAIN_LOWERCASEBLOCKS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <noltplugin/domain/LowerCaseRule.h>
#include <noltplugin/support/Bits.h>

namespace nolt {
namespace util {
namespace lowercase {

// Runs of ASCII bytes are lowered and compared a block at a time. A block type offers: its size,
// load and store, nonAscii (non-zero when a byte of the block is not ASCII), lower (each ASCII
// byte lowered), differs, mismatch (non-zero when two blocks are not both ASCII or differ when
// lowered), firstMarked (the index of the first byte that a non-zero mismatch marks) and order
// (-1 or 1 as the first text is smaller or greater at that byte, when the block can tell; else
// 0).

// The bytes of a machine word at once, on every machine.
template <typename Word>
struct WordBlocks {
    using Block = Word;
    using Mask = Word;
    static constexpr std::size_t kSize = sizeof(Word);
    static constexpr Word kEveryByte = static_cast<Word>(~Word{0}) / 0xFFu;
    static constexpr Word kHighBits = kEveryByte * 0x80u;

    static Block load(const unsigned char* bytes) {
        Block block = 0;
        std::memcpy(&block, bytes, sizeof block);
        return block;
    }
    static void store(unsigned char* bytes, const Block block) {
        std::memcpy(bytes, &block, sizeof block);
    }
    static Mask nonAscii(const Block block) { return block & kHighBits; }
    static bool differs(const Block a, const Block b) { return a != b; }
    // A byte gets its high bit set by the first sum exactly when it is at least 'A' and by the
    // second exactly when it is above 'Z'; no sum carries into the next byte while every byte is
    // below 0x80.
    static constexpr Block lower(const Block block) {
        const Word atLeastA = block + kEveryByte * 0x3Fu;
        const Word aboveZ = block + kEveryByte * 0x25u;
        return block | (((atLeastA & ~aboveZ) & kHighBits) >> 2);
    }
    // Marks each such byte with its high bit.
    static Mask mismatch(const Block a, const Block b) {
        const Word different = lower(a) ^ lower(b);
        // A byte of different is non-zero exactly when adding 0x7F to its low seven bits, or its
        // own high bit, sets its high bit.
        const Word marked =
            (((different & ~kHighBits) + kEveryByte * 0x7Fu) | different) & kHighBits;
        return marked | nonAscii(a | b);
    }
    // The order of the two texts at the first byte that a non-zero mismatch marks: here always
    // 0, left to the bytes themselves.
    static int order(const Block, const Block, const Mask) { return 0; }
    static std::size_t firstMarked(const Mask mask) {
        // The first byte in memory is the lowest on a little-endian machine.
        const int bit = nolt::util::bits::kLittleEndian ? nolt::util::bits::countrZero(mask)
                                                        : nolt::util::bits::countlZero(mask);
        return static_cast<std::size_t>(bit) / 8;
    }
};

template <typename Word>
constexpr bool wordLoweringMatchesBytes() {
    for (unsigned byte = 0; byte < 0x80u; ++byte) {
        const Word everyByte = WordBlocks<Word>::kEveryByte;
        if (WordBlocks<Word>::lower(static_cast<Word>(byte * everyByte)) !=
            static_cast<Word>(lowerAscii(static_cast<unsigned char>(byte)) * everyByte)) {
            return false;
        }
    }
    return true;
}
static_assert(wordLoweringMatchesBytes<std::uint64_t>() &&
                  wordLoweringMatchesBytes<std::uint32_t>(),
              "word lowering must map every ASCII byte as lowerAscii");

using LongWords = WordBlocks<std::uint64_t>;
using ShortWords = WordBlocks<std::uint32_t>;

// Where two texts first part: the index of the first byte that is not ASCII in both or that
// differs when lowered (the size when there is none), and their order there when the block that
// found it could tell it (else 0: the bytes from there on decide).
struct Mismatch {
    std::size_t index;
    int order;
};

// The mismatch, if any, of the blocks at a and b, at the offset of those blocks.
template <typename Blocks>
[[gnu::always_inline]] inline bool blockMismatch(const unsigned char* const a,
                                                 const unsigned char* const b,
                                                 const std::size_t offset, Mismatch& found) {
    const typename Blocks::Block x = Blocks::load(a + offset);
    const typename Blocks::Block y = Blocks::load(b + offset);
    const typename Blocks::Mask mask = Blocks::mismatch(x, y);
    if (mask == 0) {
        return false;
    }
    found = Mismatch{offset + Blocks::firstMarked(mask), Blocks::order(x, y, mask)};
    return true;
}

// The mismatch of two texts of size bytes, k <= size <= 2k with k the block size: the block at
// the start and the one at the end, which may overlap.
template <typename Blocks>
Mismatch firstMismatchInTwo(const unsigned char* const a, const unsigned char* const b,
                            const std::size_t size) {
    Mismatch found{size, 0};
    if (!blockMismatch<Blocks>(a, b, 0, found)) {
        blockMismatch<Blocks>(a, b, size - Blocks::kSize, found);
    }
    return found;
}

// The same for size >= k: two blocks per step, then the rest as above.
template <typename Blocks>
Mismatch firstMismatch(const unsigned char* const a, const unsigned char* const b,
                       const std::size_t size) {
    constexpr std::size_t k = Blocks::kSize;
    std::size_t i = 0;
    Mismatch found{size, 0};
    for (; size - i > 2 * k; i += 2 * k) {
        if (blockMismatch<Blocks>(a, b, i, found) || blockMismatch<Blocks>(a, b, i + k, found)) {
            return found;
        }
    }
    // At least k bytes are left: at most 2k, the last block perhaps overlapping the step before.
    const std::size_t rest = size - i < k ? k : size - i;
    const Mismatch last = firstMismatchInTwo<Blocks>(a + size - rest, b + size - rest, rest);
    return Mismatch{size - rest + last.index, last.order};
}

// The same for texts of any length: the form's widest blocks where they fit, its way with texts
// shorter than one from four bytes on, bytes below four.
template <typename Form>
Mismatch firstMismatchOf(const unsigned char* const a, const unsigned char* const b,
                         const std::size_t size) {
    if (size >= Form::Wide::kSize) {
        return firstMismatch<typename Form::Wide>(a, b, size);
    }
    if (size >= ShortWords::kSize) {
        return Form::shortMismatch(a, b, size);
    }
    std::size_t i = 0;
    while (i < size && (a[i] | b[i]) < 0x80u && lowerAscii(a[i]) == lowerAscii(b[i])) {
        ++i;
    }
    return Mismatch{i, 0};
}

// Lowers the block at in + read to out + write and moves both on, if a whole block is left and it
// is ASCII.
template <typename Blocks>
bool lowerAsciiBlock(const unsigned char* const in, const std::size_t size,
                     unsigned char* const out, std::size_t& read, std::size_t& write,
                     bool& changed) {
    if (size - read < Blocks::kSize) {
        return false;
    }
    const typename Blocks::Block block = Blocks::load(in + read);
    if (Blocks::nonAscii(block) != 0) {
        return false;
    }
    const typename Blocks::Block lower = Blocks::lower(block);
    changed = changed || Blocks::differs(lower, block);
    Blocks::store(out + write, lower);
    read += Blocks::kSize;
    write += Blocks::kSize;
    return true;
}

// A wide block where one is left, else a word.
template <typename Wide>
bool lowerAsciiBlocks(const unsigned char* const in, const std::size_t size,
                      unsigned char* const out, std::size_t& read, std::size_t& write,
                      bool& changed) {
    if constexpr (Wide::kSize != LongWords::kSize) {
        if (lowerAsciiBlock<Wide>(in, size, out, read, write, changed)) {
            return true;
        }
    }
    return lowerAsciiBlock<LongWords>(in, size, out, read, write, changed);
}

// Lowers size bytes at in to out, which may be in itself: the output never runs ahead of the
// input, and a unit (or block) is read completely before its lowered form is written. Sets
// changed when a byte changed; returns the output's length.
template <typename Wide>
std::size_t lowerBytesWith(const unsigned char* const in, const std::size_t size,
                           unsigned char* const out, bool& changed) {
    std::size_t read = 0;
    std::size_t write = 0;
    unsigned char unit[3];
    while (read < size) {
        if (lowerAsciiBlocks<Wide>(in, size, out, read, write, changed)) {
            continue;
        }
        const unsigned char byte = in[read];
        if (byte < 0x80u) {
            const unsigned char lower = lowerAscii(byte);
            changed = changed || lower != byte;
            out[write++] = lower;
            ++read;
            continue;
        }
        std::size_t consumed = 0;
        const std::size_t produced = lowerUnit(in + read, size - read, unit, consumed);
        for (std::size_t i = 0; i < produced && !changed; ++i) {
            changed = produced != consumed || unit[i] != in[read + i];
        }
        for (std::size_t i = 0; i < produced; ++i) {
            out[write + i] = unit[i];
        }
        read += consumed;
        write += produced;
    }
    return write;
}

// The comparison of a form.
template <typename Form>
int compareWith(const std::string& a, const std::string& b) {
    // Case-type names are mostly ASCII: while both texts are, every byte is a unit of its own and
    // the lowered bytes are compared directly, whole blocks first.
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const Mismatch mismatch = firstMismatchOf<Form>(pa, pb, common);
    if (mismatch.index == common) {
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    if (mismatch.order != 0) {
        return mismatch.order;
    }
    // The bytes decide: two ASCII bytes that differ, one that is not ASCII, or, on a machine whose
    // word blocks may mark a byte too early, one that is equal after all.
    return compareLowerFrom(a, b, mismatch.index);
}

}  // namespace lowercase
}  // namespace util
}  // namespace nolt

#endif
