// A candidate file of the last discovery that the plugin manager did not load: its path, the
// kind of failure and the text of the line that reported it. The manager keeps the list
// (NOlTPluginManager::getAbgelehnteKandidaten()); hosts and tools read it to say why a plugin is
// not used without reading log lines back.
#ifndef NOLTPLUGIN_PLUGIN_ABGELEHNTERKANDIDAT_H
#define NOLTPLUGIN_PLUGIN_ABGELEHNTERKANDIDAT_H

#include <cstdint>
#include <string>

// Why a candidate was not loaded. The first three values equal the loader's PluginLoaderFehler.
enum nolt_ablehnung_t : std::int32_t {
    // The library reports a plugin interface version other than 1.
    NOLT_ABLEHNUNG_PLUGINVERSION = 1,
    // The library lacks the entry point nolt_plugin_get_types.
    NOLT_ABLEHNUNG_EINSPRUNGPUNKT = 2,
    // The file cannot be loaded as a library.
    NOLT_ABLEHNUNG_BIBLIOTHEK = 3,
    // The plugin's initialisation failed (NoltPluginInitException 610001228): the
    // initialisation function is missing, returned false or threw.
    NOLT_ABLEHNUNG_INITIALISIERUNG = 4,
    // The plugin's product version differs from the core version (610001229).
    NOLT_ABLEHNUNG_PRODUKTVERSION = 5,
    // The library reports no plugin interface version at all.
    NOLT_ABLEHNUNG_KEINE_PLUGINVERSION = 6,
    // Memory ran out while the candidate was loaded; discovery ended there.
    NOLT_ABLEHNUNG_SPEICHERMANGEL = 7,
    // An observer failed when it was told of the new plugin; the plugin was taken back.
    NOLT_ABLEHNUNG_OBSERVER = 8,
    // Any other failure.
    NOLT_ABLEHNUNG_SONSTIGE = 9
};

struct AbgelehnterKandidat {
    // The candidate's canonical path, as discovery read it.
    std::string pfad;
    nolt_ablehnung_t art;
    // The text of the level-4 line that reported the failure, as it was logged; empty when no
    // line was written (a failure of no standard exception type).
    std::string meldung;
};

#endif
