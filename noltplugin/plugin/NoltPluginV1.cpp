#include <noltplugin/plugin/NoltPluginV1.h>

#include <ios>
#include <locale>
#include <ostream>
#include <sstream>
#include <typeinfo>
#include <utility>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

NoltPluginV1::NoltPluginV1(std::unique_ptr<nolt::tools::SharedLib> sharedLib)
    : NoltPlugin(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1, std::move(sharedLib)) {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::NoltPluginV1");
}

NoltPluginV1::~NoltPluginV1() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::~NoltPluginV1");
    for (NOlTErweiterung* const erweiterung : erweiterungen) {
        delete erweiterung;
    }
}

void NoltPluginV1::addErweiterung(const NOlTErweiterung& erweiterung) {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::addErweiterung");
    std::unique_ptr<NOlTErweiterung> kopie(erweiterung.clone());
    kopie->setPlugin(this);
    nolt::util::logLine(NOLT_LOG_TRACE, "Fuege Erweiterung an Erweiterungsliste an");
    // Room first, so that the list and the counts change together or not at all.
    erweiterungen.reserve(erweiterungen.size() + 1);
    ++erweiterungsAnzahl[kopie->getTyp()];
    erweiterungen.push_back(kopie.release());
}

std::list<tag_erweiterung_typ> NoltPluginV1::providesUnterfallartUndVeranlagungszeitraum(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    std::list<tag_erweiterung_typ> typen;
    for (const NOlTErweiterung* const erweiterung : erweiterungen) {
        if (erweiterung == nullptr ||
            erweiterung->getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
            continue;
        }
        const auto* const mitAbdeckung =
            dynamic_cast<const NOlTUaVzServiceErweiterung*>(erweiterung);
        if (mitAbdeckung == nullptr) {
            nolt::util::logLine(NOLT_LOG_FEHLER, "Cast auf UfaVzServiceErweiterung fehlgeschlagen");
            continue;
        }
        if (mitAbdeckung->istUnterfallartUndVeranlagungszeitraumUnterstuetzt(unterfallart,
                                                                             zeitraum)) {
            typen.push_back(erweiterung->getTyp());
        }
    }
    return typen;
}

std::string NoltPluginV1::toString() const {
    std::ostringstream out;
    out.exceptions(std::ios::badbit | std::ios::failbit);
    out.imbue(std::locale::classic());
    out << NoltPlugin::toString();
    out << "Erweiterungen:" << std::endl;
    for (const auto& anzahl : erweiterungsAnzahl) {
        out << anzahl.first << ": " << anzahl.second << std::endl;
    }
    return out.str();
}

void NoltPluginV1::initialize() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::initialize");
    if (!sharedLib->isLoaded() && !sharedLib->load()) {
        throw nolt::exception::NoltPluginInitException(
            NOLT_FEHLER_PLUGIN_INITIALISIERUNG,
            "Bibliothek " + sharedLib->getName().getString() +
                " konnte nicht geladen werden! Grund: " + sharedLib->getLastError());
    }
    void* const symbol = sharedLib->getSymbol(nolt::plugin::kInitializeName);
    if (symbol == nullptr) {
        sharedLib->unload();
        throw nolt::exception::NoltPluginInitException(NOLT_FEHLER_PLUGIN_INITIALISIERUNG,
                                                       std::string("Initialisierungsfunktion \"") +
                                                           nolt::plugin::kInitializeName +
                                                           "\" nicht gefunden.");
    }
    const auto initialisiere = reinterpret_cast<nolt::plugin::InitializeFunction>(symbol);
    if (!initialisiere(this)) {
        sharedLib->unload();
        throw nolt::exception::NoltPluginInitException(
            NOLT_FEHLER_PLUGIN_INITIALISIERUNG, "Fehler im Aufruf von nolt_plugin_initalize.");
    }
    sharedLib->unload();
}

void NoltPluginV1::notifyUse() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::notifyUse");
    const std::int32_t alt = useCount;
    useCount = alt + 1;
    const nolt::tools::SharedLib& lib = *sharedLib;
    if (alt == 0) {
        nolt::util::logLine(NOLT_LOG_INFO, "Plugin: Lade Bibliothek: ", lib.getName());
        if (!sharedLib->isLoaded() && !sharedLib->load()) {
            nolt::util::logLine(NOLT_LOG_FEHLER,
                                "Konnte Bibliothek nicht laden: ", lib.getLastError());
        } else {
            status = NOLT_PLUGIN_STATUS_GELADEN;
            if (!onLoadFuncName.empty()) {
                void* const symbol = sharedLib->getSymbol(onLoadFuncName);
                if (symbol != nullptr) {
                    reinterpret_cast<nolt::plugin::LifecycleFunction>(symbol)();
                } else {
                    nolt::util::logLine(NOLT_LOG_WARNUNG, "Konnte Onload-Funktion in Bibliothek ",
                                        lib.getName(), " nicht laden.");
                }
            }
        }
    } else {
        nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(), " schon geladen.");
    }
    nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(), ", useCount = ", useCount,
                        ".");
}

void NoltPluginV1::release() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::release");
    const nolt::tools::SharedLib& lib = *sharedLib;
    if (useCount <= 0) {
        // A count below 0 would make the next use believe the library loaded.
        nolt::util::logLine(NOLT_LOG_WARNUNG, "Bibliothek: ", lib.getName(),
                            " wird nicht benutzt, release() ignoriert.");
        return;
    }
    useCount = useCount - 1;
    if (useCount == 0) {
        nolt::util::logLine(NOLT_LOG_INFO, "Plugin: Entlade Bibliothek: ", lib.getName());
        if (!onUnloadFuncName.empty()) {
            void* const symbol = sharedLib->getSymbol(onUnloadFuncName);
            if (symbol != nullptr) {
                reinterpret_cast<nolt::plugin::LifecycleFunction>(symbol)();
            } else {
                nolt::util::logLine(NOLT_LOG_WARNUNG, "Konnte OnUnload-Funktion in Bibliothek ",
                                    lib.getName(), " nicht laden.");
            }
        }
        if (!sharedLib->unload()) {
            nolt::util::logLine(NOLT_LOG_WARNUNG, "Konnte Bibliothek ", lib.getName(),
                                " nicht entladen: ", lib.getLastError());
        }
        status = NOLT_PLUGIN_STATUS_ENTLADEN;
    }
    nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(), ", useCount = ", useCount,
                        ".");
}
