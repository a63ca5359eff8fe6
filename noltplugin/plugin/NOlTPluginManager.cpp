/*
 * Searches a directory tree for files with listed plugin names, loads them one after another and
 * keeps the resulting records in one list, telling the observers when a record comes or goes. A
 * load runs from ladePlugins through the walk and the scanner's check to ladePlugin, which gets a
 * record from the loader, appends it and notifies; a failure takes the record back and leaves an
 * entry among the rejected candidates. Changing the path and reloading first take an Ersetzung,
 * then ask darfPluginsErsetzen, then retire the old records and load again. A counter of running
 * calls and the barrier keep plugins from being replaced while their code runs.
 */
#include <noltplugin/plugin/NOlTPluginManager.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <iterator>
#include <new>
#include <utility>

#include <noltapi/NoltPluginInitException.h>
#include <noltapi/SharedLib.h>
#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/plugin/AbbauSpur.h>
#include <noltplugin/plugin/Ersetzungsschranke.h>
#include <noltplugin/plugin/IPluginRuecknahme.h>
#include <noltplugin/plugin/KandidatenHinweise.h>
#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/plugin/PluginLoaderException.h>
#include <noltplugin/scanner/KandidatenPruefung.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/FunctionRef.h>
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
    // The first name seeds the result, so the minimum needs no artificial start value. The
    // shortest stem is noltlohn with 8 characters and the longest noltverarbeitung with 16; with a
    // suffix of three characters the bounds are 11 and 19. Both are computed at compile time, so a
    // stem added to kPluginNamen moves them along.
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
    // The length test has to come first: the comparison starts endung bytes before the end of the
    // lowered text, which would lie before the buffer for a shorter one.
    if (laenge <= endung ||
        std::char_traits<char>::compare(klein + laenge - endung, kLibrarySuffix, endung) != 0) {
        return false;
    }
    const std::size_t stammLaenge = laenge - endung;
    // Equal length is asked for as well as equal text, so a stem that merely begins with a listed
    // name does not match: noltlohn2 has 9 bytes and fails against noltlohn with 8.
    return std::any_of(std::begin(kPluginNamen), std::end(kPluginNamen), [&](const char* stamm) {
        return std::char_traits<char>::length(stamm) == stammLaenge &&
               std::char_traits<char>::compare(klein, stamm, stammLaenge) == 0;
    });
}

// A failure of the walk as the manager lists it: the walk's text with the system's text of the
// number.
Suchfehler alsSuchfehler(const nolt::util::WalkFailure& fehler) {
    Suchfehler eintrag;
    eintrag.pfad = fehler.path;
    eintrag.fehlernummer = static_cast<std::int32_t>(fehler.errorNumber);
    eintrag.meldung = fehler.text;
    // Without a system text the message stays as the walk gave it, so no empty brackets appear at
    // its end.
    if (!fehler.systemText.empty()) {
        eintrag.meldung += " (" + fehler.systemText + ")";
    }
    return eintrag;
}

// The canonical paths of the candidate files below the directory, in walk order. Every failure
// of the walk is appended to suchfehler; the line names the last one.
std::vector<nolt::util::FileSystemPath> sammlePluginDateien(
    const nolt::util::FileSystemPath& verzeichnis, std::vector<Suchfehler>& suchfehler) {
    std::vector<nolt::util::FileSystemPath> ergebnis;
    std::vector<nolt::util::WalkFailure> fehler;
    const auto datei = [&ergebnis](const nolt::util::WalkedFile& eintrag) {
        // The cheap test on the bare name comes before the canonical path, which is thus worked
        // out for matching files alone.
        if (istListenName(eintrag.name())) {
            ergebnis.push_back(eintrag.path().getCanonicalPath());
        }
        return true;
    };
    // A failed walk does not discard what it found before: the paths collected so far are still
    // returned and loaded, and the failures are reported beside them.
    if (!nolt::util::walkDirectory(verzeichnis, datei, true, fehler) && !fehler.empty()) {
        nolt::util::logLine(
            NOLT_LOG_WARNUNG,
            "Bei der Enumerierung der Plugins trat ein Fehler auf: ", fehler.back().text);
        for (const nolt::util::WalkFailure& f : fehler) {
            suchfehler.push_back(alsSuchfehler(f));
        }
    }
    return ergebnis;
}

