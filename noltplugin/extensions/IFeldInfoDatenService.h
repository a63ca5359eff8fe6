// Field-info data service: describes the fields of a filing form (labels, help, types, limits)
// for the case types and periods its extension covers. Made by a plugin's
// "nolt_plugin_get_feldinfo_daten_service" and used by the core library.
#ifndef NOLTPLUGIN_EXTENSIONS_IFELDINFODATENSERVICE_H
#define NOLTPLUGIN_EXTENSIONS_IFELDINFODATENSERVICE_H

#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace iface {

class NOLTPLUGIN_EXPORT IFeldInfoDatenService : public virtual IService {
  public:
    ~IFeldInfoDatenService() override;

    // The identifiers of all fields the service knows, in form order.
    virtual std::vector<std::string> getFeldkennungen() const = 0;
    // The label shown beside the field; empty for an unknown field.
    virtual std::string getFeldbezeichnung(const std::string& feldkennung) const = 0;
    // The help text of the field; empty for an unknown field.
    virtual std::string getHilfetext(const std::string& feldkennung) const = 0;
    // The data type of the field ("Betrag", "Datum", "Text", ...).
    virtual std::string getFeldtyp(const std::string& feldkennung) const = 0;
    // The most characters the field takes; 0 for no limit.
    virtual std::int32_t getMaximaleLaenge(const std::string& feldkennung) const = 0;
    // Whether the field must be filled in.
    virtual bool istPflichtfeld(const std::string& feldkennung) const = 0;

  protected:
    IFeldInfoDatenService() = default;
};

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

#endif
