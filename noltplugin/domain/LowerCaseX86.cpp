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

// The constants of the marks, 32 bytes each (an SSE2 block takes the first 16): the case bit,
// 0x80 - 'a' and -128 + 26.
struct alignas(32) MarkConstants {
    unsigned char caseBit[32];
    unsigned char minusA[32];
    unsigned char letters[32];
    unsigned char minusCapitalA[32];
};

constexpr MarkConstants makeMarkConstants() {
    MarkConstants constants{};
    for (std::size_t i = 0; i < 32; ++i) {
        constants.caseBit[i] = 0x20;
        constants.minusA[i] = static_cast<unsigned char>(0x80 - 'a');
        constants.letters[i] = static_cast<unsigned char>(-128 + 26);
        constants.minusCapitalA[i] = static_cast<unsigned char>(0x80 - 'A');
    }
    return constants;
}

constexpr MarkConstants kMarkConstants = makeMarkConstants();

// The bytes of two blocks that are not both ASCII or differ when lowered, one bit each. Two
// ASCII bytes are equal when lowered if they are equal, or if they differ in the case bit alone
// and are letters.
[[gnu::always_inline]] inline __m128i sseMarkBlock(const __m128i x, const __m128i y) {
    // The compiler would build each constant in a register, two or three instructions each; with
    // the table's address hidden from it, one load each.
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m128i caseBit = _mm_load_si128(reinterpret_cast<const __m128i*>(constants->caseBit));
    const __m128i difference = _mm_xor_si128(x, y);
    const __m128i letter = _mm_cmpgt_epi8(
        _mm_load_si128(reinterpret_cast<const __m128i*>(constants->letters)),
        _mm_add_epi8(_mm_or_si128(x, caseBit),
                     _mm_load_si128(reinterpret_cast<const __m128i*>(constants->minusA))));
    const __m128i same = _mm_or_si128(_mm_cmpeq_epi8(difference, _mm_setzero_si128()),
                                      _mm_and_si128(_mm_cmpeq_epi8(difference, caseBit), letter));
    // The high bit of each marked byte: not the same, or not ASCII in one of them.
    return _mm_or_si128(_mm_xor_si128(same, _mm_cmpeq_epi8(same, same)), _mm_or_si128(x, y));
}

[[gnu::always_inline]] inline unsigned sseMarks(const __m128i x, const __m128i y) {
    return static_cast<unsigned>(_mm_movemask_epi8(sseMarkBlock(x, y)));
}

[[gnu::always_inline]] inline __m128i sseLoad(const unsigned char* const bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}

// A text of four to fifteen bytes: its first and last eight (or four) bytes, which may overlap,
// side by side in one register, the rest zero.
[[gnu::always_inline]] inline __m128i halves(const unsigned char* const text,
                                             const std::size_t size) {
    if (size >= 8) {
        return _mm_unpacklo_epi64(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text)),
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + size - 8)));
    }
    int first = 0;
    int last = 0;
    std::memcpy(&first, text, sizeof first);
    std::memcpy(&last, text + size - 4, sizeof last);
    return _mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(last));
}

[[gnu::always_inline]] inline int sizeOrder(const std::string& a, const std::string& b) {
    return (a.size() > b.size()) - (a.size() < b.size());
}

// The order of the texts at their first marked byte: from the bytes when both are ASCII (they
// differ when lowered), else through the lowered characters from there.
[[gnu::always_inline]] inline int orderAt(const std::string& a, const std::string& b,
                                          const std::size_t index) {
    const auto x = static_cast<unsigned char>(a[index]);
    const auto y = static_cast<unsigned char>(b[index]);
    if ((x | y) < 0x80u) {
        return lowerAscii(x) < lowerAscii(y) ? -1 : 1;
    }
    return compareLowerFrom(a, b, index);
}

// Texts of four to fifteen bytes in common: the place of marked bit of their halves.
[[gnu::always_inline]] inline std::size_t halvesIndex(const unsigned bit,
                                                      const std::size_t common) {
    const std::size_t half = common >= 8 ? 8 : 4;
    return bit < half ? bit : common - 2 * half + bit;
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

// More than 32 bytes in common: two blocks per step, then one or two blocks, the last one
// overlapping the ones before.
[[gnu::noinline]] int compareSse2Long(const std::string& a, const std::string& b,
                                      const std::size_t common) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t i = 0;
    for (; common - i > 32; i += 32) {
        const unsigned m = sseMarks(sseLoad(pa + i), sseLoad(pb + i)) |
                           (sseMarks(sseLoad(pa + i + 16), sseLoad(pb + i + 16)) << 16);
        if (m != 0) {
            return orderAt(a, b, i + static_cast<std::size_t>(nolt::util::bits::countrZero(m)));
        }
    }
    if (common - i > 16) {
        const unsigned m = sseMarks(sseLoad(pa + i), sseLoad(pb + i));
        if (m != 0) {
            return orderAt(a, b, i + static_cast<std::size_t>(nolt::util::bits::countrZero(m)));
        }
    }
    const std::size_t last = common - 16;
    const unsigned m = sseMarks(sseLoad(pa + last), sseLoad(pb + last));
    if (m != 0) {
        return orderAt(a, b, last + static_cast<std::size_t>(nolt::util::bits::countrZero(m)));
    }
    return sizeOrder(a, b);
}

}  // namespace