// Heads both the log line and the message stored with the rejected candidate, so that the two read
// alike.
constexpr char kNichtGeladen[] = "NOlTPluginManager: Plugin nicht geladen: ";
// Begins with a space because the name of the operation stands before it, as in
// "NOlTPluginManager: reload() abgelehnt: ...".
constexpr char kPlugincodeLaeuft[] =
    " abgelehnt: Plugincode oder eine Benachrichtigung des NOlTPluginManager laeuft.";

// The kind of a failure that the loader (or code it ran) raised.
nolt_ablehnung_t ablehnungsArt(const std::exception& fehler) {
    // Tells apart two kinds of version trouble: PluginLoaderException with
    // UNGUELTIGE_PLUGIN_VERSION means the plugin interface version, while the init exception with
    // NOLT_FEHLER_PLUGIN_VERSION means a product version that differs from the core's. An
    // exception of another type, or one with another code, ends as NOLT_ABLEHNUNG_SONSTIGE.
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

// The directories of the tree that others than their owner may write, each logged once.
std::vector<std::string> meldeUnsichereVerzeichnisse(const std::string& suchPfad,
                                                     const std::vector<std::string>& kandidaten) {
    std::vector<std::string> unsicher;
    // Lack of memory is passed on, as elsewhere in loading; after another failure the list is
    // still empty and loading goes on. The log lines stand outside the try, so a failure of the
    // logger does reach the caller.
    try {
        unsicher = KandidatenHinweise::unsichereVerzeichnisse(suchPfad, kandidaten);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        // A check that fails changes nothing about the plugins.
        return unsicher;
    }
    for (const std::string& verzeichnis : unsicher) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "NOlTPluginManager: Das Verzeichnis ", verzeichnis,
                            " ist nicht nur fuer seinen Eigentuemer beschreibbar: wer dort "
                            "schreiben kann, kann Code in jedem Host ausfuehren");
    }
    return unsicher;
}

std::string moduleDirectory() {
    return nolt::util::FileSystemPath::getModuleDirectory().getCanonicalPath().getString();
}

}  // namespace

// Built from the same table that istListenName compares with, so a new stem in kPluginNamen
// reaches this list, the check and the length bounds together.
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
    : schranke(std::make_unique<Ersetzungsschranke>()) {
    // Must precede initialisiere, which reads the path through getPluginSuchPfad. The canonical
    // form is stored so that versucheSetPluginSuchPfad can recognise the same directory by
    // comparing texts.
    setzeSuchPfad(nolt::util::FileSystemPath(suchPfad).getCanonicalPath().getString());
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::NOlTPluginManager");
    // Registered before loading starts, so that the observer hears of the plugins found during
    // construction.
    addObserver(observer);
    // No destructor runs for an object whose constructor threw, so the observers have to be told
    // here.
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
        // Can end early with an exception when an observer or the log fails, leaving later records
        // in the list; the loop below then destroys those.
        entfernePlugins();
    } catch (...) {
        // Nothing can report it from a destructor.
    }
    // What a failing observer or logger left behind goes without telling or logging.
    while (!registriertePlugins.empty()) {
        registriertePlugins.pop_front();
    }
    // Records retired by a reload or a change of path are kept until here, so a NoltPlugin pointer
    // obtained before such a replacement still points to an existing object while the manager
    // lives.
    while (!ausgemustert.empty()) {
        ausgemustert.pop_front();
    }
}

