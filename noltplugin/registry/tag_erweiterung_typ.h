// Extension types: every extension carries one, the registry files service extensions under it
// and log lines and the plugin's text form print it by name.
#ifndef NOLTPLUGIN_REGISTRY_TAG_ERWEITERUNG_TYP_H
#define NOLTPLUGIN_REGISTRY_TAG_ERWEITERUNG_TYP_H

#include <cstdint>
#include <iosfwd>

#include <noltplugin/noltplugin_export.h>

enum tag_erweiterung_typ : std::int32_t {
    NOLT_KEINE_ERWEITERUNG = 0,
    NOLT_CHECK_SERVICE_ERWEITERUNG = 1,
    NOLT_UFA_DATEN_SERVICE_ERWEITERUNG = 2,
    NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG = 7,
    NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG = 8
};

// The printed name of a type: "NONE", "NOLT_CHECK_SERVICE_ERWEITERUNG", ..., and "UNBEKANNT" for
// every value without a name of its own. Never null.
NOLTPLUGIN_EXPORT const char* getErweiterungsTypName(tag_erweiterung_typ typ);

NOLTPLUGIN_EXPORT std::ostream& operator<<(std::ostream& out, tag_erweiterung_typ typ);

#endif
