// The factory that noltverarbeitung exports besides the two entry points of every plugin.
// Declared as in noltcheck/NoltCheckExports.h.
#ifndef NOLTVERARBEITUNG_NOLTVERARBEITUNGEXPORTS_H
#define NOLTVERARBEITUNG_NOLTVERARBEITUNGEXPORTS_H

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_entry_point.h>

NOLTPLUGIN_ENTRY_POINT nolt::noltplugin::iface::IService*
nolt_plugin_get_verarbeitungsinformationsservice();

#endif