// Counts a stretch in which plugin code or an observer may run; darfPluginsErsetzen refuses while
// the count is above zero. Stretches may nest, and the destructor takes the count back also when
// an exception leaves the stretch. Relaxed order is enough for the number itself, as no other data
// is published through it.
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
    // False means that at least one candidate was not loaded. It changes the log line and nothing
    // else: the manager goes on with the plugins that did load, and an empty directory counts as
    // success.
    if (ladePlugins()) {
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager erfolgreich gestartet");
    } else {
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager nicht erfolgreich gestartet");
    }
}

// Ignores null but not duplicates: an observer added twice is told twice, and removeObserver takes
// out one registration per call.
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

// Drops the count of observers reached, so nothing is withdrawn here: when one of them throws, the
// earlier ones keep the plugin and the exception goes to the caller.
void NOlTPluginManager::notifyLoad(NoltPlugin* plugin) {
    std::size_t erreicht = 0;
    benachrichtigeErzeugt(plugin, erreicht);
}

void NOlTPluginManager::notifyUnload(NoltPlugin* plugin) {
    const LaufenderAufruf aufruf(*this);
    // Goes by index and reads the size anew in each round, because an observer may call
    // addObserver and make the vector move its elements; one added that way is still reached in
    // this pass. Unlike in entferneAlle, a throwing observer ends the loop.
    for (std::size_t i = 0; i < observers.size(); ++i) {
        observers[i]->pluginZerstoert(plugin);
    }
}

void NOlTPluginManager::benachrichtigeErzeugt(NoltPlugin* plugin, std::size_t& erreicht) {
    const LaufenderAufruf aufruf(*this);
    // The count goes up before the call, so that an observer that throws is included. With three
    // observers and a failure in the second, erreicht is 2, and nimmZurueck then tells the first
    // two and leaves out the third, which never heard of the plugin.
    for (erreicht = 0; erreicht < observers.size();) {
        IPluginObserver* const observer = observers[erreicht];
        ++erreicht;
        observer->pluginErzeugt(plugin);
    }
}

void NOlTPluginManager::nimmZurueck(NoltPlugin* plugin, const std::size_t anzahl) noexcept {
    const LaufenderAufruf aufruf(*this);
    // Bounded by the present size as well as by anzahl, since an observer may have been removed
    // since the notification.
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

// Destroys the records instead of retiring them, so pointers from getRegistriertePlugins to them
// are invalid afterwards. The result is true whenever the call returns; a failure shows as an
// exception.
bool NOlTPluginManager::entfernePlugins() {
    entferneAlle(false);
    return true;
}

// Takes the records off the front one by one. ausmustern chooses their fate: moved to
// ausgemustert, where they live on until the manager goes, or destroyed at once.
void NOlTPluginManager::entferneAlle(const bool ausmustern) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::entfernePlugins");
    while (!registriertePlugins.empty()) {
        // The line, leaving the list, telling every observer, destroying or retiring: a failing
        // line or observer skips none of the later steps, and the first failure passes on
        // afterwards.
        std::exception_ptr fehler;
        if (registriertePlugins.front()->getStatus() == NOLT_PLUGIN_STATUS_GELADEN) {
            try {
                nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: entferne Plugin ",
                                    registriertePlugins.front()->getSharedLib()->getName());
            } catch (...) {
                fehler = std::current_exception();
            }
        }
        // Kept as a plain pointer because the list entry is gone by the time the observers and
        // mustereAus need the record.
        NoltPlugin* const plugin = registriertePlugins.front().get();
        std::unique_ptr<NoltPlugin> zerstoeren;
        if (ausmustern) {
            // Moved, not copied: retiring cannot fail for lack of memory.
            ausgemustert.splice(ausgemustert.end(), registriertePlugins,
                                registriertePlugins.begin());
        } else {
            // The record leaves the list before the observers are told, so one that asks for the
            // registered plugins no longer finds it, yet zerstoeren keeps the object alive until
            // they have all been called.
            zerstoeren = std::move(registriertePlugins.front());
            registriertePlugins.pop_front();
        }
        {
            const LaufenderAufruf aufruf(*this);
            for (std::size_t i = 0; i < observers.size(); ++i) {
                try {
                    observers[i]->pluginZerstoert(plugin);
                } catch (...) {
                    // Keeps the first failure; a later one would otherwise replace it.
                    if (fehler == nullptr) {
                        fehler = std::current_exception();
                    }
                }
            }
            if (ausmustern) {
                plugin->mustereAus();
            } else {
                // Destroyed inside the counted block and not at the end of the round, so that a
                // reload() called from code run by the destruction is refused.
                zerstoeren.reset();
            }
        }
        // Ends the loop with this plugin finished and those behind it still registered; a further
        // call goes on with them. In a reload the exception leaves before anything new is loaded.
        if (fehler != nullptr) {
            std::rethrow_exception(fehler);
        }
    }
}

