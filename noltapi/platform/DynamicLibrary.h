// Operating-system half of SharedLib: loading a library by its full path, looking up exports
// and unloading it.
#ifndef NOLTAPI_PLATFORM_DYNAMICLIBRARY_H
#define NOLTAPI_PLATFORM_DYNAMICLIBRARY_H

#include <string>

#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace tools {
namespace platform {

// The handle, or null with the reason in error.
void* openLibrary(const nolt::util::FileSystemPath& path, std::string& error);
bool closeLibrary(void* handle);
void* findSymbol(void* handle, const std::string& name);

}  // namespace platform
}  // namespace tools
}  // namespace nolt

#endif
