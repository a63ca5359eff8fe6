// Facts of the file system for the host tool: whether a path names an existing directory
// (following links), for the check of --dir before anything is loaded, and whether an error
// number of a failed walk means that access was denied, for the advice that goes with it.
#ifndef NOLT_TOOLS_PLATFORM_DIRECTORYCHECK_H
#define NOLT_TOOLS_PLATFORM_DIRECTORYCHECK_H

#include <cstdint>
#include <string>

namespace nolt {
namespace host {
namespace platform {

// The path is the framework's 8-bit text (Windows: in the file functions' code page).
bool isDirectory(const std::string& path);

// EACCES or EPERM (POSIX), ERROR_ACCESS_DENIED (Windows).
bool isAccessDenied(std::uint32_t errorNumber);

}  // namespace platform
}  // namespace host
}  // namespace nolt

#endif
