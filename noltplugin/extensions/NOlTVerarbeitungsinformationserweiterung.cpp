/*
 * Sets up extensions that offer processing information, with the supported use cases kept as a
 * list of keys in the order they were added, and service objects fetched through the base and
 * narrowed by a cast.
 */
#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>

NOlTVerarbeitungsinformationserweiterung::NOlTVerarbeitungsinformationserweiterung()
    : NOlTServiceErweiterung(NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG,
                             "nolt_plugin_get_verarbeitungsinformationsservice") {}

// Copies the use cases, but an object handed out by the source stays listed there and must be
// released there.
NOlTVerarbeitungsinformationserweiterung::NOlTVerarbeitungsinformationserweiterung(
    const NOlTVerarbeitungsinformationserweiterung& other) = default;

NOlTVerarbeitungsinformationserweiterung::~NOlTVerarbeitungsinformationserweiterung() = default;

NOlTVerarbeitungsinformationserweiterung* NOlTVerarbeitungsinformationserweiterung::clone() const {
    return new NOlTVerarbeitungsinformationserweiterung(*this);
}

nolt::noltplugin::iface::IVerarbeitungsinformationsservice*
NOlTVerarbeitungsinformationserweiterung::holeService() {
    return holeServiceAls<nolt::noltplugin::iface::IVerarbeitungsinformationsservice>();
}

// Appending may move the stored keys, so references to elements taken through
// getAnwendungsfaelle() do not outlast this call.
void NOlTVerarbeitungsinformationserweiterung::fuegeAnwendungsfallHinzu(
    const std::string& verfahren, const std::string& datenart, const Unterfallart& unterfallart,
    const Veranlagungszeitraum& zeitraum) {
    anwendungsfaelle.emplace_back(NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, verfahren,
                                  datenart, unterfallart, zeitraum);
}

// The caller gets a snapshot that later additions do not change.
std::vector<Verarbeitungsinformationsschluessel>
NOlTVerarbeitungsinformationserweiterung::holeUnterstuetzteAnwendungsfaelle() const {
    return anwendungsfaelle;
}