// One replacement of the plugins on this thread: waits for another thread's to end, and opens
// the barrier again at its end. A replacement asked for from inside this thread's own (plugin
// code or an observer calling back) is refused at once.
class NOlTPluginManager::Ersetzung {
  public:
    // The question whether this thread is already replacing has to be asked before
    // beginneErsetzung: a nested call that began a replacement of its own would wait for the one
    // it runs in.
    explicit Ersetzung(NOlTPluginManager& manager)
        : m_manager(manager), m_verschachtelt(manager.schranke->ersetztDieserThread()) {
        if (!m_verschachtelt) {
            m_manager.schranke->beginneErsetzung();
        }
    }
    ~Ersetzung() {
        // A nested object leaves the barrier alone, otherwise it would open it while the outer
        // replacement is still at work.
        if (!m_verschachtelt) {
            m_manager.schranke->beendeErsetzung();
        }
    }
    Ersetzung(const Ersetzung&) = delete;
    Ersetzung& operator=(const Ersetzung&) = delete;

    // Inside this thread's own replacement: a change is refused.
    bool verschachtelt() const { return m_verschachtelt; }

    // The refusal while plugin code or a notification runs.
    static void lehneAb(const char* const operation, std::string* const grund) {
        nolt::util::logLine(NOLT_LOG_WARNUNG, "NOlTPluginManager: ", operation, kPlugincodeLaeuft);
        // grund is null when the caller came through reload() or setPluginSuchPfad(), which have
        // no use for the text; the log line is then the only trace of the refusal.
        if (grund != nullptr) {
            *grund = std::string("NOlTPluginManager: ") + operation + kPlugincodeLaeuft;
        }
    }

  private:
    NOlTPluginManager& m_manager;
    const bool m_verschachtelt;
};

// Call it with an Ersetzung alive on this thread: the barrier closed here stays closed on return,
// with true as well as with a refusal because of a plugin in use, and the destructor of the
// Ersetzung opens it. With true it thus remains closed while the old plugins are retired and the
// new ones loaded.
bool NOlTPluginManager::darfPluginsErsetzen(const char* const operation,
                                            std::string* const grund) const {
    // Catches the calls that verschachtelt() does not: while the constructor loads plugins there
    // is no Ersetzung, so a reload() from an observer is refused by this count.
    if (laufendeAufrufe.load(std::memory_order_relaxed) > 0) {
        Ersetzung::lehneAb(operation, grund);
        return false;
    }
    // From here on no use starts; one that began before shows in its record.
    schranke->schliesse();
    // Looked at after closing the barrier; in the reverse order a use could begin between the look
    // and the closing and go unnoticed.
    for (const std::unique_ptr<NoltPlugin>& plugin : registriertePlugins) {
        if (plugin->istInBenutzung()) {
            nolt::util::logLine(
                NOLT_LOG_WARNUNG, "NOlTPluginManager: ", operation,
                " abgelehnt: Plugin in Benutzung: ", plugin->getSharedLib()->getName());
            if (grund != nullptr) {
                *grund = std::string("NOlTPluginManager: ") + operation +
                         " abgelehnt: Plugin in Benutzung: " +
                         plugin->getSharedLib()->getName().getString();
            }
            return false;
        }
    }
    return true;
}

