// A key that an extension filed and lost to the extension that holds it, and why: the registry
// records each such loss when it happens (NoltErweiterungsManager::getSchluesselverluste()), so
// that hosts and tools can say why a plugin's service is not the one used without restating the
// registry's rule. Only contested keys have records.
//
// Room to grow: new reasons are appended to nolt_verlustgrund_t with new numbers; readers treat a
// number they do not know as "other".
#ifndef NOLTPLUGIN_REGISTRY_SCHLUESSELVERLUST_H
#define NOLTPLUGIN_REGISTRY_SCHLUESSELVERLUST_H

#include <cstdint>
#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOlTErweiterung;

// Why the holder of a key keeps it against the loser.
enum nolt_verlustgrund_t : std::int32_t {
    // A service key: the holder's plugin has the higher product version.
    NOLT_VERLUST_HOEHERE_VERSION = 1,
    // A service key: the product versions are equal, and the holder was read (filed) first.
    NOLT_VERLUST_FRUEHER_GELESEN = 2,
    // A processing-information key: the holder was filed first; no versions are compared.
    NOLT_VERLUST_FRUEHER_REGISTRIERT = 3
};

struct Schluesselverlust {
    // The key as its first contest filed it: a service type (1, 2, 8) with case type and period
    // (only the year counts), or type 7 with procedure, data type, case type and period.
    tag_erweiterung_typ typ;
    std::string verfahren;
    std::string datenart;
    Unterfallart unterfallart;
    Veranlagungszeitraum veranlagungszeitraum;
    // Not owned; valid while both plugins are loaded.
    NOlTErweiterung* inhaber;
    NOlTErweiterung* verlierer;
    nolt_verlustgrund_t grund;
};

#endif
