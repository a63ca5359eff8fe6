// noltcheck, a sample plugin of the noltplugin framework and the first lesson for plugin authors.
// It offers a check service for the case types 10 and 12 and a field-info data service for case
// type 10, each for the assessment years 2021 to 2024.
//
// How the framework meets a plugin library:
// 1. Discovery finds the file by its name (noltcheck.so / noltcheck.dll is one of the listed
//    plugin names) in the search directory tree.
// 2. The loader loads the library, calls nolt_plugin_get_types() and then nolt_plugin_initialize()
//    with a fresh plugin record, checks the product version and unloads the library again.
// 3. The registry files the extensions handed over in nolt_plugin_initialize() under every case
//    type and year they cover.
// 4. When the core library asks for a service object, the library is loaded again, the load
//    function runs once, and the factory named by the extension makes the object. After the last
//    object came back the unload function runs and the library is unloaded.
#include <list>
#include <string>

#include <noltapi/Logger.h>
#include <noltapi/NoltTypes.h>
#include <noltplugin/domain/NoltKonstanten.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/Bedingung.h>
#include <noltplugin/extensions/NOlTFeldInfoDatenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/extensions/nolt_erweiterung_flag_t.h>
#include <noltplugin/noltplugin_version.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>

#include "EStFeldInfoService.h"
#include "EStPruefService.h"
#include "NoltCheckExports.h"

namespace {

// The file version is the plugin's own; the framework only shows it. The product version must
// equal the framework's core version, or the loader rejects the plugin: kCoreProductVersion is
// the core version of the headers this plugin is built against.
constexpr const char kFileVersion[] = "2023, 1, 0, 0";

// A period identified by its year alone (kind 0); its text appears in the framework's log lines.
Veranlagungszeitraum jahr(const int wert) {
    return Veranlagungszeitraum(0, wert, 0, 0, 0, std::to_string(wert), 0);
}

std::list<Veranlagungszeitraum> jahre2021bis2024() {
    std::list<Veranlagungszeitraum> jahre;
    for (int wert = 2021; wert <= 2024; ++wert) {
        jahre.push_back(jahr(wert));
    }
    return jahre;
}

// Plugins may write to the host's thread logger like the framework does (category 14).
void protokolliere(const std::string& text) {
    nolt::tools::logging::Logger* const logger = nolt::tools::logging::Logger::getThreadLogger();
    if (logger != nullptr &&
        logger->toBeLogged(nolt::tools::logging::LOG_CATEGORY_PLUGIN, NOLT_LOG_INFO)) {
        logger->writeToLog(text, NOLT_LOG_INFO, nolt::tools::logging::LOG_CATEGORY_PLUGIN);
    }
}

}  // namespace

// Called first: which plugin interface versions this library implements. Version 1 is the only
// one there is.
void nolt_plugin_get_types(std::list<nolt::plugin2::iface::NoltPluginVersion>* versionen) {
    versionen->push_back(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1);
}

// Called once with the plugin's record: set the versions, the load and unload functions, labels
// and the extensions. The record keeps copies of what it is given, so the objects built here may
// live on the stack. Return false when the plugin cannot work; it is then not used.
bool nolt_plugin_initialize(NoltPluginV1* plugin) {
    plugin->setVersion(nolt::plugin::kCoreProductVersion, kFileVersion);
    plugin->setOnLoadFuncName("noltcheck_on_load");
    plugin->setOnUnloadFuncName("noltcheck_on_unload");

    // Labels are free texts for the plugin's own parties; the framework only stores them.
    NoltPlugin::LabelEintrag label;
    label.unterfallart = UFA_10;
    label.veranlagungszeitraum = jahr(2024);
    label.text1 = "Einkommensteuer";
    label.text2 = "Beispielpruefung";
    plugin->addLabelInformation(label);

    const std::list<Veranlagungszeitraum> jahre = jahre2021bis2024();

    // A check extension: one case type with its years, then a second case type added.
    NOlTValidierungsServiceErweiterung pruefung(UFA_10, jahre);
    pruefung.addUnterstuetzteUnterfallArt(UFA_12, jahre);
    // Conditions are stored for the core library; the framework does not read them.
    pruefung.addVorbedingung(Bedingung(1));
    pruefung.addNachbedingung(Bedingung(2));
    // Flag 0: the framework deletes a service object when it is given back. Without it the
    // objects stay the plugin's, which must then free them itself.
    pruefung.setzeFlag(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN, true);
    plugin->addErweiterung(pruefung);

    NOlTFeldInfoDatenServiceErweiterung feldinfo(UFA_10, jahre);
    feldinfo.setzeFlag(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN, true);
    plugin->addErweiterung(feldinfo);
    return true;
}

void noltcheck_on_load() { protokolliere("noltcheck: Ladefunktion aufgerufen"); }

void noltcheck_on_unload() { protokolliere("noltcheck: Entladefunktion aufgerufen"); }

// Factories: a new object per call. With flag 0 set on the extension the framework owns it from
// here on and deletes it when it is given back, while this library is still loaded.
nolt::noltplugin::iface::IService* nolt_plugin_get_check_service() { return new EStPruefService(); }

nolt::noltplugin::iface::IService* nolt_plugin_get_feldinfo_daten_service() {
    return new EStFeldInfoService();
}