void NOlTPluginManager::setzeSuchPfad(const std::string& text) {
    // Appends and keeps the earlier texts, because getPluginSuchPfad hands out references to them.
    // suchPfade therefore needs to be a container whose push_back leaves its elements where they
    // are.
    suchPfade.push_back(text);
    // The release store pairs with the acquire load in getPluginSuchPfad: a thread that sees the
    // new pointer also sees the finished string.
    pluginSuchPfad.store(&suchPfade.back(), std::memory_order_release);
}

// Setting the same pointer again does no harm, so it can run over the whole list after each load.
// It must not throw, since ladePlugins also calls it while an exception is on its way out.
void NOlTPluginManager::verbindeSchranke() noexcept {
    for (const std::unique_ptr<NoltPlugin>& plugin : registriertePlugins) {
        plugin->schranke = schranke.get();
    }
}

void NOlTPluginManager::setPluginSuchPfad(const std::string& pfad) {
    versucheSetPluginSuchPfad(pfad, nullptr);
}

bool NOlTPluginManager::versucheSetPluginSuchPfad(const std::string& pfad,
                                                  std::string* const grund) {
    const std::string neu = nolt::util::FileSystemPath(pfad).getCanonicalPath().getString();
    // Waits here for a replacement on another thread, before the comparison: that thread may be
    // setting the very path asked for.
    const Ersetzung ersetzung(*this);
    // For the path already in force nothing is retired or loaded, and the call succeeds even from
    // inside a replacement.
    if (neu != getPluginSuchPfad()) {
        if (ersetzung.verschachtelt()) {
            Ersetzung::lehneAb("setPluginSuchPfad()", grund);
            return false;
        }
        if (!darfPluginsErsetzen("setPluginSuchPfad()", grund)) {
            return false;
        }
        // The order matters: ladePlugins reads the stored path, so the new one has to be set
        // before it. If retiring throws, the old path stays in force; if loading throws, the new
        // one already is.
        entferneAlle(true);
        setzeSuchPfad(neu);
        ladePlugins();
    }
    nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Pluginsuchpfad: ", "\"",
                        getPluginSuchPfad(), "\"");
    // True says that the path is in force, not that its candidates loaded; those refused are
    // listed by getAbgelehnteKandidaten.
    return true;
}

// The reference outlives a later change of path, as setzeSuchPfad adds texts without removing old
// ones; it then still shows the old path.
const std::string& NOlTPluginManager::getPluginSuchPfad() const {
    return *pluginSuchPfad.load(std::memory_order_acquire);
}

void NOlTPluginManager::reload() { versucheReload(nullptr); }

bool NOlTPluginManager::versucheReload(std::string* const grund) {
    const Ersetzung ersetzung(*this);
    // Refused before darfPluginsErsetzen is asked, so the nested call leaves the barrier
    // untouched.
    if (ersetzung.verschachtelt()) {
        Ersetzung::lehneAb("reload()", grund);
        return false;
    }
    if (!darfPluginsErsetzen("reload()", grund)) {
        return false;
    }
    nolt::util::logLine(NOLT_LOG_INFO, "Reload NOlTPluginManager");
    entferneAlle(true);
    // The result is not looked at: a reload counts as done even when some candidates were
    // rejected.
    ladePlugins();
    nolt::util::logLine(NOLT_LOG_INFO, "Reload NOlTPluginManager erfolgt.");
    return true;
}

// The pointers stay the manager's property and the list is a snapshot: after a reload they lead to
// retired records, after entfernePlugins to destroyed ones.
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
        // With nurAktive both GELADEN and AKTIV pass; records in another state are left out.
        if (nurAktive && status != NOLT_PLUGIN_STATUS_GELADEN &&
            status != NOLT_PLUGIN_STATUS_AKTIV) {
            continue;
        }
        result.emplace_back(plugin->getName(), plugin->getProductVersion(),
                            plugin->getFileVersion());
    }
    return result;
}

