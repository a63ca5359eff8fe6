// Whether a path names an existing directory (following links), for the host tool's check of
// --dir before anything is loaded.
#ifndef NOLT_TOOLS_PLATFORM_DIRECTORYCHECK_H
#define NOLT_TOOLS_PLATFORM_DIRECTORYCHECK_H

#include <string>

namespace nolt {
namespace host {
namespace platform {

// The path is the framework's 8-bit text (Windows: in the file functions' code page).
bool isDirectory(const std::string& path);

}  // namespace platform
}  // namespace host
}  // namespace nolt

#endif
