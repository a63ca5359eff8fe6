// The functions a plugin library exports, for plugin authors and for the framework that calls
// them. A plugin library includes this header and defines nolt_plugin_get_types and
// nolt_plugin_initialize; the declarations below already export them with NOLTPLUGIN_ENTRY_POINT
// (<noltplugin/noltplugin_entry_point.h>): unmangled names, exported from the library, and the C
// calling convention (cdecl on 32-bit Windows, the caller removing the arguments).
//
// Build a plugin with the same compiler, standard library and heap as the framework: the
// framework hands it standard library objects (std::list, std::string) and catches its
// exceptions by type.
//
// What each function must do:
// - nolt_plugin_get_types: append the plugin interface versions the library implements to the
//   list it is given (the framework owns the list). Append NOLT_PLUGIN_VERSION_1; any other
//   value makes the framework reject the library, an empty list makes it pass the library over,
//   and version 1 appended twice counts as once.
// - nolt_plugin_initialize: fill in the record it is given and return true. Set the product
//   version (it must parse equal to the core version, kCoreProductVersion of
//   <noltplugin/noltplugin_version.h>, otherwise the plugin is rejected) and the file version
//   with setVersion(), optionally the names of the load and unload functions with
//   setOnLoadFuncName()/setOnUnloadFuncName(), and label entries. Return false (or throw a
//   std::exception) when the plugin cannot work; the framework then does not use it. The
//   library is unloaded after the call, so keep nothing that points into the library's own
//   memory in the record beyond the lifetime of the call.
// - the load and unload functions: void functions without arguments, declared with
//   NOLTPLUGIN_ENTRY_POINT under names of the plugin's choice. The load function runs after the
//   library was loaded for its first use, the unload function before it is unloaded after the
//   last use.
// - factory functions (one per service extension): IService* functions without arguments,
//   declared with NOLTPLUGIN_ENTRY_POINT under the name the extension carries; return a new or
//   shared service object, or null.
#ifndef NOLTPLUGIN_PLUGIN_PLUGINLIBRARYINTERFACE_H
#define NOLTPLUGIN_PLUGIN_PLUGINLIBRARYINTERFACE_H

#include <list>

#include <noltplugin/noltplugin_entry_point.h>
#include <noltplugin/plugin/NoltPluginVersion.h>

class NoltPluginV1;

namespace nolt {
namespace noltplugin {
namespace iface {
class IService;
}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

NOLTPLUGIN_ENTRY_POINT void nolt_plugin_get_types(
    std::list<nolt::plugin2::iface::NoltPluginVersion>* versionen);

NOLTPLUGIN_ENTRY_POINT bool nolt_plugin_initialize(NoltPluginV1* plugin);

namespace nolt {
namespace plugin {

// Pointers to the exported functions. Plain C function pointers have the platform's default
// convention for C functions, which is the one NOLTPLUGIN_ENTRY_POINT gives (cdecl on 32-bit
// Windows).
using GetTypesFunction = void (*)(std::list<nolt::plugin2::iface::NoltPluginVersion>*);
using InitializeFunction = bool (*)(NoltPluginV1*);
// The plugin's load and unload functions.
using LifecycleFunction = void (*)();
using FactoryFunction = nolt::noltplugin::iface::IService* (*)();

constexpr const char kGetTypesName[] = "nolt_plugin_get_types";
constexpr const char kInitializeName[] = "nolt_plugin_initialize";

}  // namespace plugin
}  // namespace nolt

#endif
