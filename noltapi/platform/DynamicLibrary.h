// Operating-system half of SharedLib: loading a library by its full path, looking up exports
// and unloading it.
#ifndef NOLTAPI_PLATFORM_DYNAMICLIBRARY_H
#define NOLTAPI_PLATFORM_DYNAMICLIBRARY_H

#include <string>

#include <noltapi/FileIdentity.h>

namespace nolt {
namespace tools {
namespace platform {

// Loads the library at fullPath, a canonical path text. The file is opened once, without waiting
// (a FIFO does not block), and checked through that handle before the system loader sees it: it
// must be a regular file (on POSIX after following links), and when expected is given it must
// still have that identity. The handle, with the identity of the file loaded in identity; or null
// with the reason in error, a German text that names the file.
void* openLibrary(const std::string& fullPath, const FileIdentity* expected, FileIdentity& identity,
                  std::string& error);
bool closeLibrary(void* handle);
void* findSymbol(void* handle, const std::string& name);

}  // namespace platform
}  // namespace tools
}  // namespace nolt

#endif
