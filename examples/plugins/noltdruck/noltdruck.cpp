// noltdruck, a sample plugin of the noltplugin framework: print templates for case type 10.
// Read noltcheck/noltcheck.cpp first; this plugin shows what differs:
// - a print-template extension, filled after construction;
// - the not-set period VZ_NICHT_GESETZT, under which an extension serves every year of its case
//   type that has no extension of its own (the registry falls back to it once);
// - a service object that stays the plugin's (flag 0 not set) and is shared by all callers;
// - no load or unload function.
#include <list>
#include <string>

#include <noltplugin/domain/NoltKonstanten.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>
#include <noltplugin/noltplugin_version.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>

#include "EStDruckvorlagenService.h"
#include "NoltDruckExports.h"

void nolt_plugin_get_types(std::list<nolt::plugin2::iface::NoltPluginVersion>* versionen) {
    versionen->push_back(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1);
}

bool nolt_plugin_initialize(NoltPluginV1* plugin) {
    plugin->setProduktVersion(nolt::plugin::kCoreProductVersion);
    plugin->setFileVersion("2023, 1, 0, 0");

    // Filed twice for case type 10: under 2024, and under the not-set period for every other
    // year. Both periods go in one call: a case type that is covered already keeps its periods.
    const std::list<Veranlagungszeitraum> zeitraeume = {
        VZ_NICHT_GESETZT, Veranlagungszeitraum(0, 2024, 0, 0, 0, "2024", 0)};
    NOlTDruckvorlagenServiceErweiterung druck;
    druck.addUnterstuetzteUnterfallArt(UFA_10, zeitraeume);
    plugin->addErweiterung(druck);
    return true;
}

// One object for every caller. Without flag 0 the framework never deletes it; it lives in this
// library and goes when the library is unloaded after its last use.
nolt::noltplugin::iface::IService* nolt_plugin_get_druckvorlagen_service() {
    static EStDruckvorlagenService dienst;
    return &dienst;
}
