// The factory that noltdruck exports besides the two entry points of every plugin. Declared as in
// noltcheck/NoltCheckExports.h; this plugin has no load or unload function.
#ifndef NOLTDRUCK_NOLTDRUCKEXPORTS_H
#define NOLTDRUCK_NOLTDRUCKEXPORTS_H

#include <noltplugin/extensions/IService.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
__attribute__((visibility("default"), dllexport, cdecl)) nolt::noltplugin::iface::IService*
nolt_plugin_get_druckvorlagen_service();
}
#pragma GCC diagnostic pop

#endif