int compareSse2(const std::string& a, const std::string& b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    unsigned m = 0;
    std::size_t index = 0;
    if (common >= 16) {
        if (common > 32) {
            return compareSse2Long(a, b, common);
        }
        // The first and the last 16 bytes, which may overlap.
        m = sseMarks(sseLoad(pa), sseLoad(pb)) |
            (sseMarks(sseLoad(pa + common - 16), sseLoad(pb + common - 16)) << 16);
        if (m == 0) {
            return sizeOrder(a, b);
        }
        const auto bit = static_cast<std::size_t>(nolt::util::bits::countrZero(m));
        index = bit < 16 ? bit : common - 32 + bit;
    } else if (common >= 4) {
        m = sseMarks(halves(pa, common), halves(pb, common));
        if (m == 0) {
            return sizeOrder(a, b);
        }
        index = halvesIndex(static_cast<unsigned>(nolt::util::bits::countrZero(m)), common);
    } else {
        return compareBytes(a, b, common);
    }
    return orderAt(a, b, index);
}

std::size_t lowerSse2(const unsigned char* const in, const std::size_t size,
                      unsigned char* const out, bool& changed) {
    return lowerBytesWith<SseBlocks>(in, size, out, changed);
}
#endif

#if defined(__x86_64__) && defined(__GLIBC__)
namespace {

// Where the processor has AVX2: 32 bytes at a time, two blocks per step and one question for both,
// the last block overlapping the ones before; texts of 16 to 32 bytes as their first and last 16
// bytes in one register; shorter ones as the SSE2 form reads them. A block marks each byte where
// the texts are not both ASCII or differ when lowered.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Constant(
    const unsigned char* const bytes) {
    return _mm256_load_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Marks(const __m256i x,
                                                                         const __m256i y) {
    // The compiler would build each constant in a register, two or three instructions each; with
    // the table's address hidden from it, one load each.
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m256i caseBit = avx2Constant(constants->caseBit);
    const __m256i difference = _mm256_xor_si256(x, y);
    const __m256i letter = _mm256_cmpgt_epi8(
        avx2Constant(constants->letters),
        _mm256_add_epi8(_mm256_or_si256(x, caseBit), avx2Constant(constants->minusA)));
    const __m256i same =
        _mm256_or_si256(_mm256_cmpeq_epi8(difference, _mm256_setzero_si256()),
                        _mm256_and_si256(_mm256_cmpeq_epi8(difference, caseBit), letter));
    // The high bit of each marked byte: not the same, or not ASCII in one of them.
    return _mm256_or_si256(_mm256_xor_si256(same, _mm256_cmpeq_epi8(same, same)),
                           _mm256_or_si256(x, y));
}

// Each ASCII letter lowered; every other byte as it is. A byte moved up by 0x80 - 'A' is, read as
// signed, below -102 exactly when it was 'A' to 'Z'.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Lower(const __m256i x) {
    const MarkConstants* constants = &kMarkConstants;
    asm("" : "+r"(constants));
    const __m256i upper =
        _mm256_cmpgt_epi8(avx2Constant(constants->letters),
                          _mm256_add_epi8(x, avx2Constant(constants->minusCapitalA)));
    return _mm256_or_si256(x, _mm256_and_si256(upper, avx2Constant(constants->caseBit)));
}

[[gnu::target("avx2,bmi"), gnu::always_inline]] inline __m256i avx2Load(
    const unsigned char* const bytes) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

[[gnu::target("avx2,bmi"), gnu::always_inline]] inline unsigned avx2Mask(const __m256i marks) {
    return static_cast<unsigned>(_mm256_movemask_epi8(marks));
}

// Before code without AVX takes over: the upper halves of the vector registers cleared, which
// left dirty would slow every SSE instruction after it.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline int avx2OrderAt(const std::string& a,
                                                                       const std::string& b,
                                                                       const std::size_t index) {
    const auto x = static_cast<unsigned char>(a[index]);
    const auto y = static_cast<unsigned char>(b[index]);
    if ((x | y) < 0x80u) {
        return lowerAscii(x) < lowerAscii(y) ? -1 : 1;
    }
    _mm256_zeroupper();
    return compareLowerFrom(a, b, index);
}

// Two blocks lowered: whether they are the same throughout, else the order of the texts at the
// first byte that differs or is not ASCII, that byte being at index (its lane is bit).
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline int avx2Verdict(
    const std::string& a, const std::string& b, const __m256i x, const __m256i y,
    const std::size_t base, bool& same) {
    const __m256i lx = avx2Lower(x);
    const __m256i ly = avx2Lower(y);
    const unsigned nonAscii = avx2Mask(_mm256_or_si256(lx, ly));
    const unsigned marked = ~avx2Mask(_mm256_cmpeq_epi8(lx, ly)) | nonAscii;
    const unsigned notBelow = avx2Mask(_mm256_cmpeq_epi8(_mm256_max_epu8(lx, ly), lx));
    same = marked == 0;
    if (same) {
        return 0;
    }
    const unsigned bit = _tzcnt_u32(marked);
    if (((nonAscii >> bit) & 1u) == 0) {
        return static_cast<int>(((notBelow >> bit) & 1u) * 2) - 1;
    }
    _mm256_zeroupper();
    return compareLowerFrom(a, b, base + bit);
}

