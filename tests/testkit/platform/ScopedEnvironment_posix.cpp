/*
 * Reads and changes environment variables of the process, with nullopt standing for an unset
 * variable as opposed to an empty one.
 */
#include "testkit/ScopedEnvironment.h"

#include <stdlib.h>

namespace nolt {
namespace test {

// Returns a copy because a later setenv may invalidate getenv's pointer.
std::optional<std::string> ScopedEnvironment::get(const std::string& name) {
    const char* const value = getenv(name.c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

void ScopedEnvironment::set(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
        setenv(name.c_str(), value->c_str(), 1);
    } else {
        unsetenv(name.c_str());
    }
}

}  // namespace test
}  // namespace nolt
