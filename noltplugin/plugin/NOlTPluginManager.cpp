#include <noltplugin/plugin/NOlTPluginManager.h>

#include <algorithm>
#include <exception>
#include <iterator>
#include <new>
#include <utility>

#include <noltapi/NoltPluginInitException.h>
#include <noltapi/SharedLib.h>
#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/plugin/AbbauSpur.h>
#include <noltplugin/plugin/IPluginRuecknahme.h>
#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/plugin/PluginLoaderException.h>
#include <noltplugin/scanner/KandidatenPruefung.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/platform/LibrarySuffix.h>

namespace {

using nolt::util::platform::kLibrarySuffix;

// The plugin libraries that accompany the framework; a file is a candidate when its name,
// lower-cased, is one of these stems followed by the library suffix.
constexpr const char* kPluginNamen[] = {"noltcheck",        "noltfeldinfo", "noltdruck",
                                        "noltverarbeitung", "noltlohn",     "noltbilanz",
                                        "noltumsatz"};

// The shortest and the longest listed name with the suffix.
constexpr std::size_t listenNamensLaenge(const bool laengste) {
    const std::size_t endung = std::char_traits<char>::length(kLibrarySuffix);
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
bool istListenName(const std::string_view name) {
    if (name.size() < kKuerzesterName || name.size() > kLaengsterName) {
        return false;
    }
    char klein[kLaengsterName];
    const std::size_t laenge = nolt::util::lowerUtf8(name.data(), name.size(), klein);
    const std::size_t endung = std::char_traits<char>::length(kLibrarySuffix);
    if (laenge <= endung ||
        std::char_traits<char>::compare(klein + laenge - endung, kLibrarySuffix, endung) != 0) {
        return false;
    }
    const std::size_t stammLaenge = laenge - endung;
    return std::any_of(std::begin(kPluginNamen), std::end(kPluginNamen), [&](const char* stamm) {
        return std::char_traits<char>::length(stamm) == stammLaenge &&
               std::char_traits<char>::compare(klein, stamm, stammLaenge) == 0;
    });
}

// The canonical paths of the candidate files below the directory, in walk order.
std::vector<std::string> sammlePluginDateien(const nolt::util::FileSystemPath& verzeichnis,
                                             std::vector<Suchfehler>& suchfehler) {
    std::vector<std::string> ergebnis;
    std::string fehlertext;
    const bool ok = nolt::util::walkDirectory(
        verzeichnis, istListenName,
        [&ergebnis](const nolt::util::FileSystemPath& eintrag) {
            ergebnis.push_back(eintrag.getCanonicalPath().getString());
            return true;
        },
        true, fehlertext);
    if (!ok) {
        nolt::util::logLine(NOLT_LOG_WARNUNG,
                            "Bei der Enumerierung der Plugins trat ein Fehler auf: ", fehlertext);
        Suchfehler fehler;
        fehler.pfad = verzeichnis.getString();
        fehler.meldung = fehlertext;
        suchfehler.push_back(std::move(fehler));
    }
    return ergebnis;
}

constexpr char kNichtGeladen[] = "NOlTPluginManager: Plugin nicht geladen: ";

// The kind of a failure that the loader (or code it ran) raised.
nolt_ablehnung_t ablehnungsArt(const std::exception& fehler) {
    if (const auto* const loader = dynamic_cast<const PluginLoaderException*>(&fehler)) {
        switch (loader->getArt()) {
            case UNGUELTIGE_PLUGIN_VERSION:
                return NOLT_ABLEHNUNG_PLUGINVERSION;
            case STRUKTUR_FEHLER:
                return NOLT_ABLEHNUNG_EINSPRUNGPUNKT;
            case BIBLIOTHEK_FEHLER:
                return NOLT_ABLEHNUNG_BIBLIOTHEK;
        }
        return NOLT_ABLEHNUNG_SONSTIGE;
    }
    if (const auto* const init =
            dynamic_cast<const nolt::exception::NoltPluginInitException*>(&fehler)) {
        if (init->getFehlercode() == NOLT_FEHLER_PLUGIN_INITIALISIERUNG) {
            return NOLT_ABLEHNUNG_INITIALISIERUNG;
        }
        if (init->getFehlercode() == NOLT_FEHLER_PLUGIN_VERSION) {
            return NOLT_ABLEHNUNG_PRODUKTVERSION;
        }
    }
    return NOLT_ABLEHNUNG_SONSTIGE;
}
std::string moduleDirectory() {
    return nolt::util::FileSystemPath::getModuleDirectory().getCanonicalPath().getString();
}

}  // namespace

std::vector<std::string> NOlTPluginManager::getPluginDateinamen() {
    std::vector<std::string> namen;
    for (const char* const stamm : kPluginNamen) {
        namen.push_back(std::string(stamm) + kLibrarySuffix);
    }
    return namen;
}

bool NOlTPluginManager::istPluginDateiname(const std::string_view name) {
    return istListenName(name);
}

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
    const AbbauSpur trace("NOlTPluginManager::~NOlTPluginManager");
    try {
        entfernePlugins();
    } catch (...) {
        // Nothing can report it from a destructor.
    }
    // What a failing observer or logger left behind goes without telling or logging.
    while (!registriertePlugins.empty()) {
        registriertePlugins.pop_front();
    }
}

