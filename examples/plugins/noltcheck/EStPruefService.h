// The check service of the sample plugin noltcheck: a few plain checks of income-tax filing
// fields. The framework hands it to the core library through the check extension.
#ifndef NOLTCHECK_ESTPRUEFSERVICE_H
#define NOLTCHECK_ESTPRUEFSERVICE_H

#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/extensions/IValidierungsService.h>

class EStPruefService : public nolt::noltplugin::iface::IValidierungsService {
  public:
    std::string getBezeichnung() const override;
    bool pruefeDatensatz(const std::string& xmlDaten, std::vector<std::string>& meldungen) override;
    bool pruefeFeld(const std::string& feldkennung, const std::string& wert,
                    std::string& meldung) override;
    bool pruefeVorbedingungen(const std::string& xmlDaten) override;
    bool pruefeNachbedingungen(const std::string& xmlDaten) override;
    std::int32_t getAnzahlPruefregeln() const override;
};

#endif
