// The lowering rule behind lower-casing and the case-blind comparison (LowerCase.h): the mapped
// letters and their partners, the lowering of one UTF-8 unit, and the comparison of two texts
// through their lowered units from a given byte on, which every form of the comparison
// (LowerCaseForms.h) falls back to where a text is not ASCII. Private to the framework.
#ifndef NOLTPLUGIN_DOMAIN_LOWERCASERULE_H
#define NOLTPLUGIN_DOMAIN_LOWERCASERULE_H

#include <cstddef>
#include <string>

namespace nolt {
namespace util {
namespace lowercase {

constexpr unsigned char lowerAscii(const unsigned char byte) {
    return static_cast<unsigned char>(static_cast<unsigned>(byte - 'A') < 26u ? byte + 32 : byte);
}

constexpr bool isContinuation(const unsigned char byte) { return (byte & 0xC0u) == 0x80u; }

// The lower-case partner of a code point above ASCII, or 0 when it has none.
char32_t partnerOf(char32_t codePoint);

// Lower-cases the unit (one character, or one byte that is not valid UTF-8) at p into out, which
// holds at least three bytes. Sets consumed to the unit's length and returns the output length,
// which is never greater.
std::size_t lowerUnit(const unsigned char* p, std::size_t available, unsigned char* out,
                      std::size_t& consumed);

// The order of the two texts lowered, from byte i on, where byte i begins a unit in both and
// everything before is equal when lowered: byte by byte while both are ASCII, then through their
// lowered units.
int compareLowerFrom(const std::string& a, const std::string& b, std::size_t i);

// The same where the texts are the same before byte i, byte for byte but for the case of ASCII
// letters, and byte i may lie inside a unit: from the last byte up to i that begins a unit in
// both.
int compareLowerAround(const std::string& a, const std::string& b, std::size_t i);

}  // namespace lowercase
}  // namespace util
}  // namespace nolt

#endif