NOlTPluginManager::LaufenderAufruf::LaufenderAufruf(const NOlTPluginManager& manager)
    : m_manager(manager) {
    m_manager.laufendeAufrufe.fetch_add(1, std::memory_order_relaxed);
}

NOlTPluginManager::LaufenderAufruf::~LaufenderAufruf() {
    m_manager.laufendeAufrufe.fetch_sub(1, std::memory_order_relaxed);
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
    const LaufenderAufruf aufruf(*this);
    for (std::size_t i = 0; i < observers.size(); ++i) {
        observers[i]->pluginZerstoert(plugin);
    }
}

void NOlTPluginManager::benachrichtigeErzeugt(NoltPlugin* plugin, std::size_t& erreicht) {
    const LaufenderAufruf aufruf(*this);
    for (erreicht = 0; erreicht < observers.size();) {
        IPluginObserver* const observer = observers[erreicht];
        ++erreicht;
        observer->pluginErzeugt(plugin);
    }
}

void NOlTPluginManager::nimmZurueck(NoltPlugin* plugin, const std::size_t anzahl) noexcept {
    const LaufenderAufruf aufruf(*this);
    for (std::size_t i = 0; i < anzahl && i < observers.size(); ++i) {
        try {
            // An observer that can tell a withdrawal from a removal undoes only its own work.
            if (auto* const ruecknahme = dynamic_cast<IPluginRuecknahme*>(observers[i])) {
                ruecknahme->pluginZurueckgenommen(plugin);
            } else {
                observers[i]->pluginZerstoert(plugin);
            }
        } catch (...) {
            // The load has failed already; the others must still forget the record.
        }
    }
}

bool NOlTPluginManager::entfernePlugins() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::entfernePlugins");
    while (!registriertePlugins.empty()) {
        // The line, leaving the list, telling every observer, destroying: a failing line or
        // observer skips none of the later steps, and the first failure passes on afterwards.
        std::exception_ptr fehler;
        if (registriertePlugins.front()->getStatus() == NOLT_PLUGIN_STATUS_GELADEN) {
            try {
                nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: entferne Plugin ",
                                    registriertePlugins.front()->getSharedLib()->getName());
            } catch (...) {
                fehler = std::current_exception();
            }
        }
        std::unique_ptr<NoltPlugin> plugin = std::move(registriertePlugins.front());
        registriertePlugins.pop_front();
        {
            const LaufenderAufruf aufruf(*this);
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
        }
        if (fehler != nullptr) {
            std::rethrow_exception(fehler);
        }
    }
    return true;
}

bool NOlTPluginManager::darfPluginsErsetzen(const char* const operation) const {
    if (laufendeAufrufe.load(std::memory_order_relaxed) > 0) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "NOlTPluginManager: ", operation,
                            " abgelehnt: Plugincode oder eine Benachrichtigung des "
                            "NOlTPluginManager laeuft.");
        return false;
    }
    for (const std::unique_ptr<NoltPlugin>& plugin : registriertePlugins) {
        if (plugin->istInBenutzung()) {
            nolt::util::logLine(
                NOLT_LOG_WARNUNG, "NOlTPluginManager: ", operation,
                " abgelehnt: Plugin in Benutzung: ", plugin->getSharedLib()->getName());
            return false;
        }
    }
    return true;
}

