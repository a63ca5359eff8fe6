/*
 * Sets up extensions that offer check services. The constructors differ only in the form of
 * coverage they pass on; the base stores it and fetches the service objects. The pre- and
 * post-conditions are kept here as plain lists, which fetching a service does not consult.
 */
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>

namespace {

constexpr char kFactoryName[] = "nolt_plugin_get_check_service";

}  // namespace

// An equal case type repeated in the list is entered once.
NOlTValidierungsServiceErweiterung::NOlTValidierungsServiceErweiterung(
    const std::list<Unterfallart>& unterfallarten, const Veranlagungszeitraum& zeitraum)
    : NOlTUaVzServiceErweiterung(NOLT_CHECK_SERVICE_ERWEITERUNG, unterfallarten, zeitraum,
                                 kFactoryName) {}

NOlTValidierungsServiceErweiterung::NOlTValidierungsServiceErweiterung(const Abdeckung& abdeckung)
    : NOlTUaVzServiceErweiterung(NOLT_CHECK_SERVICE_ERWEITERUNG, abdeckung, kFactoryName) {}

// With an empty period list the case type still counts as covered, so periods added for it later
// are dropped.
NOlTValidierungsServiceErweiterung::NOlTValidierungsServiceErweiterung(
    const Unterfallart& unterfallart, const std::list<Veranlagungszeitraum>& zeitraeume)
    : NOlTUaVzServiceErweiterung(NOLT_CHECK_SERVICE_ERWEITERUNG, unterfallart, zeitraeume,
                                 kFactoryName) {}

NOlTValidierungsServiceErweiterung::NOlTValidierungsServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum)
    : NOlTUaVzServiceErweiterung(NOLT_CHECK_SERVICE_ERWEITERUNG, unterfallart, zeitraum,
                                 kFactoryName) {}

// A member left out of this initializer list would start empty in every clone, so a new field
// needs an entry here.
NOlTValidierungsServiceErweiterung::NOlTValidierungsServiceErweiterung(
    const NOlTValidierungsServiceErweiterung& other)
    : NOlTUaVzServiceErweiterung(other),
      vorbedingungen(other.vorbedingungen),
      nachbedingungen(other.nachbedingungen) {}

NOlTValidierungsServiceErweiterung::~NOlTValidierungsServiceErweiterung() = default;

NOlTValidierungsServiceErweiterung* NOlTValidierungsServiceErweiterung::clone() const {
    return new NOlTValidierungsServiceErweiterung(*this);
}

// Hides the base's holeService(), which holeServiceAls() calls; were that one virtual, the call
// would come back here without end.
nolt::noltplugin::iface::IValidierungsService* NOlTValidierungsServiceErweiterung::holeService() {
    return holeServiceAls<nolt::noltplugin::iface::IValidierungsService>();
}

void NOlTValidierungsServiceErweiterung::addVorbedingung(const Bedingung& bedingung) {
    vorbedingungen.push_back(bedingung);
}

void NOlTValidierungsServiceErweiterung::addNachbedingung(const Bedingung& bedingung) {
    nachbedingungen.push_back(bedingung);
}

// Drops conditions appended earlier; later additions go behind the new ones.
void NOlTValidierungsServiceErweiterung::setVorbedingungen(
    const std::list<Bedingung>& bedingungen) {
    vorbedingungen = bedingungen;
}

void NOlTValidierungsServiceErweiterung::setNachbedingungen(
    const std::list<Bedingung>& bedingungen) {
    nachbedingungen = bedingungen;
}
