// Kinds of failure of the plugin loader, carried by PluginLoaderException.
#ifndef NOLTPLUGIN_PLUGIN_PLUGINLOADERFEHLER_H
#define NOLTPLUGIN_PLUGIN_PLUGINLOADERFEHLER_H

#include <cstdint>

enum PluginLoaderFehler : std::int32_t {
    // The library reports a plugin interface version other than 1.
    UNGUELTIGE_PLUGIN_VERSION = 1,
    // The library lacks the entry point nolt_plugin_get_types.
    STRUKTUR_FEHLER = 2,
    // The library cannot be loaded.
    BIBLIOTHEK_FEHLER = 3
};

#endif
