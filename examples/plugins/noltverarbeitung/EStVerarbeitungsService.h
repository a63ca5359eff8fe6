// The processing-information service of the sample plugin noltverarbeitung: how an income-tax
// filing is to be transmitted.
#ifndef NOLTVERARBEITUNG_ESTVERARBEITUNGSSERVICE_H
#define NOLTVERARBEITUNG_ESTVERARBEITUNGSSERVICE_H

#include <string>
#include <vector>

#include <noltplugin/extensions/IVerarbeitungsinformationsservice.h>

class EStVerarbeitungsService : public nolt::noltplugin::iface::IVerarbeitungsinformationsservice {
  public:
    std::string getBezeichnung() const override;
    std::vector<std::string> getInformationsnamen(const std::string& verfahren,
                                                  const std::string& datenart) const override;
    std::string getInformation(const std::string& verfahren, const std::string& datenart,
                               const std::string& name) const override;
};

#endif
