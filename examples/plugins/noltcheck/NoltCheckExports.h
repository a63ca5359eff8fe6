// The functions noltcheck exports besides nolt_plugin_get_types and nolt_plugin_initialize (which
// <noltplugin/plugin/PluginLibraryInterface.h> declares for every plugin): its load and unload
// functions and the factories of its two services. The framework looks them up by these names.
//
// Exports are declared the way PluginLibraryInterface.h does it: extern "C" for unmangled names,
// default visibility for Linux (the plugin is built with hidden symbols) and dllexport for Windows.
// Each platform ignores the other's attribute, which would warn; the pragmas silence that.
#ifndef NOLTCHECK_NOLTCHECKEXPORTS_H
#define NOLTCHECK_NOLTCHECKEXPORTS_H

#include <noltplugin/extensions/IService.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
// Named with setOnLoadFuncName(): runs when the library is loaded for its first service object.
__attribute__((visibility("default"), dllexport, cdecl)) void noltcheck_on_load();
// Named with setOnUnloadFuncName(): runs before the library is unloaded after the last one.
__attribute__((visibility("default"), dllexport, cdecl)) void noltcheck_on_unload();
// The factory names are fixed by the extension classes (NOlTValidierungsServiceErweiterung and
// NOlTFeldInfoDatenServiceErweiterung).
__attribute__((visibility("default"), dllexport, cdecl)) nolt::noltplugin::iface::IService*
nolt_plugin_get_check_service();
__attribute__((visibility("default"), dllexport, cdecl)) nolt::noltplugin::iface::IService*
nolt_plugin_get_feldinfo_daten_service();
}
#pragma GCC diagnostic pop

#endif
