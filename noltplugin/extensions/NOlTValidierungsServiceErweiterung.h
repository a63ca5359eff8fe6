// Check-service extension (type 1): a plugin's offer of check services for the case types and
// periods it covers, with the pre- and post-conditions of the check. Its factory function is
// "nolt_plugin_get_check_service".
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTVALIDIERUNGSSERVICEERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTVALIDIERUNGSSERVICEERWEITERUNG_H

#include <list>
#include <string>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/Bedingung.h>
#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT NOlTValidierungsServiceErweiterung : public NOlTUaVzServiceErweiterung {
  public:
    // Each case type of the list with the period.
    NOlTValidierungsServiceErweiterung(const std::list<Unterfallart>& unterfallarten,
                                       const Veranlagungszeitraum& zeitraum);
    explicit NOlTValidierungsServiceErweiterung(const Abdeckung& abdeckung);
    NOlTValidierungsServiceErweiterung(const Unterfallart& unterfallart,
                                       const std::list<Veranlagungszeitraum>& zeitraeume);
    NOlTValidierungsServiceErweiterung(const Unterfallart& unterfallart,
                                       const Veranlagungszeitraum& zeitraum);
    ~NOlTValidierungsServiceErweiterung() override;

    NOlTValidierungsServiceErweiterung* clone() const override;

    // The object of the factory as an IValidierungsService; null when there is none or it is of
    // another kind (then it is given back at once).
    nolt::noltplugin::iface::IValidierungsService* holeService();

    void addVorbedingung(const Bedingung& bedingung);
    void addNachbedingung(const Bedingung& bedingung);
    void setVorbedingungen(const std::list<Bedingung>& bedingungen);
    void setNachbedingungen(const std::list<Bedingung>& bedingungen);
    const std::list<Bedingung>& getVorbedingungen() const { return vorbedingungen; }
    const std::list<Bedingung>& getNachbedingungen() const { return nachbedingungen; }

  private:
    NOlTValidierungsServiceErweiterung(const NOlTValidierungsServiceErweiterung& other);

    std::list<Bedingung> vorbedingungen;
    std::list<Bedingung> nachbedingungen;
};

#endif
