// Fuzz target: parsing a version text never fails and always gives at least four components.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <noltplugin/support/Version.h>

#include "FuzzCheck.h"

using nolt::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const nolt::util::Version version(text);
    check(version.getComponents().size() >= 4);
    check(nolt::util::Version::compare(version, version) == 0);
    // The text form of the first four components parses back to the same version.
    const nolt::util::Version again(version.toString());
    check(nolt::util::Version::compare(version, again) == 0);
    const nolt::util::Version terminated(text.c_str());
    check(terminated.getComponents().size() >= 4);
    return 0;
}
