// The print-template service of the sample plugin noltdruck: the templates of an income-tax
// filing's printout.
#ifndef NOLTDRUCK_ESTDRUCKVORLAGENSERVICE_H
#define NOLTDRUCK_ESTDRUCKVORLAGENSERVICE_H

#include <string>
#include <vector>

#include <noltplugin/extensions/IDruckvorlagenService.h>

class EStDruckvorlagenService : public nolt::noltplugin::iface::IDruckvorlagenService {
  public:
    std::string getBezeichnung() const override;
    std::vector<std::string> getDruckvorlagenNamen() const override;
    std::string getDruckvorlage(const std::string& name) const override;
};

#endif
