#include <noltplugin/domain/LowerCase.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GLIBC__)
#include <immintrin.h>
#endif

namespace nolt {
namespace util {
namespace {

// The mapped letters as runs: first, last, distance between letters of a run, and the offset from
// an upper-case letter to its lower-case partner.
struct Run {
    char32_t first;
    char32_t last;
    char32_t stride;
    std::int32_t delta;
};

constexpr Run kRuns[] = {
    {0x0041, 0x005A, 1, 32},  // A-Z (only for toLowerCodePoint; the byte paths map ASCII directly)
    {0x00C0, 0x00D6, 1, 32},      {0x00D8, 0x00DE, 1, 32},  {0x0100, 0x0106, 2, 1},
    {0x010A, 0x011A, 2, 1},       {0x011E, 0x0122, 2, 1},   {0x0126, 0x012E, 2, 1},
    {0x0134, 0x0136, 2, 1},       {0x0139, 0x0147, 2, 1},   {0x014A, 0x015A, 2, 1},
    {0x015E, 0x016A, 2, 1},       {0x016E, 0x0176, 2, 1},   {0x0178, 0x0178, 1, -121},
    {0x0179, 0x017D, 2, 1},       {0x018F, 0x018F, 1, 202}, {0x01A0, 0x01A0, 1, 1},
    {0x01AF, 0x01AF, 1, 1},       {0x01B7, 0x01B7, 1, 219}, {0x01CD, 0x01D3, 2, 1},
    {0x01DE, 0x01DE, 1, 1},       {0x01E4, 0x01EE, 2, 1},   {0x01F4, 0x01F4, 1, 1},
    {0x01FA, 0x01FE, 2, 1},       {0x0218, 0x021A, 2, 1},   {0x021E, 0x021E, 1, 1},
    {0x022A, 0x022A, 1, 1},       {0x022E, 0x0232, 2, 1},   {0x1E02, 0x1E02, 1, 1},
    {0x1E0A, 0x1E0A, 1, 1},       {0x1E10, 0x1E10, 1, 1},   {0x1E1E, 0x1E20, 2, 1},
    {0x1E24, 0x1E26, 2, 1},       {0x1E30, 0x1E30, 1, 1},   {0x1E40, 0x1E40, 1, 1},
    {0x1E44, 0x1E44, 1, 1},       {0x1E56, 0x1E56, 1, 1},   {0x1E60, 0x1E62, 2, 1},
    {0x1E6A, 0x1E6A, 1, 1},       {0x1E80, 0x1E84, 2, 1},   {0x1E8C, 0x1E92, 2, 1},
    {0x1E9E, 0x1E9E, 1, -0x1DBF},  // capital sharp s to U+00DF
    {0x1EA0, 0x1EA6, 2, 1},       {0x1EAA, 0x1EAA, 1, 1},   {0x1EAE, 0x1EC0, 2, 1},
    {0x1EC4, 0x1ED2, 2, 1},       {0x1ED6, 0x1EDC, 2, 1},   {0x1EE4, 0x1EF8, 2, 1},
};

// Two direct tables cover every mapped letter above ASCII: U+00C0 to U+0233 (two-byte UTF-8) and
// U+1E00 to U+1EFF (three-byte UTF-8). An entry holds the lower-case partner, or 0.
constexpr char32_t kLatinFirst = 0x00C0;
constexpr char32_t kLatinEnd = 0x0234;
constexpr char32_t kExtendedFirst = 0x1E00;
constexpr char32_t kExtendedEnd = 0x1F00;

struct Tables {
    std::array<char16_t, kLatinEnd - kLatinFirst> latin{};
    std::array<char16_t, kExtendedEnd - kExtendedFirst> extended{};
};

constexpr Tables buildTables() {
    Tables tables{};
    for (const Run& run : kRuns) {
        for (char32_t upper = run.first; upper <= run.last; upper += run.stride) {
            const auto lower = static_cast<char16_t>(static_cast<std::int32_t>(upper) + run.delta);
            if (upper >= kLatinFirst && upper < kLatinEnd) {
                tables.latin[upper - kLatinFirst] = lower;
            } else if (upper >= kExtendedFirst && upper < kExtendedEnd) {
                tables.extended[upper - kExtendedFirst] = lower;
            }
        }
    }
    return tables;
}

constexpr Tables kTables = buildTables();

constexpr unsigned char lowerAscii(unsigned char byte) {
    return static_cast<unsigned char>(static_cast<unsigned>(byte - 'A') < 26u ? byte + 32 : byte);
}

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
        const Word lowest = 1;
        unsigned char first = 0;
        std::memcpy(&first, &lowest, 1);
        const int bit = first == 1 ? countTrailingZeros(mask) : countLeadingZeros(mask);
        return static_cast<std::size_t>(bit) / 8;
    }

