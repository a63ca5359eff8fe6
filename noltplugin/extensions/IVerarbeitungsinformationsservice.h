// Processing-information service: tells the core library how a filing of a procedure and data
// type is to be processed (transfer settings, required attachments, ...). Made by a plugin's
// "nolt_plugin_get_verarbeitungsinformationsservice".
#ifndef NOLTPLUGIN_EXTENSIONS_IVERARBEITUNGSINFORMATIONSSERVICE_H
#define NOLTPLUGIN_EXTENSIONS_IVERARBEITUNGSINFORMATIONSSERVICE_H

#include <string>
#include <vector>

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace iface {

class NOLTPLUGIN_EXPORT IVerarbeitungsinformationsservice : public virtual IService {
  public:
    ~IVerarbeitungsinformationsservice() override;

    // The names of the processing details the service knows for the procedure and data type.
    virtual std::vector<std::string> getInformationsnamen(const std::string& verfahren,
                                                          const std::string& datenart) const = 0;
    // The value of one processing detail; empty when the service does not know it.
    virtual std::string getInformation(const std::string& verfahren, const std::string& datenart,
                                       const std::string& name) const = 0;

  protected:
    IVerarbeitungsinformationsservice() = default;
};

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

#endif
