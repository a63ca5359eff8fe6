#include <noltplugin/extensions/NOlTServiceErweiterung.h>

#include <exception>
#include <memory>
#include <optional>
#include <string>

#include <noltapi/Logger.h>
#include <noltapi/SharedLib.h>
#include <noltplugin/extensions/Ausgabeliste.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginAusnahme.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/ThreadFach.h>
#include <noltplugin/support/TraceScope.h>

using nolt::noltplugin::iface::IService;
using nolt::tools::logging::Logger;
using nolt::util::TraceScope;

namespace {

// The calling thread's logger, when it wants level-1 lines; null otherwise. Asked once per call:
// a call that traces goes the exact way throughout, one that does not writes no level-1 line.
Logger* spurLogger() {
    Logger* const logger = Logger::getThreadLogger();
    return logger != nullptr && logger->toBeLogged(nolt::util::kLogCategory, NOLT_LOG_TRACE)
               ? logger
               : nullptr;
}

}  // namespace

NOlTServiceErweiterung::NOlTServiceErweiterung(const tag_erweiterung_typ typ_,
                                               const std::string& factoryName_)
    : NOlTErweiterung(typ_), factoryName(factoryName_) {
    const auto trace = TraceScope::open("NOlTServiceErweiterung::NOlTServiceErweiterung");
}

NOlTServiceErweiterung::NOlTServiceErweiterung(const NOlTServiceErweiterung& other)
    : NOlTErweiterung(other), factoryName(other.factoryName) {
    const auto trace = TraceScope::open("NOlTServiceErweiterung::NOlTServiceErweiterung");
}

NOlTServiceErweiterung::~NOlTServiceErweiterung() { delete liste.exchange(nullptr); }

void NOlTServiceErweiterung::setServiceFactoryName(const std::string& name) { factoryName = name; }

Ausgabeliste& NOlTServiceErweiterung::instanzen() {
    if (Ausgabeliste* const vorhanden = liste.load(std::memory_order_acquire)) {
        return *vorhanden;
    }
    const std::lock_guard<std::mutex> sperre(instanzenSperre);
    if (Ausgabeliste* const vorhanden = liste.load(std::memory_order_relaxed)) {
        return *vorhanden;
    }
    auto neu = std::make_unique<Ausgabeliste>();
    liste.store(neu.get(), std::memory_order_release);
    return *neu.release();
}

std::int32_t NOlTServiceErweiterung::getAusgabeAnzahl(const IService* dienst) const {
    const Ausgabeliste* const objekte = liste.load(std::memory_order_acquire);
    return objekte == nullptr ? 0 : objekte->anzahl(dienst);
}

std::size_t NOlTServiceErweiterung::getInstanzenAnzahl() const {
    const Ausgabeliste* const objekte = liste.load(std::memory_order_acquire);
    return objekte == nullptr ? 0 : objekte->instanzen();
}

