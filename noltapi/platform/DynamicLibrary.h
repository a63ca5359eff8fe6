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
// still have that identity. The handle stays open until what the loader mapped has been compared
// with it: the library that loads is the file that was checked. The handle, with the identity of
// the file loaded in identity; or null with the reason in error, a German text that names the
// file and the check that refused it.
//
// Without expected the load is the file's check: guard then receives what the caller keeps until
// it lets the file go and gives to releaseGuard(): on Windows a handle that shares reading and
// deleting but not writing, so that the checked file cannot be rewritten in place meanwhile; null
// on POSIX, where the change time of the identity finds that out.
void* openLibrary(const std::string& fullPath, const FileIdentity* expected, FileIdentity& identity,
                  void*& guard, std::string& error);
void releaseGuard(void* guard);
bool closeLibrary(void* handle);
void* findSymbol(void* handle, const std::string& name);

}  // namespace platform
}  // namespace tools
}  // namespace nolt

#endif
