// Print-template service: supplies the templates from which the core library prints a filing.
// Made by a plugin's "nolt_plugin_get_druckvorlagen_service".
#ifndef NOLTPLUGIN_EXTENSIONS_IDRUCKVORLAGENSERVICE_H
#define NOLTPLUGIN_EXTENSIONS_IDRUCKVORLAGENSERVICE_H

#include <string>
#include <vector>

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace iface {

class NOLTPLUGIN_EXPORT IDruckvorlagenService : public virtual IService {
  public:
    ~IDruckvorlagenService() override;

    // The names of the templates the service offers.
    virtual std::vector<std::string> getDruckvorlagenNamen() const = 0;
    // The content of the named template; empty when there is no such template.
    virtual std::string getDruckvorlage(const std::string& name) const = 0;

  protected:
    IDruckvorlagenService() = default;
};

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

#endif
