#include <noltplugin/extensions/IDruckvorlagenService.h>

namespace nolt {
namespace noltplugin {
namespace iface {

IDruckvorlagenService::~IDruckvorlagenService() = default;

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt
