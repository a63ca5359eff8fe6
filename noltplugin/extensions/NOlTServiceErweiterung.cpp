#include <noltplugin/extensions/NOlTServiceErweiterung.h>

#include <exception>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/PluginAusnahme.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

using nolt::noltplugin::iface::IService;

NOlTServiceErweiterung::NOlTServiceErweiterung(const tag_erweiterung_typ typ_,
                                               const std::string& factoryName_)
    : NOlTErweiterung(typ_), instanzen(), factoryName(factoryName_) {
    const auto trace =
        nolt::util::TraceScope::open("NOlTServiceErweiterung::NOlTServiceErweiterung");
}

NOlTServiceErweiterung::NOlTServiceErweiterung(const NOlTServiceErweiterung& other)
    : NOlTErweiterung(other), instanzen(), factoryName(other.factoryName) {
    const auto trace =
        nolt::util::TraceScope::open("NOlTServiceErweiterung::NOlTServiceErweiterung");
}

NOlTServiceErweiterung::~NOlTServiceErweiterung() = default;

void NOlTServiceErweiterung::setServiceFactoryName(const std::string& name) { factoryName = name; }

std::int32_t NOlTServiceErweiterung::getAusgabeAnzahl(const IService* dienst) const {
    const std::lock_guard<std::mutex> sperre(instanzenSperre);
    const auto found = instanzen.find(const_cast<IService*>(dienst));
    return found == instanzen.end() ? 0 : found->second;
}

std::size_t NOlTServiceErweiterung::getInstanzenAnzahl() const {
    const std::lock_guard<std::mutex> sperre(instanzenSperre);
    return instanzen.size();
}

IService* NOlTServiceErweiterung::holeService() {
    const auto trace = nolt::util::TraceScope::open("NOlTServiceErweiterung::holeService");
    if (plugin == nullptr) {
        return nullptr;
    }
    // Throws only after giving the use back.
    plugin->notifyUse();
    // From here on the use is held; every way out that hands out no object gives it back. An
    // exception of the factory is ended here while the library is loaded, since giving the use
    // back may unload it, and passed on as a copy made by the framework.
    IService* dienst = nullptr;
    bool gelistet = false;
    std::exception_ptr fehler;
    try {
        nolt::tools::SharedLib* const lib = plugin->getSharedLib();
        void* const symbol = fabrikAdresse();
        if (symbol == nullptr) {
            nolt::util::logLine(NOLT_LOG_FEHLER, "Konnte Funktion: ", factoryName, " in Plugin ",
                                lib->getName(), " nicht finden.");
        } else {
            dienst = reinterpret_cast<nolt::plugin::FactoryFunction>(symbol)();
        }
        if (dienst != nullptr) {
            const std::lock_guard<std::mutex> sperre(instanzenSperre);
            ++instanzen[dienst];
            gelistet = true;
            ++ausgegeben;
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
    plugin->release();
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
    const auto trace = nolt::util::TraceScope::open("NOlTServiceErweiterung::release");
    bool gelistet = false;
    bool letzterHalter = false;
    if (dienst != nullptr && plugin != nullptr) {
        const std::lock_guard<std::mutex> sperre(instanzenSperre);
        const auto found = instanzen.find(dienst);
        if (found != instanzen.end()) {
            gelistet = true;
            letzterHalter = --found->second == 0;
            if (letzterHalter) {
                instanzen.erase(found);
            }
            --ausgegeben;
        }
    }
    if (!gelistet) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "Unbekannte Serviceinstanz. Ignoriere sie.");
        return;
    }
    // An object that is still out elsewhere must outlive this release. Its destructor is the
    // plugin's code, run outside the list's lock while the use still keeps the library loaded.
    if (letzterHalter && istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN)) {
        delete dienst;
    }
    plugin->release();
}