  private:
    static int countTrailingZeros(const Word mask) {
        if constexpr (sizeof(Word) > sizeof(unsigned)) {
            return __builtin_ctzll(mask);
        } else {
            return __builtin_ctz(mask);
        }
    }
    static int countLeadingZeros(const Word mask) {
        if constexpr (sizeof(Word) > sizeof(unsigned)) {
            return __builtin_clzll(mask);
        } else {
            return __builtin_clz(mask);
        }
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

#if defined(__SSE2__)
// Sixteen bytes in an SSE2 register, where the compiler targets SSE2 (every x86-64 build).
struct WideBlocks {
    using Block = __m128i;
    using Mask = unsigned;
    static constexpr std::size_t kSize = sizeof(Block);

    static Block load(const unsigned char* bytes) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
    static void store(unsigned char* bytes, const Block block) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), block);
    }
    static Mask nonAscii(const Block block) { return static_cast<Mask>(_mm_movemask_epi8(block)); }
    static bool differs(const Block a, const Block b) {
        return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) != 0xFFFF;
    }
    // A byte moved up by 0x80 - 'A' is, read as signed, below -102 exactly when it was 'A' to
    // 'Z'.
    static Block lower(const Block block) {
        const Block upper = _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 26),
                                           _mm_add_epi8(block, _mm_set1_epi8(0x80 - 'A')));
        return _mm_or_si128(block, _mm_and_si128(upper, _mm_set1_epi8(0x20)));
    }
    // One bit per byte. Two ASCII bytes are equal when lowered if they are equal, or if they
    // differ in the case bit alone and are letters.
    static Mask mismatch(const Block a, const Block b) {
        const Block difference = _mm_xor_si128(a, b);
        const Block caseBit = _mm_set1_epi8(0x20);
        const Block letter =
            _mm_cmpgt_epi8(_mm_set1_epi8(-128 + 26),
                           _mm_add_epi8(_mm_or_si128(a, caseBit), _mm_set1_epi8(0x80 - 'a')));
        const Block same = _mm_or_si128(_mm_cmpeq_epi8(difference, _mm_setzero_si128()),
                                        _mm_and_si128(_mm_cmpeq_epi8(difference, caseBit), letter));
        return (static_cast<Mask>(_mm_movemask_epi8(same)) ^ 0xFFFFu) |
               nonAscii(_mm_or_si128(a, b));
    }
    static std::size_t firstMarked(const Mask mask) {
        return static_cast<std::size_t>(__builtin_ctz(mask));
    }
    // Read from the lowered blocks themselves, so that the caller need not load the bytes again.
    static int order(const Block a, const Block b, const Mask mask) {
        const unsigned bit = 1u << __builtin_ctz(mask);
        if ((nonAscii(_mm_or_si128(a, b)) & bit) != 0) {
            return 0;
        }
        const Block lowerA = lower(a);
        const Block notBelow = _mm_cmpeq_epi8(_mm_max_epu8(lowerA, lower(b)), lowerA);
        return (static_cast<Mask>(_mm_movemask_epi8(notBelow)) & bit) != 0 ? 1 : -1;
    }
};

