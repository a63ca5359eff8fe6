// Check service: validates the data of a filing for the case types and periods its extension
// covers. Made by a plugin's "nolt_plugin_get_check_service" and used by the core library.
#ifndef NOLTPLUGIN_EXTENSIONS_IVALIDIERUNGSSERVICE_H
#define NOLTPLUGIN_EXTENSIONS_IVALIDIERUNGSSERVICE_H

#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/extensions/IService.h>
#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace noltplugin {
namespace iface {

class NOLTPLUGIN_EXPORT IValidierungsService : public virtual IService {
  public:
    ~IValidierungsService() override;

    // Checks a whole filing given as its XML text; appends one message per finding. True when
    // nothing was found.
    virtual bool pruefeDatensatz(const std::string& xmlDaten,
                                 std::vector<std::string>& meldungen) = 0;
    // Checks one field value; on a finding sets the message and returns false.
    virtual bool pruefeFeld(const std::string& feldkennung, const std::string& wert,
                            std::string& meldung) = 0;
    // Whether the filing meets the pre-conditions of the check (it may be checked at all).
    virtual bool pruefeVorbedingungen(const std::string& xmlDaten) = 0;
    // Whether the filing meets the post-conditions after it was checked and completed.
    virtual bool pruefeNachbedingungen(const std::string& xmlDaten) = 0;
    // Number of rules the service applies.
    virtual std::int32_t getAnzahlPruefregeln() const = 0;

  protected:
    IValidierungsService() = default;
};

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

#endif
