// Field-info data service extension (type 2): a plugin's offer of field descriptions for the case
// types and periods it covers. Its factory function is "nolt_plugin_get_feldinfo_daten_service".
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTFELDINFODATENSERVICEERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTFELDINFODATENSERVICEERWEITERUNG_H

#include <list>
#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/IFeldInfoDatenService.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT NOlTFeldInfoDatenServiceErweiterung : public NOlTUaVzServiceErweiterung {
  public:
    // Each case type of the list with the period.
    NOlTFeldInfoDatenServiceErweiterung(const std::list<Unterfallart>& unterfallarten,
                                        const Veranlagungszeitraum& zeitraum);
    explicit NOlTFeldInfoDatenServiceErweiterung(const Abdeckung& abdeckung);
    NOlTFeldInfoDatenServiceErweiterung(const Unterfallart& unterfallart,
                                        const std::list<Veranlagungszeitraum>& zeitraeume);
    NOlTFeldInfoDatenServiceErweiterung(const Unterfallart& unterfallart,
                                        const Veranlagungszeitraum& zeitraum);
    ~NOlTFeldInfoDatenServiceErweiterung() override;

    NOlTFeldInfoDatenServiceErweiterung* clone() const override;

    // The object of the factory as an IFeldInfoDatenService; null when there is none or it is of
    // another kind (then it is given back at once).
    nolt::noltplugin::iface::IFeldInfoDatenService* holeService();

  private:
    NOlTFeldInfoDatenServiceErweiterung(const NOlTFeldInfoDatenServiceErweiterung& other);
};

#endif