// Texts of four to fifteen bytes: their first and last eight (or four) bytes, which may overlap,
// side by side in one register. The bytes behind them are zero in both and never marked.
Mismatch firstMismatchShort(const unsigned char* const a, const unsigned char* const b,
                            const std::size_t size) {
    const std::size_t half = size >= 8 ? 8 : 4;
    const auto halves = [size, half](const unsigned char* const text) {
        if (half == 8) {
            return _mm_unpacklo_epi64(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text)),
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + size - 8)));
        }
        int first = 0;
        int last = 0;
        std::memcpy(&first, text, sizeof first);
        std::memcpy(&last, text + size - 4, sizeof last);
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(last));
    };
    const WideBlocks::Block x = halves(a);
    const WideBlocks::Block y = halves(b);
    const WideBlocks::Mask mask = WideBlocks::mismatch(x, y);
    if (mask == 0) {
        return Mismatch{size, 0};
    }
    const std::size_t bit = WideBlocks::firstMarked(mask);
    return Mismatch{bit < half ? bit : size - 2 * half + bit, WideBlocks::order(x, y, mask)};
}
#else
using WideBlocks = LongWords;

// Texts of four bytes up to a wide block.
Mismatch firstMismatchShort(const unsigned char* const a, const unsigned char* const b,
                            const std::size_t size) {
    return size >= LongWords::kSize ? firstMismatchInTwo<LongWords>(a, b, size)
                                    : firstMismatchInTwo<ShortWords>(a, b, size);
}
#endif

// The same for texts of any length: the widest blocks that fit, bytes below four.
Mismatch firstMismatch(const unsigned char* const a, const unsigned char* const b,
                       const std::size_t size) {
    if (size >= WideBlocks::kSize) {
        return firstMismatch<WideBlocks>(a, b, size);
    }
    if (size >= ShortWords::kSize) {
        return firstMismatchShort(a, b, size);
    }
    std::size_t i = 0;
    while (i < size && (a[i] | b[i]) < 0x80u && lowerAscii(a[i]) == lowerAscii(b[i])) {
        ++i;
    }
    return Mismatch{i, 0};
}

