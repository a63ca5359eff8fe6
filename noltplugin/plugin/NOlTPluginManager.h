// Owns the plugins of the process: finds the plugin libraries of the search directory tree,
// loads them through the loader, keeps their records in load order and tells its observers of
// every plugin it loads or removes. The extension registry creates the one manager of the
// process with itself as the observer; tests derive from it to reach the protected parts.
//
// Threads: reload() and setPluginSuchPfad() (and their companions) may be called from any thread
// while other threads use the plugins' services: one replacement runs at a time, the others wait
// for it; it either finds no use held and no use or release running, and no use starts until it
// has ended (a thread that asks for one waits), or it is refused with a level-3 line. The records
// and extensions it removes are retired, not destroyed (NoltPlugin): a pointer to them stays valid
// until the manager is destroyed. Registry queries, getRegistriertePlugins() and the observer list
// are not guarded: they must not run while a replacement runs, nor construction or destruction.
// getPluginSuchPfad() may be read meanwhile: it returns the path in force, a text that lives as
// long as the manager.
// Re-entrance: a replacement asked for while plugin code or a notification of the manager runs
// (a plugin's initialisation, load or unload function, a factory, an observer) or while any
// plugin is in use, on this thread or another, is refused: no record whose code may be on a stack
// or whose services are held is removed.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINMANAGER_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINMANAGER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <noltapi/LibraryVersionInfo.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/AbgelehnterKandidat.h>
#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/Suchfehler.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/FunctionRef.h>

class Ersetzungsschranke;
class NoltErweiterungsManager;

class NOLTPLUGIN_EXPORT NOlTPluginManager {
  public:
    NOlTPluginManager(const NOlTPluginManager&) = delete;
    NOlTPluginManager& operator=(const NOlTPluginManager&) = delete;

    // The file names discovery reads as candidates, lower case: each stem of the plugins that
    // accompany the framework followed by the platform's library suffix.
    static std::vector<std::string> getPluginDateinamen();
    // Whether discovery reads a file of this leaf name; letter case does not count.
    static bool istPluginDateiname(std::string_view name);

    // Null is ignored; an observer added twice hears every event twice.
    void addObserver(IPluginObserver* observer);
    // Removes the first entry of the observer; null or an unknown observer changes nothing.
    void removeObserver(IPluginObserver* observer);

    // Removes all plugins and loads those of the new directory if its canonical text differs
    // from the current one (letter case counts). Throws NoltException when the path cannot be
    // made canonical; nothing has changed then. Refused while plugin code runs or a plugin is in
    // use (see above): the path and the plugins stay.
    void setPluginSuchPfad(const std::string& pfad);
    // The same, and tells whether the directory is the search path now (its plugins read by this
    // call, or in force already); when not, grund (if given) gets the refusal line. Throws like
    // setPluginSuchPfad().
    bool versucheSetPluginSuchPfad(const std::string& pfad, std::string* grund = nullptr);
    // The path in force; the text stays valid as long as the manager, also when the path changes.
    const std::string& getPluginSuchPfad() const;
    // Removes all plugins and loads those of the search path again; refused like
    // setPluginSuchPfad(). A plugin file is replaced by renaming the new file over it and then
    // calling reload(): until then a file changed since its check is refused.
    void reload();
    // The same, and tells whether the plugins were loaded anew; when not, grund (if given) gets
    // the refusal line.
    bool versucheReload(std::string* grund = nullptr);

    // The records in load order; they stay the manager's.
    std::list<NoltPlugin*> getRegistriertePlugins() const;
    // Name, product and file version of every plugin; with nurAktive only of those in use.
    std::vector<nolt::tools::LibraryVersionInfo> getPluginVersionInfos(bool nurAktive) const;
    // The candidates of the last discovery that were not loaded, in the order they were read;
    // replaced when plugins are loaded anew.
    std::vector<AbgelehnterKandidat> getAbgelehnteKandidaten() const;
    // The failures of the walk in the last discovery, in the order they happened; replaced when
    // plugins are loaded anew.
    std::vector<Suchfehler> getSuchfehler() const;
    // The directories of the last discovery's tree, the search directory and those on the way to
    // a candidate, that users other than their owner may write, in the order met; each was logged
    // at level 3, and the candidates below one carry a hint NOLT_HINWEIS_UNSICHERES_VERZEICHNIS.
    std::vector<std::string> getUnsichereVerzeichnisse() const;

  protected:
    // Searches the directory of the framework library's own file.
    explicit NOlTPluginManager(IPluginObserver* observer);
    // Searches the given directory instead (made canonical first).
    NOlTPluginManager(IPluginObserver* observer, const std::string& suchPfad);
    // Removes all plugins; every observer still registered hears of each. What a failing
    // observer or logger leaves behind is destroyed without telling or logging, and so are the
    // retired records.
    virtual ~NOlTPluginManager();

    // For each plugin in load order: the removal line, leaving the list, every observer told,
    // destroyed. A failing line or observer skips none of these steps; the first failure passes
    // on after the plugin was destroyed, the later plugins stay. Not guarded against other
    // threads: reload() and setPluginSuchPfad() retire the plugins instead.
    bool entfernePlugins();
    void notifyLoad(NoltPlugin* plugin);
    void notifyUnload(NoltPlugin* plugin);

