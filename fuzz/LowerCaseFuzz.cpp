// Fuzz target: lower-casing and the case-insensitive comparison on three texts cut from the input.
// Lower-casing is idempotent and never lengthens a text; the comparison equals lower-casing both
// and comparing bytes in every form the build has for this processor, is antisymmetric, and is
// transitive on the three texts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/Unterfallart.h>

#include "FuzzCheck.h"

namespace {

using nolt::util::compareLowerUtf8;
using nolt::util::lowerUtf8InPlace;
using nolt::util::toLowerUtf8;

using nolt::fuzz::check;

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// The first two bytes choose where the three texts end.
void split(const std::uint8_t* data, std::size_t size, std::string& a, std::string& b,
           std::string& c) {
    if (size < 2) {
        return;
    }
    const char* const text = reinterpret_cast<const char*>(data + 2);
    const std::size_t rest = size - 2;
    const std::size_t lengthA = data[0] % (rest + 1);
    const std::size_t lengthB = data[1] % (rest - lengthA + 1);
    a.assign(text, lengthA);
    b.assign(text + lengthA, lengthB);
    c.assign(text + lengthA + lengthB, rest - lengthA - lengthB);
}

void checkLowering(const std::string& text) {
    const std::string lower = toLowerUtf8(text);
    check(lower.size() <= text.size());
    check(toLowerUtf8(lower) == lower);
    std::string inPlace = text;
    check(lowerUtf8InPlace(inPlace) == (lower != text));
    check(inPlace == lower);
    check(compareLowerUtf8(text, lower) == 0);
}

int checkedCompare(const std::string& x, const std::string& y) {
    static const auto forms = nolt::util::testCompareLowerForms();
    const int result = compareLowerUtf8(x, y);
    check(result == sign(toLowerUtf8(x).compare(toLowerUtf8(y))));
    check(compareLowerUtf8(y, x) == -result);
    for (const auto form : forms) {
        check(form(x, y) == result);
    }
    return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string a;
    std::string b;
    std::string c;
    split(data, size, a, b, c);
    checkLowering(a);
    checkLowering(b);
    checkLowering(c);
    const int ab = checkedCompare(a, b);
    const int bc = checkedCompare(b, c);
    const int ac = checkedCompare(a, c);
    if (ab <= 0 && bc <= 0) {
        check(ac <= 0);
        check(ac < 0 || (ab == 0 && bc == 0));
    }
    if (ab >= 0 && bc >= 0) {
        check(ac >= 0);
        check(ac > 0 || (ab == 0 && bc == 0));
    }
    // Case types without numbers compare exactly as their texts do.
    const std::string prefix = "x";
    check(Unterfallart(prefix + a).compare(Unterfallart(prefix + b)) == ab);
    return 0;
}