constexpr bool isContinuation(unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// Lower-cases the unit (one character, or one byte that is not valid UTF-8) at p into out, which
// holds at least three bytes. Sets consumed to the unit's length and returns the output length,
// which is never greater.
std::size_t lowerUnit(const unsigned char* p, std::size_t available, unsigned char* out,
                      std::size_t& consumed) {
    const unsigned char lead = p[0];
    char32_t lower = 0;
    if (lead < 0x80u) {
        out[0] = lowerAscii(lead);
        consumed = 1;
        return 1;
    }
    if (lead >= 0xC2u && lead <= 0xDFu && available >= 2 && isContinuation(p[1])) {
        consumed = 2;
        const char32_t code = (static_cast<char32_t>(lead & 0x1Fu) << 6) | (p[1] & 0x3Fu);
        if (code >= kLatinFirst && code < kLatinEnd) {
            lower = kTables.latin[code - kLatinFirst];
        }
    } else if (lead >= 0xE0u && lead <= 0xEFu && available >= 3 && isContinuation(p[1]) &&
               isContinuation(p[2])) {
        const char32_t code = (static_cast<char32_t>(lead & 0x0Fu) << 12) |
                              (static_cast<char32_t>(p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
        if (code < 0x800u || (code >= 0xD800u && code <= 0xDFFFu)) {
            out[0] = lead;  // overlong form or surrogate: not a character
            consumed = 1;
            return 1;
        }
        consumed = 3;
        if (code >= kExtendedFirst && code < kExtendedEnd) {
            lower = kTables.extended[code - kExtendedFirst];
        }
    } else {
        out[0] = lead;
        consumed = 1;
        return 1;
    }
    if (lower == 0) {
        for (std::size_t i = 0; i < consumed; ++i) {
            out[i] = p[i];
        }
        return consumed;
    }
    if (lower < 0x800u) {
        out[0] = static_cast<unsigned char>(0xC0u | (lower >> 6));
        out[1] = static_cast<unsigned char>(0x80u | (lower & 0x3Fu));
        return 2;
    }
    out[0] = static_cast<unsigned char>(0xE0u | (lower >> 12));
    out[1] = static_cast<unsigned char>(0x80u | ((lower >> 6) & 0x3Fu));
    out[2] = static_cast<unsigned char>(0x80u | (lower & 0x3Fu));
    return 3;
}

// The bytes of a text's lower-cased form, one at a time, without building it.
class LoweredBytes {
  public:
    // From the byte at offset start on, which must begin a unit.
    LoweredBytes(const std::string& text, const std::size_t start)
        : m_next(reinterpret_cast<const unsigned char*>(text.data()) + start),
          m_end(reinterpret_cast<const unsigned char*>(text.data()) + text.size()) {}

    // The next byte, or -1 at the end.
    int next() {
        if (m_pending < m_length) {
            return m_buffer[m_pending++];
        }
        if (m_next == m_end) {
            return -1;
        }
        if (*m_next < 0x80u) {
            return lowerAscii(*m_next++);
        }
        std::size_t consumed = 0;
        m_length = lowerUnit(m_next, static_cast<std::size_t>(m_end - m_next), m_buffer, consumed);
        m_next += consumed;
        m_pending = 1;
        return m_buffer[0];
    }

  private:
    const unsigned char* m_next;
    const unsigned char* const m_end;
    unsigned char m_buffer[3] = {0, 0, 0};
    std::size_t m_pending = 0;
    std::size_t m_length = 0;
};

}  // namespace

char32_t toLowerCodePoint(char32_t codePoint) {
    if (codePoint < 0x80u) {
        return lowerAscii(static_cast<unsigned char>(codePoint));
    }
    char16_t lower = 0;
    if (codePoint >= kLatinFirst && codePoint < kLatinEnd) {
        lower = kTables.latin[codePoint - kLatinFirst];
    } else if (codePoint >= kExtendedFirst && codePoint < kExtendedEnd) {
        lower = kTables.extended[codePoint - kExtendedFirst];
    }
    return lower == 0 ? codePoint : lower;
}

namespace {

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
bool lowerAsciiBlocks(const unsigned char* const in, const std::size_t size,
                      unsigned char* const out, std::size_t& read, std::size_t& write,
                      bool& changed) {
    if constexpr (WideBlocks::kSize != LongWords::kSize) {
        if (lowerAsciiBlock<WideBlocks>(in, size, out, read, write, changed)) {
            return true;
        }
    }
    return lowerAsciiBlock<LongWords>(in, size, out, read, write, changed);
}

// Shared by the in-place and the copying form: the output never runs ahead of the input, and a
// unit (or block) is read completely before its lowered form is written.
std::size_t lowerBytes(const unsigned char* const in, const std::size_t size,
                       unsigned char* const out, bool& changed) {
    std::size_t read = 0;
    std::size_t write = 0;
    unsigned char unit[3];
    while (read < size) {
        if (lowerAsciiBlocks(in, size, out, read, write, changed)) {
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

}  // namespace

bool lowerUtf8InPlace(std::string& text) {
    unsigned char* const begin = reinterpret_cast<unsigned char*>(&text[0]);
    bool changed = false;
    const std::size_t size = lowerBytes(begin, text.size(), begin, changed);
    if (size != text.size()) {
        text.resize(size);
    }
    return changed;
}

std::size_t lowerUtf8(const char* const text, const std::size_t size, char* const out) {
    bool changed = false;
    return lowerBytes(reinterpret_cast<const unsigned char*>(text), size,
                      reinterpret_cast<unsigned char*>(out), changed);
}

std::string toLowerUtf8(const std::string& text) {
    std::string lower(text);
    lowerUtf8InPlace(lower);
    return lower;
}

namespace {

// The texts from byte i on, where everything before is ASCII and equal when lowered: byte by byte
// while both are ASCII, then through their lowered units. Out of line, so that the common case
// needs no stack frame.
[[gnu::noinline]] int compareLowerFrom(const std::string& a, const std::string& b, std::size_t i) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (; i < common; ++i) {
        const unsigned char x = pa[i];
        const unsigned char y = pb[i];
        if ((x | y) >= 0x80u) {
            break;
        }
        if (x != y) {
            const unsigned char lx = lowerAscii(x);
            const unsigned char ly = lowerAscii(y);
            if (lx != ly) {
                return lx < ly ? -1 : 1;
            }
        }
    }
    if (i == common) {
        // A non-empty rest never lowers to nothing, so the shorter text is a proper prefix.
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    LoweredBytes left(a, i);
    LoweredBytes right(b, i);
    for (;;) {
        const int x = left.next();
        const int y = right.next();
        if (x != y) {
            return x < y ? -1 : 1;
        }
        if (x < 0) {
            return 0;
        }
    }
}

// The comparison on every machine: blocks as wide as the build's target allows.
int compareLowerBlocks(const std::string& a, const std::string& b) {
    // Case-type names are mostly ASCII: while both texts are, every byte is a unit of its own and
    // the lowered bytes are compared directly, whole blocks first.
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const Mismatch mismatch = firstMismatch(pa, pb, common);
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

#if defined(__x86_64__) && defined(__GLIBC__)
// Where the processor has AVX-512 (byte and vector-length forms) and BMI, the comparison takes 32
// bytes at a time with masked loads, which read exactly the bytes asked for: one block covers a
// name of up to 32 bytes whatever its length, without a choice between load widths. The loader
// picks the form once, when it binds compareLowerUtf8 (a GNU indirect function), so a call costs
// nothing for the choice.

// The constants of the lowering, a block each: 0x100 - 'A', 26 and the case bit.
struct alignas(32) WideConstants {
    unsigned char minusA[32];
    unsigned char letters[32];
    unsigned char caseBit[32];
};

constexpr WideConstants makeWideConstants() {
    WideConstants constants{};
    for (std::size_t i = 0; i < 32; ++i) {
        constants.minusA[i] = static_cast<unsigned char>(0x100 - 'A');
        constants.letters[i] = 26;
        constants.caseBit[i] = 0x20;
    }
    return constants;
}

constexpr WideConstants kWideConstants = makeWideConstants();

// What a block of both texts says, one bit per byte: where the bytes differ when lowered, where
// either is not ASCII, and where the first text's lowered byte is the greater.
struct WideVerdict {
    unsigned differ;
    unsigned nonAscii;
    unsigned greater;
};

[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::always_inline]] inline __m256i wideConstant(
    const unsigned char* const bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::always_inline]] inline __m256i lowerWide(
    const __m256i block, const WideConstants& constants) {
    const __mmask32 upper = _mm256_cmplt_epu8_mask(
        _mm256_add_epi8(block, wideConstant(constants.minusA)), wideConstant(constants.letters));
    return _mm256_mask_add_epi8(block, upper, block, wideConstant(constants.caseBit));
}

// The count (at most 32) bytes at a and b; the bytes behind them count as zero in both.
[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::always_inline]] inline WideVerdict judgeWide(
    const unsigned char* const a, const unsigned char* const b, const unsigned count) {
    // The compiler would build each constant in a register from an immediate, two instructions
    // each; with the table's address hidden from it the instructions read them from memory.
    const WideConstants* constants = &kWideConstants;
    asm("" : "+r"(constants));
    const __mmask32 valid = _bzhi_u32(~0u, count);
    const __m256i x = _mm256_maskz_loadu_epi8(valid, a);
    const __m256i y = _mm256_maskz_loadu_epi8(valid, b);
    const __m256i lowerX = lowerWide(x, *constants);
    const __m256i lowerY = lowerWide(y, *constants);
    unsigned greater = _cvtmask32_u32(_mm256_cmpgt_epu8_mask(lowerX, lowerY));
    // Taken beside the others rather than masked by their result afterwards, which would put two
    // more steps on the way to the answer.
    asm("" : "+r"(greater));
    // Lowering leaves the bytes outside ASCII as they are and maps none into them, so the lowered
    // blocks tell them as well, and the loaded ones need not be kept.
    return WideVerdict{_cvtmask32_u32(_mm256_cmpneq_epi8_mask(lowerX, lowerY)),
                       _cvtmask32_u32(_mm256_movepi8_mask(_mm256_or_si256(lowerX, lowerY))),
                       greater};
}

// True when a byte outside ASCII comes before the first difference, or there is one and no
// difference: the lowered characters decide from there.
[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::always_inline]] inline bool nonAsciiFirst(
    const WideVerdict& verdict) {
    return (verdict.nonAscii & _blsmsk_u32(verdict.differ)) != 0;
}

// Where that is not so and there is a difference: the order of the lowered bytes there.
[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::always_inline]] inline int orderOf(
    const WideVerdict& verdict) {
    return static_cast<int>(((verdict.greater >> _tzcnt_u32(verdict.differ)) & 1u) * 2) - 1;
}

// Before the lowered characters take over: clears the upper halves of the vector registers, which
// the compiler leaves dirty before a tail call into code without AVX. Dirty, they would slow every
// SSE instruction after the return, here and in the caller.
[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::always_inline]] inline void leaveWide() {
    _mm256_zeroupper();
}

[[gnu::target("avx512bw,avx512vl,bmi,bmi2"), gnu::noinline]] int compareLowerWideLong(
    const std::string& a, const std::string& b) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0;; i += 32) {
        const std::size_t rest = common - i;
        const WideVerdict verdict =
            judgeWide(pa + i, pb + i, static_cast<unsigned>(rest < 32 ? rest : 32));
        if (nonAsciiFirst(verdict)) {
            leaveWide();
            return compareLowerFrom(
                a, b,
                i + static_cast<std::size_t>(__builtin_ctz(verdict.differ | verdict.nonAscii)));
        }
        if (verdict.differ != 0) {
            return orderOf(verdict);
        }
        if (rest <= 32) {
            return (a.size() > b.size()) - (a.size() < b.size());
        }
    }
}

