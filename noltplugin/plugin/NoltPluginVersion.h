// Plugin interface versions that a plugin library reports through nolt_plugin_get_types. The
// loader accepts version 1 only.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINVERSION_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINVERSION_H

#include <cstdint>

namespace nolt {
namespace plugin2 {
namespace iface {

enum NoltPluginVersion : std::int32_t { NOLT_PLUGIN_VERSION_1 = 1 };

}  // namespace iface
}  // namespace plugin2
}  // namespace nolt

#endif