IService* NOlTServiceErweiterung::holeService() {
    Logger* const spur = spurLogger();
    std::optional<TraceScope> trace;
    if (spur != nullptr) {
        trace.emplace(spur, nolt::util::kLogCategory, NOLT_LOG_TRACE,
                      "NOlTServiceErweiterung::holeService");
    }
    if (plugin == nullptr) {
        return nullptr;
    }
    const std::size_t fach = nolt::util::threadFach();
    // Without a trace the use is counted the fast way; with one, through notifyUse(), which
    // writes its lines. Throws only after giving the use back.
    bool ausgemustert = false;
    if (v1Plugin != nullptr && spur == nullptr) {
        ausgemustert = v1Plugin->nutze(fach, true) == NoltPluginV1::Nutzung::ausgemustert;
    } else {
        plugin->notifyUse();
        ausgemustert = plugin->istAusgemustert();
    }
    const auto gibNutzungZurueck = [&]() {
        if (v1Plugin != nullptr && spur == nullptr) {
            v1Plugin->gibZurueck(fach, true);
        } else {
            plugin->release();
        }
    };
    if (ausgemustert) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "NOlTServiceErweiterung: Das Plugin der Bibliothek ",
                            plugin->getSharedLib()->getName(),
                            " wurde entfernt; die Erweiterung gibt kein Serviceobjekt mehr aus.");
        gibNutzungZurueck();
        return nullptr;
    }
    // From here on the use is held; every way out that hands out no object gives it back. An
    // exception of the factory is ended here while the library is loaded, since giving the use
    // back may unload it, and passed on as a copy made by the framework.
    IService* dienst = nullptr;
    bool gelistet = false;
    std::exception_ptr fehler;
    try {
        void* const symbol = fabrikAdresse();
        if (symbol == nullptr) {
            nolt::util::logLine(NOLT_LOG_FEHLER, "Konnte Funktion: ", factoryName, " in Plugin ",
                                plugin->getSharedLib()->getName(), " nicht finden.");
        } else {
            dienst = reinterpret_cast<nolt::plugin::FactoryFunction>(symbol)();
        }
        if (dienst != nullptr) {
            instanzen().fuegeHinzu(fach, dienst);
            gelistet = true;
        }
    } catch (...) {
        fehler = nolt::plugin::kopiereLaufendeAusnahme(nolt::plugin::AusnahmeErsatz::laufzeit,
                                                       "Die Fabrikfunktion ", factoryName,
                                                       " warf eine unbekannte Ausnahme");
    }
    if (gelistet) {
        return dienst;
    }
    if (dienst != nullptr && istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN) &&
        getAusgabeAnzahl(dienst) == 0) {
        // Made for the framework to destroy, but it could not be listed: nobody else can reach it.
        delete dienst;
    }
    gibNutzungZurueck();
    if (fehler != nullptr) {
        std::rethrow_exception(fehler);
    }
    return nullptr;
}

void* NOlTServiceErweiterung::fabrikAdresse() {
    // The generation cannot change while this use is held, and every thread that stores an
    // address meanwhile stores the same one: the address first, then its generation.
    const std::uint32_t generation = plugin->getLadeGeneration();
    if (fabrikGeneration.load(std::memory_order_acquire) == generation) {
        if (void* const bekannt = fabrik.load(std::memory_order_relaxed)) {
            return bekannt;
        }
    }
    void* const symbol = plugin->getSharedLib()->getSymbol(factoryName);
    if (symbol != nullptr) {
        fabrik.store(symbol, std::memory_order_relaxed);
        fabrikGeneration.store(generation, std::memory_order_release);
    }
    return symbol;
}

void NOlTServiceErweiterung::release(IService* dienst) {
    Logger* const spur = spurLogger();
    std::optional<TraceScope> trace;
    if (spur != nullptr) {
        trace.emplace(spur, nolt::util::kLogCategory, NOLT_LOG_TRACE,
                      "NOlTServiceErweiterung::release");
    }
    const std::size_t fach = nolt::util::threadFach();
    Ausgabeliste* const objekte = liste.load(std::memory_order_acquire);
    Ausgabeliste::Rueckgabe rueckgabe = Ausgabeliste::Rueckgabe::unbekannt;
    if (dienst != nullptr && plugin != nullptr && objekte != nullptr) {
        rueckgabe = objekte->nimmZurueck(fach, dienst);
    }
    if (rueckgabe == Ausgabeliste::Rueckgabe::unbekannt) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "Unbekannte Serviceinstanz. Ignoriere sie.");
        return;
    }
    // An object that is still out elsewhere must outlive this release. Its destructor is the
    // plugin's code, run while the use still keeps the library loaded; when it throws, the use is
    // given back all the same before the exception passes on.
    std::exception_ptr fehler;
    if (rueckgabe == Ausgabeliste::Rueckgabe::letzterHalter &&
        istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN)) {
        try {
            delete dienst;
        } catch (...) {
            fehler = std::current_exception();
        }
    }
    if (v1Plugin != nullptr && spur == nullptr) {
        v1Plugin->gibZurueck(fach, true);
    } else {
        plugin->release();
    }
    if (fehler != nullptr) {
        std::rethrow_exception(fehler);
    }
}
