// The factory that noltverarbeitung exports besides the two entry points of every plugin.
// Declared as in noltcheck/NoltCheckExports.h.
#ifndef NOLTVERARBEITUNG_NOLTVERARBEITUNGEXPORTS_H
#define NOLTVERARBEITUNG_NOLTVERARBEITUNGEXPORTS_H

#include <noltplugin/extensions/IService.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
extern "C" {
__attribute__((visibility("default"), dllexport, cdecl)) nolt::noltplugin::iface::IService*
nolt_plugin_get_verarbeitungsinformationsservice();
}
#pragma GCC diagnostic pop

#endif