// Hands out a copy, because the next ladePlugins empties the member.
std::vector<AbgelehnterKandidat> NOlTPluginManager::getAbgelehnteKandidaten() const {
    return abgelehnteKandidaten;
}

std::vector<Suchfehler> NOlTPluginManager::getSuchfehler() const { return suchfehler; }

std::vector<std::string> NOlTPluginManager::getUnsichereVerzeichnisse() const {
    return unsichereVerzeichnisse;
}

// Works in two steps so that lack of memory while building hints costs the hints and not the
// entry. It keeps its own exceptions inside, because callers run it in a catch block and then
// rethrow the failure they are handling.
void NOlTPluginManager::merkeAbgelehnt(const std::string& pfad, const nolt_ablehnung_t art,
                                       const char* const kopf, const char* const text,
                                       const std::exception* const fehler) noexcept {
    try {
        AbgelehnterKandidat eintrag;
        eintrag.pfad = pfad;
        eintrag.art = art;
        // A null text leaves the message empty, and kopf is then not read, so both may be null.
        if (text != nullptr) {
            eintrag.meldung.append(kopf).append(text);
        }
        abgelehnteKandidaten.push_back(std::move(eintrag));
    } catch (...) {
        // Out of memory: the entry is lost, the failure itself still reaches the caller.
        return;
    }
    try {
        std::vector<std::int32_t> versionen;
        // A null fehler is allowed: the cast of a null pointer gives null, and the list of
        // versions stays empty.
        if (const auto* const loader = dynamic_cast<const PluginLoaderException*>(fehler)) {
            versionen = loader->getGemeldeteVersionen();
        }
        AbgelehnterKandidat& eintrag = abgelehnteKandidaten.back();
        std::vector<AbgelehnterKandidat::Hinweis> hinweise =
            KandidatenHinweise::zurAblehnung(eintrag, versionen);
        for (AbgelehnterKandidat::Hinweis& hinweis :
             KandidatenHinweise::zuVerzeichnissen(pfad, unsichereVerzeichnisse)) {
            hinweise.push_back(std::move(hinweis));
        }
        // Assigned once complete, so a failure on the way leaves the entry with no hints and not
        // with part of them.
        eintrag.hinweise = std::move(hinweise);
    } catch (...) {
        // The entry stands without its hints.
    }
}

bool NOlTPluginManager::ladePlugins() {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePlugins");
    // Both lists describe the latest run, so what an earlier one left is dropped first.
    abgelehnteKandidaten.clear();
    suchfehler.clear();
    bool ok = false;
    try {
        ok = ladePluginsRekursiv(getPluginSuchPfad());
    } catch (...) {
        // Plugins loaded before the failure stay registered and need the barrier just as after a
        // full run.
        verbindeSchranke();
        throw;
    }
    verbindeSchranke();
    return ok;
}

// Does not call itself: the walk goes down the tree and returns one flat list. With three
// candidates of which the second is rejected, the first and third are loaded and the result is
// false; with none it is true.
bool NOlTPluginManager::ladePluginsRekursiv(const std::string& verzeichnis) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePluginsRekursiv");
    nolt::util::logLine(NOLT_LOG_INFO,
                        "NOlTPluginManager: Suche Plugins im Verzeichnis: ", verzeichnis);
    // A candidate whose check in the scanner process crashed, exited or hung is not loaded here;
    // every other one is checked in-process as without the scanner.
    KandidatenPruefung pruefung;
    const std::vector<nolt::util::FileSystemPath> kandidaten =
        sammlePluginDateien(nolt::util::FileSystemPath(verzeichnis), suchfehler);
    // Keeps the order and number of kandidaten, because the check is asked about a candidate by
    // its index.
    std::vector<std::string> pfade;
    pfade.reserve(kandidaten.size());
    for (const nolt::util::FileSystemPath& kandidat : kandidaten) {
        pfade.push_back(kandidat.getString());
    }
    // Has to be set before the first candidate is loaded, as merkeAbgelehnt draws directory hints
    // from it.
    unsichereVerzeichnisse = meldeUnsichereVerzeichnisse(verzeichnis, pfade);
    pruefung.pruefe(pfade);
    bool ok = true;
    for (std::size_t i = 0; i < kandidaten.size(); ++i) {
        // Compared after the attempt to see whether this candidate left an entry. A failed one may
        // have none, when memory ran out in merkeAbgelehnt; melde then gets null and not the entry
        // of an earlier candidate.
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
    // Throws once at the chosen step and disarms itself beforehand, so that the clean-up and the
    // next candidates run without a second failure; keiner switches it off.
    if (testSpeichermangelBei != TestLadeschritt::keiner && testSpeichermangelBei == schritt) {
        testSpeichermangelBei = TestLadeschritt::keiner;
        throw std::bad_alloc();
    }
}

