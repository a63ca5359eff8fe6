// The functions a plugin library exports, for plugin authors and for the framework that calls
// them. A plugin library includes this header and defines nolt_plugin_get_types and
// nolt_plugin_initialize; the declarations below already export them (default visibility on
// Linux, dllexport on Windows) with unmangled names and the C calling convention (cdecl on
// 32-bit Windows, the caller removing the arguments).
//
// Build a plugin with the same compiler, standard library and heap as the framework: the
// framework hands it standard library objects (std::list, std::string) and catches its
// exceptions by type.
//
// What each function must do:
// - nolt_plugin_get_types: append the plugin interface versions the library implements to the
//   list it is given (the framework owns the list). Append NOLT_PLUGIN_VERSION_1 exactly once;
//   any other value makes the framework reject the library.
// - nolt_plugin_initialize: fill in the record it is given and return true. Set the product
//   version (it must parse equal to "38, 4, 2, 0", otherwise the plugin is rejected) and the
//   file version with setVersion(), optionally the names of the load and unload functions with
//   setOnLoadFuncName()/setOnUnloadFuncName(), and label entries. Return false (or throw a
//   std::exception) when the plugin cannot work; the framework then does not use it. The
//   library is unloaded after the call, so keep nothing that points into the library's own
//   memory in the record beyond the lifetime of the call.
// - the load and unload functions: void functions without arguments, exported with unmangled
//   names of the plugin's choice (declare them extern "C" and export them as below). The load
//   function runs after the library was loaded for its first use, the unload function before
//   it is unloaded after the last use.
// - factory functions (one per service extension): IService* functions without arguments,
//   exported under the name the extension carries; return a new or shared service object, or
//   null.
#ifndef NOLTPLUGIN_PLUGIN_PLUGINLIBRARYINTERFACE_H
#define NOLTPLUGIN_PLUGIN_PLUGINLIBRARYINTERFACE_H

#include <list>

#include <noltplugin/plugin/NoltPluginVersion.h>

class NoltPluginV1;

namespace nolt {
namespace noltplugin {
namespace iface {
class IService;
}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

// Only one of the two export attributes applies on each platform; the other would warn.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

extern "C" {

__attribute__((visibility("default"), dllexport, cdecl)) void nolt_plugin_get_types(
    std::list<nolt::plugin2::iface::NoltPluginVersion>* versionen);

__attribute__((visibility("default"), dllexport, cdecl)) bool nolt_plugin_initialize(
    NoltPluginV1* plugin);

}  // extern "C"

namespace nolt {
namespace plugin {

using GetTypesFunction =
    void(__attribute__((cdecl)) *)(std::list<nolt::plugin2::iface::NoltPluginVersion>*);
using InitializeFunction = bool(__attribute__((cdecl)) *)(NoltPluginV1*);
// The plugin's load and unload functions.
using LifecycleFunction = void(__attribute__((cdecl)) *)();
using FactoryFunction = nolt::noltplugin::iface::IService*(__attribute__((cdecl)) *)();

constexpr const char kGetTypesName[] = "nolt_plugin_get_types";
constexpr const char kInitializeName[] = "nolt_plugin_initialize";

}  // namespace plugin
}  // namespace nolt

#pragma GCC diagnostic pop

#endif