    bool ladePlugins();
    bool ladePluginsRekursiv(const std::string& verzeichnis);
    // Loads the library at a canonical path, as discovery finds its candidates; the path goes to
    // the library handle as it is.
    bool ladePlugin(const nolt::util::FileSystemPath& kanonischerPfad);
    // The same for a path text, made canonical first (its failure, NoltException 610001053,
    // passes on).
    bool ladePlugin(const std::string& pfad);

    // Test hook: the steps of loading one candidate at which testSimuliereSpeichermangel() makes
    // the next ladePlugin() fail with std::bad_alloc, as if memory had run out there. Nothing in
    // the framework arms it; it is spent by the one failure it causes.
    enum class TestLadeschritt {
        keiner,
        // While the library handle is made, before loading is guarded.
        handleErzeugen,
        vorDemLoader,
        // The loader returned the record; it is not in the list yet.
        nachDemLoader,
        // The record is in the list; no observer was told yet.
        nachDemAnhaengen,
        // Every observer was told.
        nachDerBenachrichtigung
    };
    void testSimuliereSpeichermangel(TestLadeschritt schritt) { testSpeichermangelBei = schritt; }

  private:
    friend class NoltErweiterungsManager;

    // Counts a call into plugin code or a notification of the observers while it lives.
    class LaufenderAufruf {
      public:
        explicit LaufenderAufruf(const NOlTPluginManager& manager);
        ~LaufenderAufruf();
        LaufenderAufruf(const LaufenderAufruf&) = delete;
        LaufenderAufruf& operator=(const LaufenderAufruf&) = delete;

      private:
        const NOlTPluginManager& m_manager;
    };

    class Ersetzung;

    void initialisiere();
    // Inside a replacement, with the barrier closed: false, after a level-3 line naming the
    // operation (also put into grund), while plugin code or a notification runs or a plugin is
    // in use.
    bool darfPluginsErsetzen(const char* operation, std::string* grund) const;
    // entfernePlugins(), with ausmustern the records retired instead of destroyed.
    void entferneAlle(bool ausmustern);
    // The path in force becomes text.
    void setzeSuchPfad(const std::string& text);
    // Every record gets the manager's barrier.
    void verbindeSchranke() noexcept;
    // Tells the observers of a new plugin; erreicht counts those whose call was begun.
    void benachrichtigeErzeugt(NoltPlugin* plugin, std::size_t& erreicht);
    // Withdraws the announcement from the first anzahl observers, ignoring their failures: those
    // that implement IPluginRuecknahme hear pluginZurueckgenommen, the others pluginZerstoert.
    void nimmZurueck(NoltPlugin* plugin, std::size_t anzahl) noexcept;
    void testPruefeSpeichermangel(TestLadeschritt schritt);
    // Loads and checks the candidate: its record, or null after its rejection was logged and
    // recorded. Lack of memory and failures of no standard type pass on, recorded.
    std::unique_ptr<NoltPlugin> ladeKandidat(const nolt::util::FileSystemPath& kanonischerPfad);
    // Appends the record and tells the observers; when that fails, takes it back from the list
    // and from the observers that heard of it, destroys it and records the rejection (false, or
    // the failure passes on as in ladeKandidat()).
    bool haengeAnUndMelde(std::unique_ptr<NoltPlugin> record, const std::string& pfad);
    // For the failure being handled: logs it, runs aufraeumen, records the rejection of pfad
    // (angehaengt: the record was in the list, so an observer failed) and rethrows lack of memory
    // and failures of no standard type.
    void lehneAb(const std::string& pfad, bool angehaengt,
                 nolt::util::FunctionRef<void()> aufraeumen);
    // Records a candidate that was not loaded, with kopf and text joined as the line that was
    // logged (no text: none was), and the hints on it (fehler: the exception that rejected it,
    // if any). Never throws: an entry that cannot be made for lack of memory is left out, hints
    // that cannot be had are left out of the entry.
    void merkeAbgelehnt(const std::string& pfad, nolt_ablehnung_t art, const char* kopf,
                        const char* text, const std::exception* fehler = nullptr) noexcept;

    // Before the records, which point to it.
    const std::unique_ptr<Ersetzungsschranke> schranke;
    std::list<std::unique_ptr<NoltPlugin>> registriertePlugins;
    std::vector<IPluginObserver*> observers;
    // The path in force: the last of suchPfade, each kept until the manager goes so that a text
    // handed out by getPluginSuchPfad() stays valid while the path changes.
    std::atomic<const std::string*> pluginSuchPfad{nullptr};
    std::list<std::string> suchPfade;
    // Removed by reload() or a new search path, destroyed with the manager.
    std::list<std::unique_ptr<NoltPlugin>> ausgemustert;
    std::vector<AbgelehnterKandidat> abgelehnteKandidaten;
    std::vector<Suchfehler> suchfehler;
    std::vector<std::string> unsichereVerzeichnisse;
    TestLadeschritt testSpeichermangelBei = TestLadeschritt::keiner;
    mutable std::atomic<std::int32_t> laufendeAufrufe{0};
};

#endif
