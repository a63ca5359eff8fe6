// Interface of an assessment period as plugins and the core library see it; Veranlagungszeitraum
// is its one implementation. The order of the virtual operations is shared across libraries.
#ifndef NOLTPLUGIN_DOMAIN_IVERANLAGUNGSZEITRAUM_H
#define NOLTPLUGIN_DOMAIN_IVERANLAGUNGSZEITRAUM_H

#include <noltplugin/noltplugin_export.h>

class Veranlagungszeitraum;

namespace nolt {
namespace noltplugin {
namespace iface {

class NOLTPLUGIN_EXPORT IVeranlagungszeitraum {
  public:
    virtual ~IVeranlagungszeitraum();

    // Both return the period itself.
    virtual Veranlagungszeitraum& getZeitraum() = 0;
    virtual const Veranlagungszeitraum& getZeitraumConst() const = 0;

  protected:
    IVeranlagungszeitraum() = default;
    IVeranlagungszeitraum(const IVeranlagungszeitraum&) = default;
    IVeranlagungszeitraum& operator=(const IVeranlagungszeitraum&) = default;
};

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt

#endif
