// A plugin whose initialisation never returns, for the start-up figure with one hanging plugin:
// the scanner judges it hung once, and later starts skip it by its remembered verdict.
#include <chrono>
#include <list>
#include <thread>

#include <noltplugin/noltplugin_entry_point.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/NoltPluginVersion.h>

NOLTPLUGIN_ENTRY_POINT void nolt_plugin_get_types(
    std::list<nolt::plugin2::iface::NoltPluginVersion>* versionen) {
    versionen->push_back(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1);
}

NOLTPLUGIN_ENTRY_POINT bool nolt_plugin_initialize(NoltPluginV1* /*plugin*/) {
    for (;;) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
}