// Brings the path into the canonical form that the overload below takes for granted when it
// creates the handle.
bool NOlTPluginManager::ladePlugin(const std::string& pfad) {
    return ladePlugin(nolt::util::FileSystemPath(pfad).getCanonicalPath());
}

bool NOlTPluginManager::ladePlugin(const nolt::util::FileSystemPath& kanonischerPfad) {
    const auto trace = nolt::util::TraceScope::open("NOlTPluginManager::ladePlugin");
    const std::string& pfad = kanonischerPfad.getString();
    nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Lese Bibliothek: ", pfad);
    std::unique_ptr<NoltPlugin> record = ladeKandidat(kanonischerPfad);
    // A null record has been logged or listed by ladeKandidat already, so nothing more is said
    // here.
    return record != nullptr && haengeAnUndMelde(std::move(record), pfad);
}

std::unique_ptr<NoltPlugin> NOlTPluginManager::ladeKandidat(
    const nolt::util::FileSystemPath& kanonischerPfad) {
    const std::string& pfad = kanonischerPfad.getString();
    std::unique_ptr<nolt::tools::SharedLib> lib;
    // A failure to create the handle is noted and passed on, which ends the search for the
    // remaining candidates too. Failures from the loader go to lehneAb instead, which ends the
    // search for some of them only.
    try {
        testPruefeSpeichermangel(TestLadeschritt::handleErzeugen);
        lib = std::make_unique<nolt::tools::SharedLib>(kanonischerPfad, false,
                                                       nolt::tools::SharedLib::CanonicalPath{});
    } catch (const std::bad_alloc&) {
        // Leaves discovery without a line of its own.
        merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_SPEICHERMANGEL, nullptr, nullptr);
        throw;
    } catch (...) {
        merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_SONSTIGE, nullptr, nullptr);
        throw;
    }

    std::unique_ptr<NoltPlugin> record;
    try {
        testPruefeSpeichermangel(TestLadeschritt::vorDemLoader);
        {
            // The inner block limits the count to the loader's call, during which the library's
            // code runs; it has ended before the failure is handled below.
            const LaufenderAufruf aufruf(*this);
            record = NOlTPluginLoader::loadPlugin(std::move(lib));
        }
        if (record == nullptr) {
            constexpr char kKeineVersion[] = "Die Bibliothek meldet keine Pluginversion";
            nolt::util::logLine(NOLT_LOG_FEHLER, kNichtGeladen, kKeineVersion);
            merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_KEINE_PLUGINVERSION, kNichtGeladen, kKeineVersion);
            return nullptr;
        }
        testPruefeSpeichermangel(TestLadeschritt::nachDemLoader);
        return record;
    } catch (...) {
        // The record is given up through the callback, so that lehneAb can log the failure's text
        // before the record goes. If the loader itself threw, record is empty and the reset does
        // nothing.
        lehneAb(pfad, false, [&record]() noexcept { record.reset(); });
        return nullptr;
    }
}

