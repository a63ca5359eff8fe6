#include <noltplugin/plugin/NOlTPluginLoader.h>

#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginAusnahme.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/plugin/PluginLoaderException.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

namespace {

// The loader's hold on the candidate's handle until a record takes it: the only owner meanwhile.
// Unloads the library when it goes if this call loaded it; a library that was loaded before the
// call is closed only with its handle.
class Handle {
  public:
    explicit Handle(std::unique_ptr<nolt::tools::SharedLib> lib) : m_lib(std::move(lib)) {
        m_geladen = !m_lib->isLoaded() && m_lib->load();
    }
    ~Handle() {
        if (m_lib != nullptr && m_geladen) {
            m_lib->unload();
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;

    nolt::tools::SharedLib* operator->() const { return m_lib.get(); }
    // Hands the handle on; the new owner unloads the library.
    std::unique_ptr<nolt::tools::SharedLib> uebergeben() {
        m_geladen = false;
        return std::move(m_lib);
    }

  private:
    std::unique_ptr<nolt::tools::SharedLib> m_lib;
    bool m_geladen = false;
};

// Runs code of the plugin library; its exception leaves as a copy made by the framework while
// the library is still loaded. Standard exceptions of other types and those of no standard type
// become NoltPluginInitException 610001228.
template <typename Call>
void callPluginCode(Call&& call) {
    try {
        call();
    } catch (...) {
        std::rethrow_exception(nolt::plugin::kopiereLaufendeAusnahme(
            nolt::plugin::AusnahmeErsatz::initialisierung,
            "Die Pluginbibliothek warf eine unbekannte Ausnahme", std::string(), ""));
    }
}

}  // namespace

std::unique_ptr<NoltPlugin> NOlTPluginLoader::loadPlugin(
    std::unique_ptr<nolt::tools::SharedLib> lib) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginLoader::loadPlugin");
    if (lib == nullptr) {
        throw std::invalid_argument("NOlTPluginLoader::loadPlugin: keine Bibliothek angegeben");
    }
    Handle handle(std::move(lib));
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
            PluginLoaderException fehler(UNGUELTIGE_PLUGIN_VERSION,
                                         "Plugin unterstuetzt die Pluginversion 1 nicht");
            fehler.setGemeldeteVersionen(std::vector<std::int32_t>(typen.begin(), typen.end()));
            throw fehler;
        }
        if (record != nullptr) {
            // Version 1 reported again: the record made for it already serves.
            continue;
        }
        // From here on the record owns the handle, also when its constructor fails.
        record.reset(new NoltPluginV1(handle.uebergeben()));
        callPluginCode([&] { record->initialize(); });
        if (!record->checkVersion()) {
            throw nolt::exception::NoltPluginInitException(
                NOLT_FEHLER_PLUGIN_VERSION,
                "Die Version " + record->getProductVersion() + " der Pluginbibliothek '" +
                    record->getSharedLib()->getName().getString() +
                    "' stimmt nicht mit der Version der NOlT-Kernbibliotheken ueberein");
        }
    }
    if (record != nullptr) {
        nolt::util::logLine(NOLT_LOG_INFO, "Kompatibles Plugin gefunden : Type=1,Version=",
                            record->getProductVersion(), " Fileversion=", record->getFileVersion());
    }
    return record;
}
