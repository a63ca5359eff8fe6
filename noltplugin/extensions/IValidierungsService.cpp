#include <noltplugin/extensions/IValidierungsService.h>

namespace nolt {
namespace noltplugin {
namespace iface {

IValidierungsService::~IValidierungsService() = default;

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt
