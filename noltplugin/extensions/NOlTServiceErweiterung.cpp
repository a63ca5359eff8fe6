#include <noltplugin/extensions/NOlTServiceErweiterung.h>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/NoltPlugin.h>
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
    const auto found = instanzen.find(const_cast<IService*>(dienst));
    return found == instanzen.end() ? 0 : found->second;
}

IService* NOlTServiceErweiterung::holeService() {
    const auto trace = nolt::util::TraceScope::open("NOlTServiceErweiterung::holeService");
    if (plugin == nullptr) {
        return nullptr;
    }
    plugin->notifyUse();
    // From here on the use is held; every way out that hands out no object gives it back.
    IService* dienst = nullptr;
    try {
        nolt::tools::SharedLib* const lib = plugin->getSharedLib();
        void* const symbol = lib->getSymbol(factoryName);
        if (symbol == nullptr) {
            nolt::util::logLine(NOLT_LOG_FEHLER, "Konnte Funktion: ", factoryName, " in Plugin ",
                                lib->getName(), " nicht finden.");
        } else {
            dienst = reinterpret_cast<nolt::plugin::FactoryFunction>(symbol)();
        }
        if (dienst != nullptr) {
            ++instanzen[dienst];
            ++ausgegeben;
            return dienst;
        }
    } catch (...) {
        // Listing failed for lack of memory, or the factory threw. An object made for the
        // framework to destroy cannot reach anyone now.
        if (dienst != nullptr && istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN) &&
            instanzen.find(dienst) == instanzen.end()) {
            delete dienst;
        }
        plugin->release();
        throw;
    }
    plugin->release();
    return nullptr;
}

void NOlTServiceErweiterung::release(IService* dienst) {
    const auto trace = nolt::util::TraceScope::open("NOlTServiceErweiterung::release");
    const auto found = dienst == nullptr ? instanzen.end() : instanzen.find(dienst);
    if (found == instanzen.end() || plugin == nullptr) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "Unbekannte Serviceinstanz. Ignoriere sie.");
        return;
    }
    --found->second;
    const bool letzterHalter = found->second == 0;
    if (letzterHalter) {
        instanzen.erase(found);
    }
    --ausgegeben;
    // An object that is still out elsewhere must outlive this release.
    if (letzterHalter && istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN)) {
        delete dienst;
    }
    plugin->release();
}