[[gnu::target("avx512bw,avx512vl,bmi,bmi2")]] int compareLowerWide(const std::string& a,
                                                                   const std::string& b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    if (common > 32) {
        return compareLowerWideLong(a, b);
    }
    const WideVerdict verdict =
        judgeWide(reinterpret_cast<const unsigned char*>(a.data()),
                  reinterpret_cast<const unsigned char*>(b.data()), static_cast<unsigned>(common));
    if (nonAsciiFirst(verdict)) {
        leaveWide();
        return compareLowerFrom(
            a, b, static_cast<std::size_t>(__builtin_ctz(verdict.differ | verdict.nonAscii)));
    }
    if (verdict.differ == 0) {
        return (a.size() > b.size()) - (a.size() < b.size());
    }
    return orderOf(verdict);
}
#endif

using CompareLower = int (*)(const std::string&, const std::string&);

}  // namespace

#if defined(__x86_64__) && defined(__GLIBC__)
// Runs while the loader relocates the library, before any sanitizer runtime is ready: reads the
// processor's features and nothing else.
extern "C" __attribute__((no_sanitize("address", "undefined", "thread"))) CompareLower
noltChooseCompareLowerUtf8() {
    __builtin_cpu_init();
    const bool wide = __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
                      __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
    return wide ? &compareLowerWide : &compareLowerBlocks;
}

[[gnu::ifunc("noltChooseCompareLowerUtf8")]] int compareLowerUtf8(const std::string& a,
                                                                  const std::string& b);

std::vector<CompareLower> testCompareLowerForms() {
    std::vector<CompareLower> forms{&compareLowerBlocks};
    const CompareLower chosen = noltChooseCompareLowerUtf8();
    if (chosen != &compareLowerBlocks) {
        forms.push_back(chosen);
    }
    return forms;
}
#else
int compareLowerUtf8(const std::string& a, const std::string& b) {
    return compareLowerBlocks(a, b);
}

std::vector<CompareLower> testCompareLowerForms() { return {&compareLowerBlocks}; }
#endif

}  // namespace util
}  // namespace nolt
