// Owns the plugins of the process: finds the plugin libraries of the search directory tree,
// loads them through the loader, keeps their records in load order and tells its observers of
// every plugin it loads or removes. The extension registry creates the one manager of the
// process with itself as the observer; tests derive from it to reach the protected parts.
//
// Threads: what changes the list of plugins (construction, reload(), setPluginSuchPfad(),
// destruction) and the observer list is exclusive: no other call into the manager, the registry,
// a record or an extension may run meanwhile on another thread. The plugins' services may be used
// from any number of threads between those calls (NoltPluginV1, NOlTServiceErweiterung).
// Re-entrance: reload() and setPluginSuchPfad() refuse, with a level-3 line, while plugin code or
// a notification of the manager is running (a plugin's initialisation, load or unload function,
// a factory, an observer) or while any plugin is in use, on this thread or another: no record
// whose code may be on a stack or whose services are held is destroyed.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINMANAGER_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINMANAGER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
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
    const std::string& getPluginSuchPfad() const;
    // Removes all plugins and loads those of the search path again; refused like
    // setPluginSuchPfad(). A plugin file is replaced by renaming the new file over it and then
    // calling reload(): until then a file changed since its check is refused.
    void reload();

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

  protected:
    // Searches the directory of the framework library's own file.
    explicit NOlTPluginManager(IPluginObserver* observer);
    // Searches the given directory instead (made canonical first).
    NOlTPluginManager(IPluginObserver* observer, const std::string& suchPfad);
    // Removes all plugins; every observer still registered hears of each. What a failing
    // observer or logger leaves behind is destroyed without telling or logging.
    virtual ~NOlTPluginManager();

    // For each plugin in load order: the removal line, leaving the list, every observer told,
    // destroyed. A failing line or observer skips none of these steps; the first failure passes
    // on after the plugin was destroyed, the later plugins stay.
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

    void initialisiere();
    // False, after a level-3 line naming the operation, while plugin code or a notification runs
    // or a plugin is in use.
    bool darfPluginsErsetzen(const char* operation) const;
    // Tells the observers of a new plugin; erreicht counts those whose call was begun.
    void benachrichtigeErzeugt(NoltPlugin* plugin, std::size_t& erreicht);
    // Withdraws the announcement from the first anzahl observers, ignoring their failures: those
    // that implement IPluginRuecknahme hear pluginZurueckgenommen, the others pluginZerstoert.
    void nimmZurueck(NoltPlugin* plugin, std::size_t anzahl) noexcept;
    void testPruefeSpeichermangel(TestLadeschritt schritt);
    // Records a candidate that was not loaded, with kopf and text joined as the line that was
    // logged (no text: none was). Never throws: an entry that cannot be made for lack of memory
    // is left out.
    void merkeAbgelehnt(const std::string& pfad, nolt_ablehnung_t art, const char* kopf,
                        const char* text) noexcept;

    std::list<std::unique_ptr<NoltPlugin>> registriertePlugins;
    std::vector<IPluginObserver*> observers;
    std::string pluginSuchPfad;
    std::vector<AbgelehnterKandidat> abgelehnteKandidaten;
    std::vector<Suchfehler> suchfehler;
    TestLadeschritt testSpeichermangelBei = TestLadeschritt::keiner;
    mutable std::atomic<std::int32_t> laufendeAufrufe{0};
};

#endif
