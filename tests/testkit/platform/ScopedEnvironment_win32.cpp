/*
 * Reads and changes environment variables through the Windows API, with nullopt for an unset one.
 */
#include "testkit/ScopedEnvironment.h"

#include <windows.h>

#include <vector>

namespace nolt {
namespace test {

std::optional<std::string> ScopedEnvironment::get(const std::string& name) {
    std::vector<char> value(32768);
    // An empty variable also gives length 0; clearing the last error first keeps a stale code from
    // making it look unset.
    SetLastError(ERROR_SUCCESS);
    const DWORD length =
        GetEnvironmentVariableA(name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
        return std::nullopt;
    }
    return std::string(value.data(), length);
}

void ScopedEnvironment::set(const std::string& name, const std::optional<std::string>& value) {
    // A null value deletes the variable.
    SetEnvironmentVariableA(name.c_str(), value ? value->c_str() : nullptr);
}

}  // namespace test
}  // namespace nolt
