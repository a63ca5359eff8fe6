/*
 * Offers a plugin's field descriptions as an extension of type NOLT_UFA_DATEN_SERVICE_ERWEITERUNG.
 * The constructors that take a coverage differ only in its form and pass the base the same type
 * and factory name. holeService() then fetches the factory's object through the base and narrows
 * it to IFeldInfoDatenService.
 */
#include <noltplugin/extensions/NOlTFeldInfoDatenServiceErweiterung.h>

namespace {

// Must match the function that the plugin library exports, because the symbol is looked up by this
// name and no object is handed out when it is missing.
constexpr char kFactoryName[] = "nolt_plugin_get_feldinfo_daten_service";

}  // namespace

NOlTFeldInfoDatenServiceErweiterung::NOlTFeldInfoDatenServiceErweiterung(
    const std::list<Unterfallart>& unterfallarten, const Veranlagungszeitraum& zeitraum)
    : NOlTUaVzServiceErweiterung(NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, unterfallarten, zeitraum,
                                 kFactoryName) {}

NOlTFeldInfoDatenServiceErweiterung::NOlTFeldInfoDatenServiceErweiterung(const Abdeckung& abdeckung)
    : NOlTUaVzServiceErweiterung(NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, abdeckung, kFactoryName) {}

NOlTFeldInfoDatenServiceErweiterung::NOlTFeldInfoDatenServiceErweiterung(
    const Unterfallart& unterfallart, const std::list<Veranlagungszeitraum>& zeitraeume)
    : NOlTUaVzServiceErweiterung(NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, unterfallart, zeitraeume,
                                 kFactoryName) {}

NOlTFeldInfoDatenServiceErweiterung::NOlTFeldInfoDatenServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum)
    : NOlTUaVzServiceErweiterung(NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, unterfallart, zeitraum,
                                 kFactoryName) {}

NOlTFeldInfoDatenServiceErweiterung::NOlTFeldInfoDatenServiceErweiterung(
    const NOlTFeldInfoDatenServiceErweiterung& other) = default;

NOlTFeldInfoDatenServiceErweiterung::~NOlTFeldInfoDatenServiceErweiterung() = default;

// The copy constructor is private, so outside code copies through clone().
NOlTFeldInfoDatenServiceErweiterung* NOlTFeldInfoDatenServiceErweiterung::clone() const {
    return new NOlTFeldInfoDatenServiceErweiterung(*this);
}

nolt::noltplugin::iface::IFeldInfoDatenService* NOlTFeldInfoDatenServiceErweiterung::holeService() {
    return holeServiceAls<nolt::noltplugin::iface::IFeldInfoDatenService>();
}
