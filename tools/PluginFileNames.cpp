/*
 * Decides whether a file name is one that plugin discovery reads and, for a library that it passes
 * over, suggests how to rename it. The question of what is accepted goes to NOlTPluginManager, so
 * the tool and discovery cannot disagree. The remaining work is to split a name into stem and
 * version suffix, after which hint() tries the stem with and without a "lib" prefix.
 */
#include "PluginFileNames.h"

#include <algorithm>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/support/platform/LibrarySuffix.h>

namespace nolt {
namespace host {

namespace {

constexpr const char* kSuffix = nolt::util::platform::kLibrarySuffix;

bool endsWith(const std::string& text, const std::string& tail) {
    // The length is compared first, because the unsigned subtraction would wrap around for a text
    // shorter than the tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Whether the lower-cased stem with the library suffix is a name discovery reads.
bool isStem(const std::string& stem) {
    return NOlTPluginManager::istPluginDateiname(stem + kSuffix);
}

// The lower-cased name split into stem and what follows the library suffix: "libx.so.1" gives
// "libx" and ".1". False when the name has no library suffix of either form.
bool splitLibraryName(const std::string& fileName, std::string& stem, std::string& version) {
    const std::string lower = nolt::util::toLowerUtf8(fileName);
    const std::string suffix = kSuffix;
    // The name must be longer than the suffix, so a file called just ".so" has no stem and is not
    // taken for a library.
    if (endsWith(lower, suffix) && lower.size() > suffix.size()) {
        stem = lower.substr(0, lower.size() - suffix.size());
        version.clear();
        return true;
    }
    // Versioned shared objects ("x.so.1.2") exist only where the suffix is ".so".
    const std::size_t at = lower.rfind(".so.");
    // Position 0 would leave an empty stem. As rfind takes the last ".so.", "a.so.b.so.1" splits
    // into "a.so.b" and ".1".
    if (suffix != ".so" || at == std::string::npos || at == 0) {
        return false;
    }
    const std::string numbers = lower.substr(at + 4);
    // Tells whether the current group has a digit yet, so that empty groups are refused: "1.2"
    // passes, while "1..2", "1." and an empty rest do not.
    bool digitSeen = false;
    for (const char c : numbers) {
        if (c == '.') {
            if (!digitSeen) {
                return false;
            }
            digitSeen = false;
        } else if (c >= '0' && c <= '9') {
            digitSeen = true;
        } else {
            return false;
        }
    }
    if (!digitSeen) {
        return false;
    }
    stem = lower.substr(0, at);
    version = "." + numbers;
    return true;
}

}  // namespace

const char* PluginFileNames::librarySuffix() { return kSuffix; }

const std::vector<std::string>& PluginFileNames::acceptedNames() {
    // Filled at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<std::string> names = NOlTPluginManager::getPluginDateinamen();
    return names;
}

bool PluginFileNames::isCandidate(const std::string& fileName) {
    return NOlTPluginManager::istPluginDateiname(fileName);
}

bool PluginFileNames::looksLikeLibrary(const std::string& fileName) {
    std::string stem;
    std::string version;
    return splitLibraryName(fileName, stem, version);
}

std::string PluginFileNames::hint(const std::string& fileName) {
    std::string stem;
    std::string version;
    if (!splitLibraryName(fileName, stem, version)) {
        return std::string();
    }
    // The prefix counts as superfluous only if the rest is an accepted name. "libx.so.1" has the
    // stem "libx"; if "x.so" is accepted, the advice is to drop both "lib" and ".1", and otherwise
    // "lib" is treated as part of the name.
    const bool prefixed = stem.rfind("lib", 0) == 0 && isStem(stem.substr(3));
    // Built from the lower-cased stem, so the suggested name is in lower case even if the file's
    // name is not.
    const std::string plain = (prefixed ? stem.substr(3) : stem) + kSuffix;
    if (prefixed && !version.empty()) {
        return "drop the \"lib\" prefix and the version suffix \"" + version + "\": name it " +
               plain;
    }
    if (prefixed) {
        return "drop the \"lib\" prefix: name it " + plain +
               " (CMake: set_target_properties(TARGET PROPERTIES PREFIX \"\"))";
    }
    if (isStem(stem)) {
        return "drop the version suffix \"" + version + "\": name it " + plain +
               " (a library with SOVERSION is read only under its plain name)";
    }
    return "not a plugin name: discovery reads only the accepted names";
}

}  // namespace host
}  // namespace nolt
