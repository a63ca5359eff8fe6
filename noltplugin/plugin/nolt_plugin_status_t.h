// Use state of a plugin record: whether its library was loaded for use or unloaded after the last
// use. Read by the plugin manager, written by the version-1 record.
#ifndef NOLTPLUGIN_PLUGIN_NOLT_PLUGIN_STATUS_T_H
#define NOLTPLUGIN_PLUGIN_NOLT_PLUGIN_STATUS_T_H

#include <cstdint>

enum nolt_plugin_status_t : std::int32_t {
    // The record was made; its library is not in use.
    NOLT_PLUGIN_STATUS_NEU = 0,
    NOLT_PLUGIN_STATUS_GELADEN = 2,
    NOLT_PLUGIN_STATUS_ENTLADEN = 3,
    // Counted as active like NOLT_PLUGIN_STATUS_GELADEN; the framework never sets it.
    NOLT_PLUGIN_STATUS_AKTIV = 4
};

#endif