void NOlTPluginManager::setPluginSuchPfad(const std::string& pfad) {
    const std::string neu = nolt::util::FileSystemPath(pfad).getCanonicalPath().getString();
    if (neu != pluginSuchPfad) {
        if (!darfPluginsErsetzen("setPluginSuchPfad()")) {
            return;
        }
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
    if (!darfPluginsErsetzen("reload()")) {
        return;
    }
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

std::vector<AbgelehnterKandidat> NOlTPluginManager::getAbgelehnteKandidaten() const {
    return abgelehnteKandidaten;
}

std::vector<Suchfehler> NOlTPluginManager::getSuchfehler() const { return suchfehler; }

void NOlTPluginManager::merkeAbgelehnt(const std::string& pfad, const nolt_ablehnung_t art,
                                       const char* const kopf, const char* const text) noexcept {
    try {
        AbgelehnterKandidat eintrag;
        eintrag.pfad = pfad;
        eintrag.art = art;
        if (text != nullptr) {
            eintrag.meldung.append(kopf).append(text);
        }
        abgelehnteKandidaten.push_back(std::move(eintrag));
    } catch (...) {
        // Out of memory: the entry is lost, the failure itself still reaches the caller.
    }
}

bool NOlTPluginManager::ladePlugins() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePlugins");
    abgelehnteKandidaten.clear();
    suchfehler.clear();
    return ladePluginsRekursiv(pluginSuchPfad);
}

bool NOlTPluginManager::ladePluginsRekursiv(const std::string& verzeichnis) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePluginsRekursiv");
    nolt::util::logLine(NOLT_LOG_INFO,
                        "NOlTPluginManager: Suche Plugins im Verzeichnis: ", verzeichnis);
    // A candidate whose check in the scanner process crashed, exited or hung is not loaded here;
    // every other one is checked in-process as without the scanner.
    KandidatenPruefung pruefung;
    const std::vector<std::string> kandidaten =
        sammlePluginDateien(nolt::util::FileSystemPath(verzeichnis), suchfehler);
    pruefung.pruefe(kandidaten);
    bool ok = true;
    for (std::size_t i = 0; i < kandidaten.size(); ++i) {
        const std::size_t vorher = abgelehnteKandidaten.size();
        AbgelehnterKandidat abgebrochen;
        bool geladen = false;
        if (pruefung.istAbgebrochen(i, abgebrochen)) {
            abgelehnteKandidaten.push_back(std::move(abgebrochen));
        } else {
            geladen = ladePlugin(kandidaten[i]);
        }
        if (!geladen) {
            ok = false;
        }
        pruefung.melde(
            i, geladen,
            abgelehnteKandidaten.size() > vorher ? &abgelehnteKandidaten.back() : nullptr);
    }
    return ok;
}

void NOlTPluginManager::testPruefeSpeichermangel(const TestLadeschritt schritt) {
    if (testSpeichermangelBei != TestLadeschritt::keiner && testSpeichermangelBei == schritt) {
        testSpeichermangelBei = TestLadeschritt::keiner;
        throw std::bad_alloc();
    }
}

bool NOlTPluginManager::ladePlugin(const std::string& pfad) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePlugin");
    nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Lese Bibliothek: ", pfad);
    std::unique_ptr<nolt::tools::SharedLib> lib;
    try {
        testPruefeSpeichermangel(TestLadeschritt::handleErzeugen);
        lib = std::make_unique<nolt::tools::SharedLib>(nolt::util::FileSystemPath(pfad), false);
    } catch (const std::bad_alloc&) {
        // Leaves discovery without a line of its own.
        merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_SPEICHERMANGEL, nullptr, nullptr);
        throw;
    } catch (...) {
        merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_SONSTIGE, nullptr, nullptr);
        throw;
    }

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
        testPruefeSpeichermangel(TestLadeschritt::vorDemLoader);
        {
            const LaufenderAufruf aufruf(*this);
            record = NOlTPluginLoader::loadPlugin(std::move(lib));
        }
        if (record == nullptr) {
            constexpr char kKeineVersion[] = "Die Bibliothek meldet keine Pluginversion";
            nolt::util::logLine(NOLT_LOG_FEHLER, kNichtGeladen, kKeineVersion);
            merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_KEINE_PLUGINVERSION, kNichtGeladen, kKeineVersion);
            return false;
        }
        testPruefeSpeichermangel(TestLadeschritt::nachDemLoader);
        NoltPlugin* const plugin = record.get();
        registriertePlugins.push_back(std::move(record));
        angehaengt = plugin;
        testPruefeSpeichermangel(TestLadeschritt::nachDemAnhaengen);
        benachrichtigeErzeugt(plugin, erreicht);
        testPruefeSpeichermangel(TestLadeschritt::nachDerBenachrichtigung);
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Plugin erfolgreich geladen");
        return true;
    } catch (const std::bad_alloc&) {
        constexpr char kSpeichermangel[] =
            "NOlTPluginManager: Fehler beim Laden des Plugins. Zu wenig Arbeitsspeicher.";
        nolt::util::logLineNoexcept(NOLT_LOG_FEHLER, kSpeichermangel);
        aufraeumen();
        merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_SPEICHERMANGEL, kSpeichermangel, "");
        throw;
    } catch (const std::exception& e) {
        const char* const text = e.what() != nullptr ? e.what() : "";
        nolt::util::logLineNoexcept(NOLT_LOG_FEHLER, kNichtGeladen, text);
        // Once the record is in the list, only an observer can have failed.
        const nolt_ablehnung_t art =
            angehaengt != nullptr ? NOLT_ABLEHNUNG_OBSERVER : ablehnungsArt(e);
        aufraeumen();
        merkeAbgelehnt(pfad, art, kNichtGeladen, text);
        return false;
    } catch (...) {
        aufraeumen();
        merkeAbgelehnt(pfad,
                       angehaengt != nullptr ? NOLT_ABLEHNUNG_OBSERVER : NOLT_ABLEHNUNG_SONSTIGE,
                       nullptr, nullptr);
        throw;
    }
}
