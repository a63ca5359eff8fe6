#include <noltplugin/domain/IVeranlagungszeitraum.h>

namespace nolt {
namespace noltplugin {
namespace iface {

IVeranlagungszeitraum::~IVeranlagungszeitraum() = default;

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt
