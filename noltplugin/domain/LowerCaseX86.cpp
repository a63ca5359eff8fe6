#include <noltplugin/domain/LowerCaseForms.h>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GLIBC__)
#include <immintrin.h>
#endif

#include <noltplugin/domain/LowerCaseBlocks.h>

namespace nolt {
namespace util {
namespace lowercase {

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
namespace {

// Sixteen bytes in an SSE2 register, as lowering in place takes them (the comparison below reads
// its blocks itself).
struct SseBlocks {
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
};

// The constants of the blocks, 32 bytes each (an SSE2 block takes the first 16): the case bit,
// 0x80 - 'a' and -128 + 26.
struct alignas(32) MarkConstants {
    unsigned char caseBit[32];
    unsigned char minusA[32];
    unsigned char letters[32];
};

constexpr MarkConstants makeMarkConstants() {
    MarkConstants constants{};
    for (std::size_t i = 0; i < 32; ++i) {
        constants.caseBit[i] = 0x20;
        constants.minusA[i] = static_cast<unsigned char>(0x80 - 'a');
        constants.letters[i] = static_cast<unsigned char>(-128 + 26);
    }
    return constants;
}

constexpr MarkConstants kMarkConstants = makeMarkConstants();

[[gnu::always_inline]] inline __m128i sseConstant(const unsigned char* const bytes) {
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The high bit of each byte where both blocks are the same: equal, or ASCII and differing in the
// case bit alone where the first is a letter (then so is the second; a byte outside ASCII is never
// taken for one). Whether the texts are the same is all a block tells; where they are not, the
// bytes give the order, or the lowered units from the one that holds the first byte not the same.
[[gnu::always_inline]] inline __m128i sseSame(const __m128i x, const __m128i y) {
    // The compiler would build each constant in a register, two or three instructions each; with
    // the table's address hidden from it, one load each.
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m128i caseBit = sseConstant(constants->caseBit);
    // x | 0x20 moved up by 0x80 - 'a' is, read as signed, below -102 exactly when x is a letter.
    const __m128i letter =
        _mm_cmpgt_epi8(sseConstant(constants->letters),
                       _mm_add_epi8(_mm_or_si128(x, caseBit), sseConstant(constants->minusA)));
    const __m128i unlike = _mm_andnot_si128(_mm_and_si128(letter, caseBit), _mm_xor_si128(x, y));
    return _mm_cmpeq_epi8(unlike, _mm_setzero_si128());
}

// Each ASCII letter lowered, every other byte as it is: the case bit set on the letters.
[[gnu::always_inline]] inline __m128i sseLowered(const __m128i x) {
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m128i caseBit = sseConstant(constants->caseBit);
    const __m128i letter =
        _mm_cmpgt_epi8(sseConstant(constants->letters),
                       _mm_add_epi8(_mm_or_si128(x, caseBit), sseConstant(constants->minusA)));
    return _mm_or_si128(x, _mm_and_si128(letter, caseBit));
}

[[gnu::always_inline]] inline unsigned sseMask(const __m128i block) {
    return static_cast<unsigned>(_mm_movemask_epi8(block));
}

constexpr unsigned kSseAll = 0xFFFFu;

[[gnu::always_inline]] inline __m128i sseLoad(const unsigned char* const bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// The 16-byte blocks of both texts at the offsets, which rise and leave no gap before the first
// byte of each: true when the texts are the same throughout them, with one question for all;
// else index is their first byte that is not.
template <std::size_t N>
[[gnu::always_inline]] inline bool sseSameBlocks(const unsigned char* const pa,
                                                 const unsigned char* const pb,
                                                 const std::size_t (&offsets)[N],
                                                 std::size_t& index) {
    __m128i same[N];
    for (std::size_t k = 0; k < N; ++k) {
        same[k] = sseSame(sseLoad(pa + offsets[k]), sseLoad(pb + offsets[k]));
    }
    __m128i all = same[0];
    for (std::size_t k = 1; k < N; ++k) {
        all = _mm_and_si128(all, same[k]);
    }
    if (__builtin_expect(sseMask(all) == kSseAll, 1)) {
        return true;
    }
    for (std::size_t k = 0; k + 1 < N; ++k) {
        const unsigned marked = sseMask(same[k]) ^ kSseAll;
        if (marked != 0) {
            index = offsets[k] + static_cast<std::size_t>(nolt::util::bits::countrZero(marked));
            return false;
        }
    }
    index = offsets[N - 1] +
            static_cast<std::size_t>(nolt::util::bits::countrZero(sseMask(same[N - 1]) ^ kSseAll));
    return false;
}

[[gnu::always_inline]] inline int sizeOrder(const std::string& a, const std::string& b) {
    return (a.size() > b.size()) - (a.size() < b.size());
}

// The order of texts of different sizes that are the same throughout their common bytes. A unit of
// the longer text may reach past them, where the shorter one ends with its first bytes cut short:
// then the lowered units decide (a text's byte after its last is its terminating zero, which
// begins none). Out of line, so that the paths that call it need no more registers.
[[gnu::noinline]] int prefixOrder(const std::string& a, const std::string& b,
                                  const std::size_t common) {
    if (isContinuation(static_cast<unsigned char>(a.data()[common] | b.data()[common]))) {
        return compareLowerAround(a, b, common);
    }
    return a.size() < b.size() ? -1 : 1;
}

[[gnu::always_inline]] inline int sameThroughOrder(const std::string& a, const std::string& b,
                                                   const std::size_t common) {
    if (__builtin_expect(a.size() == b.size(), 1)) {
        return 0;
    }
    return prefixOrder(a, b, common);
}

// A text of four to fifteen bytes: its first and last Half bytes (eight from eight bytes on, else
// four), which may overlap, side by side in one register, the rest zero.
template <std::size_t Half>
[[gnu::always_inline]] inline __m128i halves(const unsigned char* const text,
                                             const std::size_t size) {
    if constexpr (Half == 8) {
        return _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + size - 8)));
    } else {
        int first = 0;
        int last = 0;
        std::memcpy(&first, text, sizeof first);
        std::memcpy(&last, text + size - 4, sizeof last);
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(last));
    }
}

// Texts of four to fifteen bytes in common, read as their halves: their order where the halves
// tell it, from the registers; else through the lowered characters from the one that holds the
// first byte not the same.
template <std::size_t Half>
[[gnu::always_inline]] inline int compareHalves(const std::string& a, const std::string& b,
                                                const std::size_t common) {
    const __m128i x = halves<Half>(reinterpret_cast<const unsigned char*>(a.data()), common);
    const __m128i y = halves<Half>(reinterpret_cast<const unsigned char*>(b.data()), common);
    const unsigned marked = sseMask(sseSame(x, y)) ^ kSseAll;
    if (__builtin_expect(marked == 0, 1)) {
        return sameThroughOrder(a, b, common);
    }
    const auto bit = static_cast<unsigned>(nolt::util::bits::countrZero(marked));
    if (__builtin_expect(((sseMask(_mm_or_si128(x, y)) >> bit) & 1u) == 0, 1)) {
        const unsigned greater = sseMask(_mm_cmpgt_epi8(sseLowered(x), sseLowered(y)));
        return static_cast<int>(((greater >> bit) & 1u) * 2) - 1;
    }
    return compareLowerAround(a, b, bit < Half ? bit : common - 2 * Half + bit);
}

// The order of the texts at their first byte that is not the same: from the bytes when both are
// ASCII (they differ when lowered), else through the lowered characters from the one that holds
// it.
[[gnu::always_inline]] inline int orderAt(const std::string& a, const std::string& b,
                                          const std::size_t index) {
    const auto x = static_cast<unsigned char>(a[index]);
    const auto y = static_cast<unsigned char>(b[index]);
    if (__builtin_expect((x | y) < 0x80u, 1)) {
        return lowerAscii(x) < lowerAscii(y) ? -1 : 1;
    }
    return compareLowerAround(a, b, index);
}

// Texts of fewer than four bytes in common, byte by byte; out of line, so that the others need
// fewer registers.
[[gnu::noinline]] int compareBytes(const std::string& a, const std::string& b,
                                   const std::size_t common) {
    for (std::size_t i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if ((x | y) >= 0x80u || lowerAscii(x) != lowerAscii(y)) {
            return orderAt(a, b, i);
        }
    }
    return sizeOrder(a, b);
}

// Two runs of 32 bytes, at first and at second (which starts no earlier): true when the texts are
// the same throughout them, with one question for all four blocks; else index is their first byte
// that is not. Each run's marks go into one 32-bit word, so that the offsets need no table.
[[gnu::always_inline]] inline bool sseSameRuns(const unsigned char* const pa,
                                               const unsigned char* const pb,
                                               const std::size_t first, const std::size_t second,
                                               std::size_t& index) {
    const __m128i same0 = sseSame(sseLoad(pa + first), sseLoad(pb + first));
    const __m128i same1 = sseSame(sseLoad(pa + first + 16), sseLoad(pb + first + 16));
    const __m128i same2 = sseSame(sseLoad(pa + second), sseLoad(pb + second));
    const __m128i same3 = sseSame(sseLoad(pa + second + 16), sseLoad(pb + second + 16));
    const __m128i all = _mm_and_si128(_mm_and_si128(same0, same1), _mm_and_si128(same2, same3));
    if (__builtin_expect(sseMask(all) == kSseAll, 1)) {
        return true;
    }
    const std::uint32_t marked0 = ~(sseMask(same0) | sseMask(same1) << 16);
    if (marked0 != 0) {
        index = first + static_cast<std::size_t>(nolt::util::bits::countrZero(marked0));
        return false;
    }
    const std::uint32_t marked1 = ~(sseMask(same2) | sseMask(same3) << 16);
    index = second + static_cast<std::size_t>(nolt::util::bits::countrZero(marked1));
    return false;
}

// More than 64 bytes in common: four blocks per step with one question for all, then the last
// four or two, overlapping those before.
[[gnu::noinline]] int compareSse2Long(const std::string& a, const std::string& b,
                                      const std::size_t common) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t index = 0;
    std::size_t i = 0;
    for (; common - i > 64; i += 64) {
        if (!sseSameRuns(pa, pb, i, i + 32, index)) {
            return orderAt(a, b, index);
        }
    }
    // 1 to 64 bytes are left: the last 64 or the last 32.
    if (common - i > 32) {
        if (sseSameRuns(pa, pb, common - 64, common - 32, index)) {
            return sameThroughOrder(a, b, common);
        }
        return orderAt(a, b, index);
    }
    const std::size_t offsets[2] = {common - 32, common - 16};
    if (sseSameBlocks(pa, pb, offsets, index)) {
        return sameThroughOrder(a, b, common);
    }
    return orderAt(a, b, index);
}

}  // namespace

