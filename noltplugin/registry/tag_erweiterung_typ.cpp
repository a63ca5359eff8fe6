/*
 * Turns an extension type into fixed text for log lines and streams.
 */
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include <ostream>

const char* getErweiterungsTypName(const tag_erweiterung_typ typ) {
    // Switching over the underlying integer lets a number without an enumerator, such as 3, reach
    // the default branch. The results are string literals, so callers may keep the pointer and
    // must not free it.
    switch (static_cast<std::int32_t>(typ)) {
        case NOLT_KEINE_ERWEITERUNG:
            return "NONE";
        case NOLT_CHECK_SERVICE_ERWEITERUNG:
            return "NOLT_CHECK_SERVICE_ERWEITERUNG";
        case NOLT_UFA_DATEN_SERVICE_ERWEITERUNG:
            return "NOLT_UFA_DATEN_SERVICE_ERWEITERUNG";
        case NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG:
            return "NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG";
        case NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG:
            return "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG";
        default:
            return "UNBEKANNT";
    }
}

std::ostream& operator<<(std::ostream& out, const tag_erweiterung_typ typ) {
    return out << getErweiterungsTypName(typ);
}
