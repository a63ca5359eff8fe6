// Which loaded module is the framework library. The path code is compiled into noltapi, so it
// cannot take an address of its own to find the framework's file: the framework library hands it
// one while it is loaded (FrameworkModuleRegistration.cpp), and FileSystemPath::getModuleFileName()
// without an address looks the module up by that address, whatever its file is called.
#ifndef NOLTPLUGIN_SUPPORT_FRAMEWORKMODULE_H
#define NOLTPLUGIN_SUPPORT_FRAMEWORKMODULE_H

#include <noltapi/noltapi_export.h>

namespace nolt {
namespace util {
namespace framework_module {

// An address inside a framework library that has been loaded; called by its static
// initialisation. Safe from any thread.
NOLTAPI_EXPORT void enter(const void* address);
// The same address when that library goes.
NOLTAPI_EXPORT void leave(const void* address);
// The address entered last and not left yet (a second copy of the framework, loaded later, wins
// while it is loaded); null when no framework library is loaded.
NOLTAPI_EXPORT const void* address();

}  // namespace framework_module
}  // namespace util
}  // namespace nolt

#endif
