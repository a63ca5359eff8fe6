#include <noltplugin/extensions/IFeldInfoDatenService.h>

namespace nolt {
namespace noltplugin {
namespace iface {

IFeldInfoDatenService::~IFeldInfoDatenService() = default;

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt
