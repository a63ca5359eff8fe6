/*
 * Ties the extension type NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG to its factory name and narrows
 * the fetched service object to IDruckvorlagenService.
 */
#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>

NOlTDruckvorlagenServiceErweiterung::NOlTDruckvorlagenServiceErweiterung()
    : NOlTUaVzServiceErweiterung(NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG,
                                 "nolt_plugin_get_druckvorlagen_service") {}

NOlTDruckvorlagenServiceErweiterung::NOlTDruckvorlagenServiceErweiterung(
    const NOlTDruckvorlagenServiceErweiterung& other) = default;

NOlTDruckvorlagenServiceErweiterung::~NOlTDruckvorlagenServiceErweiterung() = default;

// The covariant return type spares callers a cast.
NOlTDruckvorlagenServiceErweiterung* NOlTDruckvorlagenServiceErweiterung::clone() const {
    return new NOlTDruckvorlagenServiceErweiterung(*this);
}

// A non-null result stays counted as handed out until it goes back through release().
nolt::noltplugin::iface::IDruckvorlagenService* NOlTDruckvorlagenServiceErweiterung::holeService() {
    return holeServiceAls<nolt::noltplugin::iface::IDruckvorlagenService>();
}
