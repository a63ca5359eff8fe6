#include <noltplugin/extensions/IService.h>

namespace nolt {
namespace noltplugin {
namespace iface {

IService::~IService() = default;

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt
