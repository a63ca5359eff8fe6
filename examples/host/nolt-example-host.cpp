// nolt-example-host: a small host of the noltplugin framework, the worked example of
// docs/embedding.md. It installs a thread logger, gets the registry, points it at a plugin
// directory, finds the check service for case type 10 in 2023, fetches a service object, asks it
// to check two tax numbers and gives it back.
//
//     nolt-example-host [DIR]
//
// Without DIR it uses the framework library's own directory. Exit codes: 0 checked, 1 no
// extension or no service object, 2 bad arguments, 3 a failure of the framework or a plugin.
#include <exception>
#include <iostream>
#include <string>

#include <noltapi/StreamLogger.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/extensions/ServiceLease.h>
#include <noltplugin/noltplugin_version.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/ThreadLoggerScope.h>
#include <noltplugin/support/VersionInfo.h>

namespace {

using nolt::noltplugin::ServiceLease;

int pruefe(const char* const verzeichnis) {
    // The registry of the process: the first call creates it and loads, checks and registers
    // every plugin of the framework library's own directory before it returns.
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz();
    NOlTPluginManager& plugins = registry->getPluginManager();
    if (verzeichnis != nullptr) {
        // Removes the plugins loaded so far and loads those of the new directory tree.
        plugins.setPluginSuchPfad(verzeichnis);
    }

    // The framework this program runs with, and the one it was built against.
    std::cout << "framework " << nolt::plugin::getVersionInfo().getProductVersion()
              << " (built against " << nolt::plugin::kCoreProductVersion << ")\n"
              << "plugin directory: " << plugins.getPluginSuchPfad() << '\n';
    for (const NoltPlugin* const plugin : plugins.getRegistriertePlugins()) {
        std::cout << "plugin: " << plugin->getName() << ' ' << plugin->getProductVersion() << '\n';
    }

    // Which extension serves check services for case type 10 in 2023: filed for that year, or
    // else for the not-set period of the case type. Null when no plugin offers one.
    const Unterfallart unterfallart(10);
    const Veranlagungszeitraum zeitraum(0, 2023, 0, 0, 0, "2023", 0);
    NOlTValidierungsServiceErweiterung* const erweiterung =
        registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(unterfallart,
                                                                                 zeitraum);
    if (erweiterung == nullptr) {
        std::cout << "no check service for case type 10 in 2023\n";
        return 1;
    }

    // The first object out loads the plugin's library; the lease gives the object back.
    ServiceLease<NOlTValidierungsServiceErweiterung> dienst(*erweiterung);
    if (!dienst) {
        std::cout << "the plugin " << erweiterung->getPlugin()->getName()
                  << " made no check service\n";
        return 1;
    }
    std::cout << "check service: " << dienst->getBezeichnung() << " from "
              << erweiterung->getPlugin()->getName() << '\n';
    for (const char* const steuernummer : {"9198012345678", "12345"}) {
        std::string meldung;
        const bool gut = dienst->pruefeFeld("Steuernummer", steuernummer, meldung);
        std::cout << "Steuernummer " << steuernummer << ": " << (gut ? "ok" : meldung) << '\n';
    }
    // Given back before the program ends: after the last release the library is unloaded.
    dienst.zurueckgeben();
    std::cout << "service given back\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 2) {
        std::cerr << "usage: nolt-example-host [DIR]\n";
        return 2;
    }
    // The framework's warnings and errors go to standard error. The logger outlives every call
    // of this thread into the framework, and is taken out again before it is destroyed: the
    // registry is torn down when the library is unloaded, after main has returned.
    nolt::tools::logging::StreamLogger logger(std::cerr, NOLT_LOG_WARNUNG);
    const nolt::util::ThreadLoggerScope installiert(logger);
    try {
        return pruefe(argc == 2 ? argv[1] : nullptr);
    } catch (const std::exception& fehler) {
        std::cerr << "nolt-example-host: " << fehler.what() << '\n';
        return 3;
    }
}
