#include <noltplugin/plugin/NOlTPluginManager.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <utility>

#include <noltapi/SharedLib.h>
#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>

namespace {

// The library suffix of the platform.
#if defined(_WIN32)
constexpr char kBibliotheksEndung[] = ".dll";
#elif defined(__APPLE__)
constexpr char kBibliotheksEndung[] = ".dylib";
#else
constexpr char kBibliotheksEndung[] = ".so";
#endif

// The plugin libraries that accompany the framework; a file is a candidate when its name,
// lower-cased, is one of these stems followed by the library suffix.
constexpr const char* kPluginNamen[] = {"noltcheck",        "noltfeldinfo", "noltdruck",
                                        "noltverarbeitung", "noltlohn",     "noltbilanz",
                                        "noltumsatz"};

// The shortest and the longest listed name with the suffix.
constexpr std::size_t listenNamensLaenge(const bool laengste) {
    const std::size_t endung = std::char_traits<char>::length(kBibliotheksEndung);
    std::size_t ergebnis = std::char_traits<char>::length(kPluginNamen[0]) + endung;
    for (const char* const stamm : kPluginNamen) {
        const std::size_t laenge = std::char_traits<char>::length(stamm) + endung;
        ergebnis = laengste ? std::max(ergebnis, laenge) : std::min(ergebnis, laenge);
    }
    return ergebnis;
}
constexpr std::size_t kKuerzesterName = listenNamensLaenge(false);
constexpr std::size_t kLaengsterName = listenNamensLaenge(true);

// Runs for every file of the search tree, on the walk's own text of the name. The listed names
// are ASCII, and lowering keeps the length of an ASCII text and maps nothing else into ASCII, so
// only a name as long as a listed one can match: most files of a tree end at that test. The others
// are lowered into a buffer and compared in place.
bool istPluginDateiname(const std::string_view name) {
    if (name.size() < kKuerzesterName || name.size() > kLaengsterName) {
        return false;
    }
    char klein[kLaengsterName];
    const std::size_t laenge = nolt::util::lowerUtf8(name.data(), name.size(), klein);
    const std::size_t endung = std::char_traits<char>::length(kBibliotheksEndung);
    if (laenge <= endung ||
        std::char_traits<char>::compare(klein + laenge - endung, kBibliotheksEndung, endung) != 0) {
        return false;
    }
    const std::size_t stammLaenge = laenge - endung;
    return std::any_of(std::begin(kPluginNamen), std::end(kPluginNamen), [&](const char* stamm) {
        return std::char_traits<char>::length(stamm) == stammLaenge &&
               std::char_traits<char>::compare(klein, stamm, stammLaenge) == 0;
    });
}

// The canonical paths of the candidate files below the directory, in walk order.
std::vector<std::string> sammlePluginDateien(const nolt::util::FileSystemPath& verzeichnis) {
    std::vector<std::string> ergebnis;
    std::string fehlertext;
    const bool ok = nolt::util::walkDirectory(
        verzeichnis, istPluginDateiname,
        [&ergebnis](const nolt::util::FileSystemPath& eintrag) {
            ergebnis.push_back(eintrag.getCanonicalPath().getString());
            return true;
        },
        true, fehlertext);
    if (!ok) {
        nolt::util::logLine(NOLT_LOG_WARNUNG,
                            "Bei der Enumerierung der Plugins trat ein Fehler auf: ", fehlertext);
    }
    return ergebnis;
}

// Logging must not replace the failure being handled.
template <typename... Pieces>
void logWaehrendFehler(const nolt_log_level_t level, const Pieces&... pieces) noexcept {
    try {
        nolt::util::logLine(level, pieces...);
    } catch (...) {
        // The line is lost; the failure it reports goes on to the caller.
    }
}

std::string moduleDirectory() {
    return nolt::util::FileSystemPath::getModuleDirectory().getCanonicalPath().getString();
}

}  // namespace

NOlTPluginManager::NOlTPluginManager(IPluginObserver* observer)
    : NOlTPluginManager(observer, moduleDirectory()) {}

NOlTPluginManager::NOlTPluginManager(IPluginObserver* observer, const std::string& suchPfad)
    : pluginSuchPfad(nolt::util::FileSystemPath(suchPfad).getCanonicalPath().getString()) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::NOlTPluginManager");
    addObserver(observer);
    try {
        initialisiere();
    } catch (...) {
        // The observer heard of the plugins loaded so far; it must forget them before they go.
        try {
            entfernePlugins();
        } catch (...) {
            // The records are destroyed with the members all the same.
        }
        throw;
    }
}