// GCC would merge the returns of the equal outcome behind one jump, which costs the straight
// paths a taken branch; other compilers are left to their own choice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-crossjumping")
#endif
int compareSse2(const std::string& a, const std::string& b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    // Eight to fifteen bytes, the commonest names, on the straight path.
    if (__builtin_expect(common - 8 < 8, 1)) {
        return compareHalves<8>(a, b, common);
    }
    std::size_t index = 0;
    if (common - 16 <= 16) {
        // The first and the last 16 bytes, which may overlap.
        const std::size_t offsets[2] = {0, common - 16};
        if (sseSameBlocks(pa, pb, offsets, index)) {
            return sameThroughOrder(a, b, common);
        }
        return orderAt(a, b, index);
    }
    if (common - 33 < 32) {
        // The first 32 bytes and the last 32.
        if (sseSameRuns(pa, pb, 0, common - 32, index)) {
            return sameThroughOrder(a, b, common);
        }
        return orderAt(a, b, index);
    }
    if (common > 64) {
        return compareSse2Long(a, b, common);
    }
    if (common >= 4) {
        return compareHalves<4>(a, b, common);
    }
    return compareBytes(a, b, common);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

std::size_t lowerSse2(const unsigned char* const in, const std::size_t size,
                      unsigned char* const out, bool& changed) {
    return lowerBytesWith<SseBlocks>(in, size, out, changed);
}
#endif

#if defined(__x86_64__) && defined(__GLIBC__)
namespace {

// Where the processor has AVX2: the same blocks 32 bytes wide, four per step with one question
// for all, the last ones overlapping those before; texts of 16 to 32 bytes as their first and
// last 16 bytes in one register; shorter ones as the SSE2 form reads them.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Constant(
    const unsigned char* const bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Same(const __m256i x,
                                                                        const __m256i y) {
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m256i caseBit = avx2Constant(constants->caseBit);
    const __m256i letter = _mm256_cmpgt_epi8(
        avx2Constant(constants->letters),
        _mm256_add_epi8(_mm256_or_si256(x, caseBit), avx2Constant(constants->minusA)));
    const __m256i unlike =
        _mm256_andnot_si256(_mm256_and_si256(letter, caseBit), _mm256_xor_si256(x, y));
    return _mm256_cmpeq_epi8(unlike, _mm256_setzero_si256());
}

// Each ASCII letter lowered, every other byte as it is.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Lowered(const __m256i x) {
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m256i caseBit = avx2Constant(constants->caseBit);
    const __m256i letter = _mm256_cmpgt_epi8(
        avx2Constant(constants->letters),
        _mm256_add_epi8(_mm256_or_si256(x, caseBit), avx2Constant(constants->minusA)));
    return _mm256_or_si256(x, _mm256_and_si256(letter, caseBit));
}

[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Load(
    const unsigned char* const bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx2,bmi"), gnu::always_inline]] inline unsigned avx2Mask(const __m256i block) {
    return static_cast<unsigned>(_mm256_movemask_epi8(block));
}

// Before code without AVX takes over: the upper halves of the vector registers cleared, which
// left dirty would slow every SSE instruction after it.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline int avx2OrderAt(const std::string& a,
                                                                       const std::string& b,
                                                                       const std::size_t index) {
    const auto x = static_cast<unsigned char>(a[index]);
    const auto y = static_cast<unsigned char>(b[index]);
    if (__builtin_expect((x | y) < 0x80u, 1)) {
        return lowerAscii(x) < lowerAscii(y) ? -1 : 1;
    }
    _mm256_zeroupper();
    return compareLowerAround(a, b, index);
}

// As sseSameBlocks, with blocks of 32 bytes.
template <std::size_t N>
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline bool avx2SameBlocks(
    const unsigned char* const pa, const unsigned char* const pb, const std::size_t (&offsets)[N],
    std::size_t& index) {
    __m256i same[N];
    for (std::size_t k = 0; k < N; ++k) {
        same[k] = avx2Same(avx2Load(pa + offsets[k]), avx2Load(pb + offsets[k]));
    }
    __m256i all = same[0];
    for (std::size_t k = 1; k < N; ++k) {
        all = _mm256_and_si256(all, same[k]);
    }
    if (__builtin_expect(avx2Mask(all) == ~0u, 1)) {
        return true;
    }
    for (std::size_t k = 0; k + 1 < N; ++k) {
        const unsigned marked = ~avx2Mask(same[k]);
        if (marked != 0) {
            index = offsets[k] + _tzcnt_u32(marked);
            return false;
        }
    }
    index = offsets[N - 1] + _tzcnt_u32(~avx2Mask(same[N - 1]));
    return false;
}

// Two runs of 64 bytes, at first and at second (which may overlap the first, but start no earlier):
// true when the texts are the same throughout them, with one question for all four blocks; else
// index is their first byte that is not. Each run's marks go into one 64-bit word, so that the
// offsets need no table.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline bool avx2SameRuns(
    const unsigned char* const pa, const unsigned char* const pb, const std::size_t first,
    const std::size_t second, std::size_t& index) {
    const __m256i same0 = avx2Same(avx2Load(pa + first), avx2Load(pb + first));
    const __m256i same1 = avx2Same(avx2Load(pa + first + 32), avx2Load(pb + first + 32));
    const __m256i same2 = avx2Same(avx2Load(pa + second), avx2Load(pb + second));
    const __m256i same3 = avx2Same(avx2Load(pa + second + 32), avx2Load(pb + second + 32));
    const __m256i all =
        _mm256_and_si256(_mm256_and_si256(same0, same1), _mm256_and_si256(same2, same3));
    if (__builtin_expect(avx2Mask(all) == ~0u, 1)) {
        return true;
    }
    const std::uint64_t marked0 =
        ~(std::uint64_t{avx2Mask(same0)} | std::uint64_t{avx2Mask(same1)} << 32);
    if (marked0 != 0) {
        index = first + static_cast<std::size_t>(_tzcnt_u64(marked0));
        return false;
    }
    const std::uint64_t marked1 =
        ~(std::uint64_t{avx2Mask(same2)} | std::uint64_t{avx2Mask(same3)} << 32);
    index = second + static_cast<std::size_t>(_tzcnt_u64(marked1));
    return false;
}

