// The factory that noltdruck exports besides the two entry points of every plugin. Declared as in
// noltcheck/NoltCheckExports.h; this plugin has no load or unload function.
#ifndef NOLTDRUCK_NOLTDRUCKEXPORTS_H
#define NOLTDRUCK_NOLTDRUCKEXPORTS_H

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_entry_point.h>

NOLTPLUGIN_ENTRY_POINT nolt::noltplugin::iface::IService* nolt_plugin_get_druckvorlagen_service();

#endif
