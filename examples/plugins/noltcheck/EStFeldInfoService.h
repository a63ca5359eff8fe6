// The field-info data service of the sample plugin noltcheck: labels, help texts and limits of a
// few income-tax form fields.
#ifndef NOLTCHECK_ESTFELDINFOSERVICE_H
#define NOLTCHECK_ESTFELDINFOSERVICE_H

#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/extensions/IFeldInfoDatenService.h>

class EStFeldInfoService : public nolt::noltplugin::iface::IFeldInfoDatenService {
  public:
    std::string getBezeichnung() const override;
    std::vector<std::string> getFeldkennungen() const override;
    std::string getFeldbezeichnung(const std::string& feldkennung) const override;
    std::string getHilfetext(const std::string& feldkennung) const override;
    std::string getFeldtyp(const std::string& feldkennung) const override;
    std::int32_t getMaximaleLaenge(const std::string& feldkennung) const override;
    bool istPflichtfeld(const std::string& feldkennung) const override;
};

#endif
