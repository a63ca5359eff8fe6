// Lower-casing of UTF-8 texts for comparisons that ignore letter case: case-type names
// (Unterfallart) and plugin file names. Only the fixed set of 198 Latin upper-case letters is
// mapped, each to its simple lower-case partner; every other character and every byte that is not
// part of a valid UTF-8 sequence of one to three bytes stays as it is, so both sides of a
// comparison are treated alike.
#ifndef NOLTPLUGIN_DOMAIN_LOWERCASE_H
#define NOLTPLUGIN_DOMAIN_LOWERCASE_H

#include <cstddef>
#include <string>
#include <vector>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace util {

// The lower-case partner of a code point, or the code point itself when it is not mapped.
NOLTPLUGIN_EXPORT char32_t toLowerCodePoint(char32_t codePoint);

// Lower-cases the text in place; never allocates (no mapping makes a text longer). True when
// something changed.
NOLTPLUGIN_EXPORT bool lowerUtf8InPlace(std::string& text);

NOLTPLUGIN_EXPORT std::string toLowerUtf8(const std::string& text);

// Writes the lower-cased form of the size bytes at text to out, which has room for size bytes and
// may be text itself; returns its length, which is never greater than size.
NOLTPLUGIN_EXPORT std::size_t lowerUtf8(const char* text, std::size_t size, char* out);

// -1, 0 or 1 as the lower-cased a is smaller than, equal to or greater than the lower-cased b,
// byte by byte as unsigned bytes, a proper prefix being smaller. Lower-cases only as far as the
// first difference and allocates nothing.
NOLTPLUGIN_EXPORT int compareLowerUtf8(const std::string& a, const std::string& b);

// Test hook: every form of compareLowerUtf8 that this build has and this processor can run, the
// portable one first, then the x86 forms from SSE2 up; compareLowerUtf8 is the last of them, and
// all give the same results.
NOLTPLUGIN_EXPORT std::vector<int (*)(const std::string&, const std::string&)>
testCompareLowerForms();
// Their names, in the same order: "portable", "sse2", "avx2", "avx512".
NOLTPLUGIN_EXPORT std::vector<std::string> testCompareLowerFormNames();

}  // namespace util
}  // namespace nolt

#endif