bool NOlTPluginManager::haengeAnUndMelde(std::unique_ptr<NoltPlugin> record,
                                         const std::string& pfad) {
    NoltPlugin* const plugin = record.get();
    bool angehaengt = false;
    std::size_t erreicht = 0;
    try {
        // If the list cannot get memory for its entry, the record has not been moved yet and is
        // still held here; angehaengt stays false and the clean-up destroys it directly.
        registriertePlugins.push_back(std::move(record));
        angehaengt = true;
        testPruefeSpeichermangel(TestLadeschritt::nachDemAnhaengen);
        // erreicht lives outside the try so that the clean-up knows, after a failure in the
        // middle, how many observers to tell.
        benachrichtigeErzeugt(plugin, erreicht);
        testPruefeSpeichermangel(TestLadeschritt::nachDerBenachrichtigung);
        nolt::util::logLine(NOLT_LOG_INFO, "NOlTPluginManager: Plugin erfolgreich geladen");
        return true;
    } catch (...) {
        // No trace of the record may stay: out of the list, forgotten by every observer that
        // heard of it (the failing one included), destroyed.
        lehneAb(pfad, angehaengt, [&]() noexcept {
            if (!angehaengt) {
                record.reset();
                return;
            }
            // Searched by address and not taken from the end, since an observer may have changed
            // the list in the meantime.
            const auto found = std::find_if(
                registriertePlugins.begin(), registriertePlugins.end(),
                [plugin](const std::unique_ptr<NoltPlugin>& p) { return p.get() == plugin; });
            std::unique_ptr<NoltPlugin> zurueck;
            if (found != registriertePlugins.end()) {
                // Holds the record beyond its removal from the list, so that the object still
                // exists while nimmZurueck tells the observers; it is destroyed when the callback
                // ends.
                zurueck = std::move(*found);
                registriertePlugins.erase(found);
            }
            nimmZurueck(plugin, erreicht);
        });
        return false;
    }
}

// Decides whether the search goes on: a standard exception other than std::bad_alloc is recorded
// and the call returns, so the next candidate gets its turn; std::bad_alloc and exceptions of no
// standard type are recorded and rethrown. In each case aufraeumen runs before the entry is made.
void NOlTPluginManager::lehneAb(const std::string& pfad, const bool angehaengt,
                                const nolt::util::FunctionRef<void()> aufraeumen) {
    try {
        // Raises the exception being handled again, to sort it by type in one place. It may thus
        // be called from a catch block only; without a current exception the program would
        // terminate.
        throw;
    } catch (const std::bad_alloc&) {
        constexpr char kSpeichermangel[] =
            "NOlTPluginManager: Fehler beim Laden des Plugins. Zu wenig Arbeitsspeicher.";
        // The variant that does not throw is used here, because a failing log line would skip the
        // clean-up and leave the record behind.
        nolt::util::logLineNoexcept(NOLT_LOG_FEHLER, kSpeichermangel);
        aufraeumen();
        merkeAbgelehnt(pfad, NOLT_ABLEHNUNG_SPEICHERMANGEL, kSpeichermangel, "");
        throw;
    } catch (const std::exception& e) {
        // what() could be null in a class of a plugin, and appending a null text to a string is
        // undefined.
        const char* const text = e.what() != nullptr ? e.what() : "";
        nolt::util::logLineNoexcept(NOLT_LOG_FEHLER, kNichtGeladen, text);
        // Once the record is in the list, only an observer can have failed.
        const nolt_ablehnung_t art = angehaengt ? NOLT_ABLEHNUNG_OBSERVER : ablehnungsArt(e);
        aufraeumen();
        merkeAbgelehnt(pfad, art, kNichtGeladen, text, &e);
    } catch (...) {
        // There is no text to show for such an exception, so the entry carries its kind and path
        // with an empty message.
        aufraeumen();
        merkeAbgelehnt(pfad, angehaengt ? NOLT_ABLEHNUNG_OBSERVER : NOLT_ABLEHNUNG_SONSTIGE,
                       nullptr, nullptr);
        throw;
    }
}
