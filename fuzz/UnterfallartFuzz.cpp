// Fuzz target: making a case type from outside text. Only bad_lexical_cast may escape, and only for
// a text that has the shape of a number; a case type that gets a number equals the one made from
// that number.
#include <boost/lexical_cast.hpp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <noltplugin/domain/Unterfallart.h>

#include "FuzzCheck.h"

namespace {

using nolt::fuzz::check;

bool hasDigit(const std::string& text) {
    return text.find_first_of("0123456789") != std::string::npos;
}

void construct(const std::string& text) {
    try {
        const Unterfallart fromText(text);
        check(fromText.getText() == text);
        check(fromText.compare(fromText) == 0);
        if (fromText.hatNummer()) {
            check(fromText == Unterfallart(fromText.getNummer()));
        }
    } catch (const boost::bad_lexical_cast&) {
        check(hasDigit(text));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    construct(text);
    // The zero-terminated form stops at the first zero byte.
    const std::string terminated(text.c_str());
    try {
        check(Unterfallart(terminated.c_str()).getText() == terminated);
    } catch (const boost::bad_lexical_cast&) {
        check(hasDigit(terminated));
    }
    return 0;
}
