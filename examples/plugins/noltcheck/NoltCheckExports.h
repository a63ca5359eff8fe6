// The functions noltcheck exports besides nolt_plugin_get_types and nolt_plugin_initialize (which
// <noltplugin/plugin/PluginLibraryInterface.h> declares for every plugin): its load and unload
// functions and the factories of its two services. The framework looks them up by these names.
//
// NOLTPLUGIN_ENTRY_POINT gives each an unmangled name and exports it from the library, which is
// built with hidden symbols.
#ifndef NOLTCHECK_NOLTCHECKEXPORTS_H
#define NOLTCHECK_NOLTCHECKEXPORTS_H

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_entry_point.h>

// Named with setOnLoadFuncName(): runs when the library is loaded for its first service object.
NOLTPLUGIN_ENTRY_POINT void noltcheck_on_load();
// Named with setOnUnloadFuncName(): runs before the library is unloaded after the last one.
NOLTPLUGIN_ENTRY_POINT void noltcheck_on_unload();
// The factory names are fixed by the extension classes (NOlTValidierungsServiceErweiterung and
// NOlTFeldInfoDatenServiceErweiterung).
NOLTPLUGIN_ENTRY_POINT nolt::noltplugin::iface::IService* nolt_plugin_get_check_service();
NOLTPLUGIN_ENTRY_POINT nolt::noltplugin::iface::IService* nolt_plugin_get_feldinfo_daten_service();

#endif
