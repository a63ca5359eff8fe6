// The forms of the case-blind comparison and of lower-casing that LowerCase.h offers: the
// portable one on machine words, and on x86 one on SSE2 registers (every x86-64 build, and the
// 32-bit Windows build, which targets SSE2) and, where the processor has them, ones on AVX2 and on
// AVX-512 registers, which the loader chooses from once (x86-64 with glibc). All give the same
// results. Private to the framework.
#ifndef NOLTPLUGIN_DOMAIN_LOWERCASEFORMS_H
#define NOLTPLUGIN_DOMAIN_LOWERCASEFORMS_H

#include <cstddef>
#include <string>
#include <vector>

namespace nolt {
namespace util {
namespace lowercase {

using CompareLower = int (*)(const std::string&, const std::string&);

// Words of eight bytes, on every machine (LowerCasePortable.cpp).
int comparePortable(const std::string& a, const std::string& b);
std::size_t lowerPortable(const unsigned char* in, std::size_t size, unsigned char* out,
                          bool& changed);

// Sixteen bytes at a time in SSE2 registers, where the target has SSE2 (LowerCaseX86.cpp).
int compareSse2(const std::string& a, const std::string& b);
std::size_t lowerSse2(const unsigned char* in, std::size_t size, unsigned char* out, bool& changed);

// Thirty-two bytes at a time in AVX2 registers, and with the masked loads of AVX-512; x86-64 with
// glibc only, where the loader can choose (LowerCaseX86.cpp).
int compareAvx2(const std::string& a, const std::string& b);
int compareAvx512(const std::string& a, const std::string& b);
// The widest comparison the processor runs. Reads the processor's features and nothing else, so
// that the loader may call it while it relocates the library.
CompareLower widestCompare() noexcept;
// A form of the comparison with its name, for tests and benchmarks.
struct CompareForm {
    const char* name;
    CompareLower compare;
};
// Every x86 form the processor runs, narrowest first: "sse2", "avx2", "avx512".
std::vector<CompareForm> x86Compares();

}  // namespace lowercase
}  // namespace util
}  // namespace nolt

#endif