// The order of the texts after the blocks at the offsets (which cover them).
template <std::size_t N>
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline int avx2CompareBlocks(
    const std::string& a, const std::string& b, const std::size_t common,
    const std::size_t (&offsets)[N]) {
    std::size_t index = 0;
    if (avx2SameBlocks(reinterpret_cast<const unsigned char*>(a.data()),
                       reinterpret_cast<const unsigned char*>(b.data()), offsets, index)) {
        return sameThroughOrder(a, b, common);
    }
    return avx2OrderAt(a, b, index);
}

// More than 128 bytes in common: four blocks per step with one question for all, then the last
// four or two, overlapping those before.
[[gnu::target("avx2,bmi"), gnu::noinline]] int compareAvx2Long(const std::string& a,
                                                               const std::string& b,
                                                               const std::size_t common) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t index = 0;
    std::size_t i = 0;
    for (; common - i > 128; i += 128) {
        if (!avx2SameRuns(pa, pb, i, i + 64, index)) {
            return avx2OrderAt(a, b, index);
        }
    }
    // 1 to 128 bytes are left: two blocks from where the steps ended when more than 64 are left,
    // then the last two.
    if (common - i > 64) {
        if (avx2SameRuns(pa, pb, i, common - 64, index)) {
            return sameThroughOrder(a, b, common);
        }
        return avx2OrderAt(a, b, index);
    }
    const std::size_t offsets[2] = {common - 64, common - 32};
    return avx2CompareBlocks(a, b, common, offsets);
}

}  // namespace