NOlTPluginManager::~NOlTPluginManager() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::~NOlTPluginManager");
    // A failing observer must not stop the removal: each pass removes at least one record.
    while (!registriertePlugins.empty()) {
        try {
            entfernePlugins();
        } catch (...) {
            // Nothing can report it from a destructor.
        }
    }
}

void NOlTPluginManager::initialisiere() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::initialisiere");
    nolt::util::logLine(NOLT_LOG_INFO, "Starte NOlTPluginManager");
    if (ladePlugins()) {
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager erfolgreich gestartet");
    } else {
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager nicht erfolgreich gestartet");
    }
}

void NOlTPluginManager::addObserver(IPluginObserver* observer) {
    if (observer != nullptr) {
        observers.push_back(observer);
    }
}

void NOlTPluginManager::removeObserver(IPluginObserver* observer) {
    if (observer == nullptr) {
        return;
    }
    const auto found = std::find(observers.begin(), observers.end(), observer);
    if (found != observers.end()) {
        observers.erase(found);
    }
}

void NOlTPluginManager::notifyLoad(NoltPlugin* plugin) {
    std::size_t erreicht = 0;
    benachrichtigeErzeugt(plugin, erreicht);
}

void NOlTPluginManager::notifyUnload(NoltPlugin* plugin) {
    for (std::size_t i = 0; i < observers.size(); ++i) {
        observers[i]->pluginZerstoert(plugin);
    }
}

void NOlTPluginManager::benachrichtigeErzeugt(NoltPlugin* plugin, std::size_t& erreicht) {
    for (erreicht = 0; erreicht < observers.size();) {
        IPluginObserver* const observer = observers[erreicht];
        ++erreicht;
        observer->pluginErzeugt(plugin);
    }
}

void NOlTPluginManager::nimmZurueck(NoltPlugin* plugin, const std::size_t anzahl) noexcept {
    for (std::size_t i = 0; i < anzahl && i < observers.size(); ++i) {
        try {
            observers[i]->pluginZerstoert(plugin);
        } catch (...) {
            // The load has failed already; the others must still forget the record.
        }
    }
}

bool NOlTPluginManager::entfernePlugins() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::entfernePlugins");
    while (!registriertePlugins.empty()) {
        std::unique_ptr<NoltPlugin> plugin = std::move(registriertePlugins.front());
        registriertePlugins.pop_front();
        if (plugin->getStatus() == NOLT_PLUGIN_STATUS_GELADEN) {
            nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: entferne Plugin ",
                                plugin->getSharedLib()->getName());
        }
        // Every observer hears of the end even if one fails: none may keep the record.
        std::exception_ptr fehler;
        for (std::size_t i = 0; i < observers.size(); ++i) {
            try {
                observers[i]->pluginZerstoert(plugin.get());
            } catch (...) {
                if (fehler == nullptr) {
                    fehler = std::current_exception();
                }
            }
        }
        plugin.reset();
        if (fehler != nullptr) {
            std::rethrow_exception(fehler);
        }
    }
    return true;
}

void NOlTPluginManager::setPluginSuchPfad(const std::string& pfad) {
    const std::string neu = nolt::util::FileSystemPath(pfad).getCanonicalPath().getString();
    if (neu != pluginSuchPfad) {
        if (entfernePlugins()) {
            pluginSuchPfad = neu;
            ladePlugins();
        }
    }
    nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Pluginsuchpfad: ", "\"", pluginSuchPfad,
                        "\"");
}

const std::string& NOlTPluginManager::getPluginSuchPfad() const { return pluginSuchPfad; }

void NOlTPluginManager::reload() {
    nolt::util::logLine(NOLT_LOG_INFO, "Reload NOlTPluginManager");
    entfernePlugins();
    ladePlugins();
    nolt::util::logLine(NOLT_LOG_INFO, "Reload NOlTPluginManager erfolgt.");
}

std::list<NoltPlugin*> NOlTPluginManager::getRegistriertePlugins() const {
    std::list<NoltPlugin*> result;
    for (const std::unique_ptr<NoltPlugin>& plugin : registriertePlugins) {
        result.push_back(plugin.get());
    }
    return result;
}

