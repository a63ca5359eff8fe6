#include <noltplugin/plugin/NoltPluginV1.h>

#include <exception>
#include <ios>
#include <locale>
#include <ostream>
#include <sstream>
#include <typeinfo>
#include <utility>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/plugin/AbbauSpur.h>
#include <noltplugin/plugin/PluginAusnahme.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

NoltPluginV1::NoltPluginV1(std::unique_ptr<nolt::tools::SharedLib> sharedLib)
    : NoltPlugin(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1, std::move(sharedLib)) {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::NoltPluginV1");
}

NoltPluginV1::~NoltPluginV1() {
    const AbbauSpur trace("NoltPluginV1::~NoltPluginV1");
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
    const Benutzung benutzung(*this);
    const std::int32_t alt = useCount.load(std::memory_order_relaxed);
    useCount.store(alt + 1, std::memory_order_relaxed);
    const nolt::tools::SharedLib& lib = *sharedLib;
    // A use from inside the load or unload function finds the library loaded and leaves it so.
    if (alt == 0 && phase == Phase::ruhend) {
        ladeGeneration.fetch_add(1, std::memory_order_relaxed);
        nolt::util::logLine(NOLT_LOG_INFO, "Plugin: Lade Bibliothek: ", lib.getName());
        if (!sharedLib->isLoaded() && !sharedLib->load()) {
            nolt::util::logLine(NOLT_LOG_FEHLER,
                                "Konnte Bibliothek nicht laden: ", lib.getLastError());
        } else {
            status.store(NOLT_PLUGIN_STATUS_GELADEN, std::memory_order_relaxed);
            if (!onLoadFuncName.empty()) {
                void* const symbol = sharedLib->getSymbol(onLoadFuncName);
                if (symbol != nullptr) {
                    rufeLadefunktion(symbol);
                } else {
                    nolt::util::logLine(NOLT_LOG_WARNUNG, "Konnte Onload-Funktion in Bibliothek ",
                                        lib.getName(), " nicht laden.");
                }
            }
        }
    } else {
        nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(), " schon geladen.");
    }
    nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(),
                        ", useCount = ", useCount.load(std::memory_order_relaxed), ".");
}

void NoltPluginV1::rufeLadefunktion(void* const symbol) {
    std::exception_ptr fehler;
    phase = Phase::laedt;
    try {
        reinterpret_cast<nolt::plugin::LifecycleFunction>(symbol)();
    } catch (...) {
        fehler = nolt::plugin::kopiereLaufendeAusnahme(
            nolt::plugin::AusnahmeErsatz::laufzeit, "Die Onload-Funktion in Bibliothek ",
            sharedLib->getName().getString(), " warf eine unbekannte Ausnahme");
    }
    phase = Phase::ruhend;
    if (fehler == nullptr) {
        return;
    }
    // The plugin is not ready: the use is given back and the library goes, without the unload
    // function, unless the load function kept a use of its own.
    const std::int32_t rest = useCount.load(std::memory_order_relaxed) - 1;
    useCount.store(rest, std::memory_order_relaxed);
    if (rest == 0) {
        sharedLib->unload();
        status.store(NOLT_PLUGIN_STATUS_ENTLADEN, std::memory_order_relaxed);
    }
    std::rethrow_exception(fehler);
}

void NoltPluginV1::release() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::release");
    const Benutzung benutzung(*this);
    const nolt::tools::SharedLib& lib = *sharedLib;
    const std::int32_t alt = useCount.load(std::memory_order_relaxed);
    if (alt <= 0) {
        // A count below 0 would make the next use believe the library loaded.
        nolt::util::logLine(NOLT_LOG_WARNUNG, "Bibliothek: ", lib.getName(),
                            " wird nicht benutzt, release() ignoriert.");
        return;
    }
    useCount.store(alt - 1, std::memory_order_relaxed);
    // A release from inside the load or unload function leaves the library to the outer call.
    if (alt == 1 && phase == Phase::ruhend) {
        nolt::util::logLine(NOLT_LOG_INFO, "Plugin: Entlade Bibliothek: ", lib.getName());
        if (!onUnloadFuncName.empty()) {
            void* const symbol = sharedLib->getSymbol(onUnloadFuncName);
            if (symbol != nullptr) {
                rufeEntladefunktion(symbol);
            } else {
                nolt::util::logLine(NOLT_LOG_WARNUNG, "Konnte OnUnload-Funktion in Bibliothek ",
                                    lib.getName(), " nicht laden.");
            }
        }
        if (useCount.load(std::memory_order_relaxed) != 0) {
            // The unload function took a use and kept it: its holder still needs the library.
            nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "Bibliothek ", lib.getName(),
                                        " bleibt geladen: die OnUnload-Funktion hat das Plugin "
                                        "wieder benutzt.");
        } else {
            if (!sharedLib->unload()) {
                nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "Konnte Bibliothek ", lib.getName(),
                                            " nicht entladen: ", lib.getLastError());
            }
            status.store(NOLT_PLUGIN_STATUS_ENTLADEN, std::memory_order_relaxed);
        }
    }
    nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(),
                        ", useCount = ", useCount.load(std::memory_order_relaxed), ".");
}

void NoltPluginV1::rufeEntladefunktion(void* const symbol) noexcept {
    // The library goes whatever the function does: its failure is reported, not passed on.
    std::string fehlertext;
    bool fehlgeschlagen = false;
    phase = Phase::entlaedt;
    try {
        reinterpret_cast<nolt::plugin::LifecycleFunction>(symbol)();
    } catch (const std::exception& e) {
        fehlgeschlagen = true;
        try {
            const char* const text = e.what();
            fehlertext = text != nullptr ? text : "";
        } catch (...) {
            // The text is lost; the failure is still reported.
        }
    } catch (...) {
        fehlgeschlagen = true;
        try {
            fehlertext = "unbekannte Ausnahme";
        } catch (...) {
            // As above.
        }
    }
    phase = Phase::ruhend;
    if (fehlgeschlagen) {
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "OnUnload-Funktion in Bibliothek ",
                                    sharedLib->getName(), " warf eine Ausnahme: ", fehlertext);
    }
}
