#include <noltplugin/plugin/IPlugin.h>

namespace nolt {
namespace plugin2 {
namespace iface {

IPlugin::~IPlugin() = default;

}  // namespace iface
}  // namespace plugin2
}  // namespace nolt