// GCC would merge the returns of the equal outcome behind one jump, which costs the straight
// paths a taken branch; other compilers are left to their own choice.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("no-crossjumping")
#endif
[[gnu::target("avx2,bmi")]] int compareAvx2(const std::string& a, const std::string& b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    if (__builtin_expect(common - 8 < 8, 1)) {
        return compareHalves<8>(a, b, common);
    }
    if (__builtin_expect(common - 16 <= 16, 1)) {
        // The first 16 bytes in the lower half, the last 16 (which may overlap) in the upper.
        const __m256i x = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(pa + common - 16),
                                              reinterpret_cast<const __m128i*>(pa));
        const __m256i y = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(pb + common - 16),
                                              reinterpret_cast<const __m128i*>(pb));
        const unsigned marked = ~avx2Mask(avx2Same(x, y));
        if (__builtin_expect(marked == 0, 1)) {
            return sameThroughOrder(a, b, common);
        }
        // The order from the registers at hand, unless a byte there is not ASCII.
        const unsigned bit = _tzcnt_u32(marked);
        if (__builtin_expect(((avx2Mask(_mm256_or_si256(x, y)) >> bit) & 1u) == 0, 1)) {
            const unsigned greater = avx2Mask(_mm256_cmpgt_epi8(avx2Lowered(x), avx2Lowered(y)));
            return static_cast<int>(((greater >> bit) & 1u) * 2) - 1;
        }
        _mm256_zeroupper();
        return compareLowerAround(a, b, bit < 16 ? bit : common - 32 + bit);
    }
    // Up to 128 bytes each on a straight path of its own: the first and last 32, or the first 64
    // and the last 64.
    if (common - 33 < 32) {
        const std::size_t offsets[2] = {0, common - 32};
        return avx2CompareBlocks(a, b, common, offsets);
    }
    if (common - 65 < 64) {
        std::size_t index = 0;
        if (avx2SameRuns(pa, pb, 0, common - 64, index)) {
            return sameThroughOrder(a, b, common);
        }
        return avx2OrderAt(a, b, index);
    }
    if (common > 128) {
        return compareAvx2Long(a, b, common);
    }
    if (common >= 4) {
        return compareHalves<4>(a, b, common);
    }
    return compareBytes(a, b, common);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