// The order of the texts at the first marked byte of the blocks at the offsets, in order: the
// block is read again and lowered there.
[[gnu::target("avx2,bmi"), gnu::always_inline]] inline int avx2Locate(
    const std::string& a, const std::string& b, const __m256i* const marks,
    const std::size_t* const offsets, const std::size_t count) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    std::size_t k = 0;
    while (k + 1 < count && avx2Mask(marks[k]) == 0) {
        ++k;
    }
    bool same = false;
    return avx2Verdict(a, b, avx2Load(pa + offsets[k]), avx2Load(pb + offsets[k]), offsets[k],
                       same);
}

// More than 32 bytes in common: two blocks at a time with one question for both, the last two
// overlapping the ones before.
[[gnu::target("avx2,bmi"), gnu::noinline]] int compareAvx2Long(const std::string& a,
                                                               const std::string& b,
                                                               const std::size_t common) {
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    const __m256i highBits = _mm256_set1_epi8(-128);
    if (common <= 64) {
        const std::size_t offsets[2] = {0, common - 32};
        const __m256i marks[2] = {avx2Marks(avx2Load(pa), avx2Load(pb)),
                                  avx2Marks(avx2Load(pa + offsets[1]), avx2Load(pb + offsets[1]))};
        if (_mm256_testz_si256(_mm256_or_si256(marks[0], marks[1]), highBits)) {
            return sizeOrder(a, b);
        }
        return avx2Locate(a, b, marks, offsets, 2);
    }
    std::size_t i = 0;
    for (; common - i > 64; i += 64) {
        const std::size_t offsets[2] = {i, i + 32};
        const __m256i marks[2] = {avx2Marks(avx2Load(pa + i), avx2Load(pb + i)),
                                  avx2Marks(avx2Load(pa + i + 32), avx2Load(pb + i + 32))};
        if (!_mm256_testz_si256(_mm256_or_si256(marks[0], marks[1]), highBits)) {
            return avx2Locate(a, b, marks, offsets, 2);
        }
    }
    // 1 to 64 bytes are left: the last 64, which overlap those compared already.
    const std::size_t offsets[2] = {common - 64, common - 32};
    const __m256i marks[2] = {avx2Marks(avx2Load(pa + offsets[0]), avx2Load(pb + offsets[0])),
                              avx2Marks(avx2Load(pa + offsets[1]), avx2Load(pb + offsets[1]))};
    if (_mm256_testz_si256(_mm256_or_si256(marks[0], marks[1]), highBits)) {
        return sizeOrder(a, b);
    }
    return avx2Locate(a, b, marks, offsets, 2);
}

}  // namespace

[[gnu::target("avx2,bmi")]] int compareAvx2(const std::string& a, const std::string& b) {
    const std::size_t common = a.size() < b.size() ? a.size() : b.size();
    const auto* const pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* const pb = reinterpret_cast<const unsigned char*>(b.data());
    if (common >= 16) {
        if (common > 32) {
            return compareAvx2Long(a, b, common);
        }
        // The first 16 bytes in the lower half, the last 16 (which may overlap) in the upper.
        const __m256i x = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(pa + common - 16),
                                              reinterpret_cast<const __m128i*>(pa));
        const __m256i y = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(pb + common - 16),
                                              reinterpret_cast<const __m128i*>(pb));
        // Lowered, so that the order at the first difference comes from the same registers.
        const __m256i lx = avx2Lower(x);
        const __m256i ly = avx2Lower(y);
        const unsigned nonAscii = avx2Mask(_mm256_or_si256(lx, ly));
        const unsigned marked = ~avx2Mask(_mm256_cmpeq_epi8(lx, ly)) | nonAscii;
        const unsigned notBelow = avx2Mask(_mm256_cmpeq_epi8(_mm256_max_epu8(lx, ly), lx));
        if (marked == 0) {
            return sizeOrder(a, b);
        }
        const unsigned bit = _tzcnt_u32(marked);
        if (((nonAscii >> bit) & 1u) == 0) {
            return static_cast<int>(((notBelow >> bit) & 1u) * 2) - 1;
        }
        _mm256_zeroupper();
        return compareLowerFrom(a, b, bit < 16 ? bit : common - 32 + bit);
    }
    if (common >= 4) {
        const unsigned m = sseMarks(halves(pa, common), halves(pb, common));
        if (m == 0) {
            return sizeOrder(a, b);
        }
        return orderAt(a, b, halvesIndex(_tzcnt_u32(m), common));
    }
    return compareBytes(a, b, common);
}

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
