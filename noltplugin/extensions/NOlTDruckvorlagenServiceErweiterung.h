// Print-template service extension (type 8): a plugin's offer of print templates. It starts with
// an empty coverage that the plugin fills before handing it to its record. Its factory function is
// "nolt_plugin_get_druckvorlagen_service".
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTDRUCKVORLAGENSERVICEERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTDRUCKVORLAGENSERVICEERWEITERUNG_H

#include <noltplugin/extensions/IDruckvorlagenService.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT NOlTDruckvorlagenServiceErweiterung : public NOlTUaVzServiceErweiterung {
  public:
    NOlTDruckvorlagenServiceErweiterung();
    NOlTDruckvorlagenServiceErweiterung(const NOlTDruckvorlagenServiceErweiterung& other);
    ~NOlTDruckvorlagenServiceErweiterung() override;

    NOlTDruckvorlagenServiceErweiterung* clone() const override;

    // The object of the factory as an IDruckvorlagenService; null when there is none or it is of
    // another kind (then it is given back at once).
    nolt::noltplugin::iface::IDruckvorlagenService* holeService();
};

#endif