namespace {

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
            return compareLowerFrom(a, b,
                                    i + static_cast<std::size_t>(nolt::util::bits::countrZero(
                                            verdict.differ | verdict.nonAscii)));
        }
        if (verdict.differ != 0) {
            return orderOf(verdict);
        }
        if (rest <= 32) {
            return (a.size() > b.size()) - (a.size() < b.size());
        }
    }
}

}  // namespace

[[gnu::target("avx512bw,avx512vl,bmi,bmi2")]] int compareAvx512(const std::string& a,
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
        return compareLowerFrom(a, b,
                                static_cast<std::size_t>(nolt::util::bits::countrZero(
                                    verdict.differ | verdict.nonAscii)));
    }
    if (verdict.differ == 0) {
        return (a.size() > b.size()) - (a.size() < b.size());
    }
    return orderOf(verdict);
}

CompareLower widestCompare() noexcept {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")) {
        return &compareAvx512;
    }
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")) {
        return &compareAvx2;
    }
    return &compareSse2;
}

std::vector<CompareForm> x86Compares() {
    __builtin_cpu_init();
    std::vector<CompareForm> forms{{"sse2", &compareSse2}};
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")) {
        forms.push_back({"avx2", &compareAvx2});
    }
    if (__builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl") &&
        __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2")) {
        forms.push_back({"avx512", &compareAvx512});
    }
    return forms;
}
#elif defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
std::vector<CompareForm> x86Compares() { return {{"sse2", &compareSse2}}; }
#endif

}  // namespace lowercase
}  // namespace util
}  // namespace nolt
