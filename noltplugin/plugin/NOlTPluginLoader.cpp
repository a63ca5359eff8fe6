#include <noltplugin/plugin/NOlTPluginLoader.h>

#include <list>
#include <new>
#include <stdexcept>
#include <utility>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/plugin/PluginLoaderException.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

namespace {

// Unloads the library at the end of the scope if this call loaded it.
class LoadedByLoader {
  public:
    explicit LoadedByLoader(nolt::tools::SharedLib* lib) : m_lib(lib) {}
    ~LoadedByLoader() {
        if (m_lib != nullptr) {
            m_lib->unload();
        }
    }
    LoadedByLoader(const LoadedByLoader&) = delete;
    LoadedByLoader& operator=(const LoadedByLoader&) = delete;
    void forget() { m_lib = nullptr; }

  private:
    nolt::tools::SharedLib* m_lib;
};

// Runs code of the plugin library. An exception thrown there may refer to the library's own code
// (on Windows the thrower hands the runtime the address of a destructor stub inside the
// library), and the library is unloaded before the caller handles the exception. So every
// standard exception is passed on as a new object made here, while the library is still loaded:
// the framework's and the core library's own types and the allocation failure as copies of the
// same type, any other standard exception as a NoltPluginInitException with its text, and an
// exception of no standard type as a NoltPluginInitException that says so.
template <typename Call>
void callPluginCode(Call&& call) {
    try {
        call();
    } catch (const std::bad_alloc&) {
        throw std::bad_alloc();
    } catch (const nolt::exception::NoltPluginInitException& e) {
        throw nolt::exception::NoltPluginInitException(e);
    } catch (const nolt::exception::NoltException& e) {
        throw nolt::exception::NoltException(e);
    } catch (const PluginLoaderException& e) {
        throw PluginLoaderException(e);
    } catch (const std::exception& e) {
        throw nolt::exception::NoltPluginInitException(NOLT_FEHLER_PLUGIN_INITIALISIERUNG,
                                                       e.what());
    } catch (...) {
        throw nolt::exception::NoltPluginInitException(
            NOLT_FEHLER_PLUGIN_INITIALISIERUNG,
            "Die Pluginbibliothek warf eine unbekannte Ausnahme");
    }
}

}  // namespace

std::unique_ptr<NoltPlugin> NOlTPluginLoader::loadPlugin(
    std::unique_ptr<nolt::tools::SharedLib> lib) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginLoader::loadPlugin");
    if (lib == nullptr) {
        throw std::invalid_argument("NOlTPluginLoader::loadPlugin: keine Bibliothek angegeben");
    }
    nolt::tools::SharedLib* const handle = lib.get();
    LoadedByLoader geladen(!handle->isLoaded() && handle->load() ? handle : nullptr);
    if (!handle->isLoaded()) {
        throw PluginLoaderException(BIBLIOTHEK_FEHLER, handle->getLastError());
    }
    void* const symbol = handle->getSymbol(nolt::plugin::kGetTypesName);
    if (symbol == nullptr) {
        throw PluginLoaderException(STRUKTUR_FEHLER, std::string("Einsprungpunkt(") +
                                                         nolt::plugin::kGetTypesName +
                                                         ") in Bibliothek nicht gefunden.");
    }
    std::list<nolt::plugin2::iface::NoltPluginVersion> typen;
    callPluginCode([&] { reinterpret_cast<nolt::plugin::GetTypesFunction>(symbol)(&typen); });

    std::unique_ptr<NoltPluginV1> record;
    for (const nolt::plugin2::iface::NoltPluginVersion typ : typen) {
        if (typ != nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1) {
            throw PluginLoaderException(UNGUELTIGE_PLUGIN_VERSION,
                                        "Plugin unterstuetzt die Pluginversion 1 nicht");
        }
        if (record != nullptr) {
            // Version 1 reported again: the record made for it already serves.
            continue;
        }
        record.reset(new NoltPluginV1(std::move(lib)));
        geladen.forget();
        callPluginCode([&] { record->initialize(); });
        if (!record->checkVersion()) {
            throw nolt::exception::NoltPluginInitException(
                NOLT_FEHLER_PLUGIN_VERSION,
                "Die Version " + record->getProductVersion() + " der Pluginbibliothek '" +
                    handle->getName().getString() +
                    "' stimmt nicht mit der Version der NOlT-Kernbibliotheken ueberein");
        }
    }
    if (record != nullptr) {
        nolt::util::logLine(NOLT_LOG_INFO, "Kompatibles Plugin gefunden : Type=1,Version=",
                            record->getProductVersion(), " Fileversion=", record->getFileVersion());
    }
    return record;
}
