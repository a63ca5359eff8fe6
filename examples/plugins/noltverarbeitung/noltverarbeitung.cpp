// noltverarbeitung, a sample plugin of the noltplugin framework: processing information for the
// income-tax filing. Read noltcheck/noltcheck.cpp first; this plugin shows the processing-
// information extension. It is filed by use cases, each a procedure (Verfahren), a data type
// (Datenart), a case type and a period, instead of by case type and period alone; lookups must
// give procedure and data type exactly, only the period falls back to the not-set one.
#include <list>

#include <noltplugin/domain/NoltKonstanten.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>
#include <noltplugin/extensions/nolt_erweiterung_flag_t.h>
#include <noltplugin/noltplugin_version.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>

#include "EStVerarbeitungsService.h"
#include "NoltVerarbeitungExports.h"

void nolt_plugin_get_types(std::list<nolt::plugin2::iface::NoltPluginVersion>* versionen) {
    versionen->push_back(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1);
}

bool nolt_plugin_initialize(NoltPluginV1* plugin) {
    plugin->setVersion(nolt::plugin::kCoreProductVersion, "2023, 1, 0, 0");

    NOlTVerarbeitungsinformationserweiterung info;
    // Case type 10 in 2023 and 2024, and under the not-set period for every other year.
    info.fuegeAnwendungsfallHinzu("NoltErklaerung", "ESt", UFA_10,
                                  Veranlagungszeitraum(0, 2023, 0, 0, 0, "2023", 0));
    info.fuegeAnwendungsfallHinzu("NoltErklaerung", "ESt", UFA_10,
                                  Veranlagungszeitraum(0, 2024, 0, 0, 0, "2024", 0));
    info.fuegeAnwendungsfallHinzu("NoltErklaerung", "ESt", UFA_10, VZ_NICHT_GESETZT);
    info.setzeFlag(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN, true);
    plugin->addErweiterung(info);
    return true;
}

// A new object per call, deleted by the framework when it is given back (flag 0).
nolt::noltplugin::iface::IService* nolt_plugin_get_verarbeitungsinformationsservice() {
    return new EStVerarbeitungsService();
}
