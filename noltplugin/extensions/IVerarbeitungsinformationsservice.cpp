#include <noltplugin/extensions/IVerarbeitungsinformationsservice.h>

namespace nolt {
namespace noltplugin {
namespace iface {

IVerarbeitungsinformationsservice::~IVerarbeitungsinformationsservice() = default;

}  // namespace iface
}  // namespace noltplugin
}  // namespace nolt
