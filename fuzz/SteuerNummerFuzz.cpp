// Fuzz target: formatting a tax number from outside text. The printed form never exceeds 13
// characters and depends on the input's characters alone, not on bytes behind its end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <noltplugin/common/DruckSteuerNummer.h>

#include "FuzzCheck.h"

namespace {

using nolt::noltplugin::common::Format_StNr;
using nolt::noltplugin::common::getDruckSteuerNummer;

using nolt::fuzz::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::string printed = "not replaced";
    Format_StNr(input, printed);
    check(printed.size() <= 13);
    check(getDruckSteuerNummer(input) == printed);

    // The same characters in a buffer whose bytes behind the end are digits: a read past the end
    // would change the result.
    std::string padded = input + std::string(32, '7');
    padded.resize(input.size());
    std::string fromPadded;
    Format_StNr(padded, fromPadded);
    check(fromPadded == printed);

    // Bytes behind position 13 never matter.
    if (input.size() >= 13) {
        std::string longer;
        Format_StNr(input + "9999", longer);
        check(longer == printed);
    }
    return 0;
}
