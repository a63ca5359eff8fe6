#include <noltplugin/extensions/NOlTServiceErweiterung.h>

#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/TraceScope.h>

using nolt::noltplugin::iface::IService;

namespace {

enum class Fehler { keiner, speicher, nolt, standard, unbekannt };

}  // namespace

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
    // From here on the use is held; every way out that hands out no object gives it back. An
    // exception of the plugin's code may refer to the library's own code, and giving the use back
    // may unload the library: it is ended here, while the library is loaded, and passed on as a
    // copy made here.
    IService* dienst = nullptr;
    Fehler fehler = Fehler::keiner;
    std::optional<nolt::exception::NoltException> noltFehler;
    std::string fehlertext;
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
    } catch (const std::bad_alloc&) {
        fehler = Fehler::speicher;
    } catch (const nolt::exception::NoltException& e) {
        fehler = Fehler::nolt;
        noltFehler.emplace(e);
    } catch (const std::exception& e) {
        fehler = Fehler::standard;
        fehlertext = e.what();
    } catch (...) {
        fehler = Fehler::unbekannt;
    }
    if (fehler != Fehler::keiner && dienst != nullptr &&
        istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN) &&
        instanzen.find(dienst) == instanzen.end()) {
        // Made for the framework to destroy, but it could not be listed: nobody else can reach it.
        delete dienst;
    }
    plugin->release();
    switch (fehler) {
        case Fehler::speicher:
            throw std::bad_alloc();
        case Fehler::nolt:
            throw nolt::exception::NoltException(*noltFehler);
        case Fehler::standard:
            throw std::runtime_error(fehlertext);
        case Fehler::unbekannt:
            throw std::runtime_error("Die Fabrikfunktion " + factoryName +
                                     " warf eine unbekannte Ausnahme");
        case Fehler::keiner:
            break;
    }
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