std::vector<nolt::tools::LibraryVersionInfo> NOlTPluginManager::getPluginVersionInfos(
    const bool nurAktive) const {
    std::vector<nolt::tools::LibraryVersionInfo> result;
    result.reserve(registriertePlugins.size());
    for (const std::unique_ptr<NoltPlugin>& plugin : registriertePlugins) {
        if (plugin == nullptr) {
            continue;
        }
        const nolt_plugin_status_t status = plugin->getStatus();
        if (nurAktive && status != NOLT_PLUGIN_STATUS_GELADEN &&
            status != NOLT_PLUGIN_STATUS_AKTIV) {
            continue;
        }
        result.emplace_back(plugin->getName(), plugin->getProductVersion(),
                            plugin->getFileVersion());
    }
    return result;
}

bool NOlTPluginManager::ladePlugins() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePlugins");
    return ladePluginsRekursiv(pluginSuchPfad);
}

bool NOlTPluginManager::ladePluginsRekursiv(const std::string& verzeichnis) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePluginsRekursiv");
    nolt::util::logLine(NOLT_LOG_INFO,
                        "NOlTPluginManager: Suche Plugins im Verzeichnis: ", verzeichnis);
    const std::vector<std::string> kandidaten =
        sammlePluginDateien(nolt::util::FileSystemPath(verzeichnis));
    bool ok = true;
    for (const std::string& kandidat : kandidaten) {
        if (!ladePlugin(kandidat)) {
            ok = false;
        }
    }
    return ok;
}

void NOlTPluginManager::pruefeSpeichermangel(const Ladeschritt schritt) {
    if (speichermangelBei != Ladeschritt::keiner && speichermangelBei == schritt) {
        speichermangelBei = Ladeschritt::keiner;
        throw std::bad_alloc();
    }
}

bool NOlTPluginManager::ladePlugin(const std::string& pfad) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePlugin");
    nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Lese Bibliothek: ", pfad);
    pruefeSpeichermangel(Ladeschritt::handleErzeugen);
    auto lib = std::make_unique<nolt::tools::SharedLib>(nolt::util::FileSystemPath(pfad), false);

    std::unique_ptr<NoltPlugin> record;
    NoltPlugin* angehaengt = nullptr;
    std::size_t erreicht = 0;
    // After a failure no trace of the record may stay: out of the list, forgotten by every
    // observer that heard of it (the failing one included), destroyed.
    const auto aufraeumen = [&]() noexcept {
        if (angehaengt == nullptr) {
            record.reset();
            return;
        }
        const auto found = std::find_if(
            registriertePlugins.begin(), registriertePlugins.end(),
            [&](const std::unique_ptr<NoltPlugin>& p) { return p.get() == angehaengt; });
        if (found != registriertePlugins.end()) {
            record = std::move(*found);
            registriertePlugins.erase(found);
        }
        nimmZurueck(angehaengt, erreicht);
        record.reset();
    };
    try {
        pruefeSpeichermangel(Ladeschritt::vorDemLoader);
        record = NOlTPluginLoader::loadPlugin(std::move(lib));
        if (record == nullptr) {
            nolt::util::logLine(NOLT_LOG_FEHLER, "NOlTPluginManager: Plugin nicht geladen: ",
                                "Die Bibliothek meldet keine Pluginversion");
            return false;
        }
        pruefeSpeichermangel(Ladeschritt::nachDemLoader);
        NoltPlugin* const plugin = record.get();
        registriertePlugins.push_back(std::move(record));
        angehaengt = plugin;
        pruefeSpeichermangel(Ladeschritt::nachDemAnhaengen);
        benachrichtigeErzeugt(plugin, erreicht);
        pruefeSpeichermangel(Ladeschritt::nachDerBenachrichtigung);
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Plugin erfolgreich geladen");
        return true;
    } catch (const std::bad_alloc&) {
        logWaehrendFehler(NOLT_LOG_FEHLER,
                          "NOlTPluginManager: Fehler beim Laden des Plugins. Zu wenig "
                          "Arbeitsspeicher.");
        aufraeumen();
        throw;
    } catch (const std::exception& e) {
        logWaehrendFehler(NOLT_LOG_FEHLER, "NOlTPluginManager: Plugin nicht geladen: ", e.what());
        aufraeumen();
        return false;
    } catch (...) {
        aufraeumen();
        throw;
    }
}
