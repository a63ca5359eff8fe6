// Bit helpers of the framework's own hot paths: counting trailing and leading zero bits, byte
// swaps, little-endian loads and the folded 64-bit product, with the compiler's intrinsics where
// it has them (GCC and Clang builtins, MSVC's <intrin.h>) and plain C++ otherwise. Used by the
// registry's table (ErweiterungsIndex, OpenAddressingTable) and the case-blind comparison. Private
// to the framework: it is not installed.
#ifndef NOLTPLUGIN_SUPPORT_BITS_H
#define NOLTPLUGIN_SUPPORT_BITS_H

#include <cstdint>
#include <cstring>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace nolt {
namespace util {
namespace bits {

#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__)
constexpr bool kLittleEndian = __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__;
#else
// MSVC targets only little-endian machines.
constexpr bool kLittleEndian = true;
#endif

// The number of zero bits below the lowest set bit; the value must not be zero.
inline int countrZero(const std::uint32_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctz(value);
#elif defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanForward(&index, value);
    return static_cast<int>(index);
#else
    int n = 0;
    for (std::uint32_t v = value; (v & 1u) == 0; v >>= 1) {
        ++n;
    }
    return n;
#endif
}

inline int countrZero(const std::uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(value);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
    unsigned long index = 0;
    _BitScanForward64(&index, value);
    return static_cast<int>(index);
#else
    const auto low = static_cast<std::uint32_t>(value);
    return low != 0 ? countrZero(low) : 32 + countrZero(static_cast<std::uint32_t>(value >> 32));
#endif
}

// The number of zero bits above the highest set bit; the value must not be zero.
inline int countlZero(const std::uint32_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clz(value);
#elif defined(_MSC_VER)
    unsigned long index = 0;
    _BitScanReverse(&index, value);
    return 31 - static_cast<int>(index);
#else
    int n = 0;
    for (std::uint32_t v = value; (v & 0x80000000u) == 0; v <<= 1) {
        ++n;
    }
    return n;
#endif
}

inline int countlZero(const std::uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_clzll(value);
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_ARM64))
    unsigned long index = 0;
    _BitScanReverse64(&index, value);
    return 63 - static_cast<int>(index);
#else
    const auto high = static_cast<std::uint32_t>(value >> 32);
    return high != 0 ? countlZero(high) : 32 + countlZero(static_cast<std::uint32_t>(value));
#endif
}

inline std::uint32_t byteSwap(const std::uint32_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap32(value);
#elif defined(_MSC_VER)
    return _byteswap_ulong(value);
#else
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
#endif
}

inline std::uint64_t byteSwap(const std::uint64_t value) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap64(value);
#elif defined(_MSC_VER)
    return _byteswap_uint64(value);
#else
    return (static_cast<std::uint64_t>(byteSwap(static_cast<std::uint32_t>(value))) << 32) |
           byteSwap(static_cast<std::uint32_t>(value >> 32));
#endif
}

// The bytes at p as a little-endian number, whatever the machine's byte order and alignment.
inline std::uint32_t loadLittle32(const void* const p) {
    std::uint32_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return kLittleEndian ? value : byteSwap(value);
}

inline std::uint64_t loadLittle64(const void* const p) {
    std::uint64_t value = 0;
    std::memcpy(&value, p, sizeof value);
    return kLittleEndian ? value : byteSwap(value);
}

// The 128-bit product of a and b, its upper half XORed onto its lower half. Not invertible: it
// maps many pairs onto each value, and each bit depends on nearly every bit of both factors.
inline std::uint64_t multiplyFold(const std::uint64_t a, const std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ typedef unsigned __int128 Product;
    const Product product = static_cast<Product>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#elif defined(_MSC_VER) && defined(_M_X64)
    std::uint64_t high = 0;
    const std::uint64_t low = _umul128(a, b, &high);
    return low ^ high;
#else
    // Four 32-bit products, as the 32-bit build's processor has them.
    const std::uint64_t aLow = static_cast<std::uint32_t>(a);
    const std::uint64_t aHigh = a >> 32;
    const std::uint64_t bLow = static_cast<std::uint32_t>(b);
    const std::uint64_t bHigh = b >> 32;
    const std::uint64_t lowLow = aLow * bLow;
    const std::uint64_t lowHigh = aLow * bHigh;
    const std::uint64_t highLow = aHigh * bLow;
    const std::uint64_t highHigh = aHigh * bHigh;
    const std::uint64_t middle =
        (lowLow >> 32) + static_cast<std::uint32_t>(lowHigh) + static_cast<std::uint32_t>(highLow);
    const std::uint64_t low = (middle << 32) | static_cast<std::uint32_t>(lowLow);
    const std::uint64_t high = highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32);
    return low ^ high;
#endif
}

}  // namespace bits
}  // namespace util
}  // namespace nolt

#endif
