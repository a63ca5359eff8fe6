// Owns the plugins of the process: finds the plugin libraries of the search directory tree,
// loads them through the loader, keeps their records in load order and tells its observers of
// every plugin it loads or removes. The extension registry creates the one manager of the
// process with itself as the observer; tests derive from it to reach the protected parts.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINMANAGER_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINMANAGER_H

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <noltapi/LibraryVersionInfo.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/AbgelehnterKandidat.h>
#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/plugin/NoltPlugin.h>

class NoltErweiterungsManager;

class NOLTPLUGIN_EXPORT NOlTPluginManager {
  public:
    NOlTPluginManager(const NOlTPluginManager&) = delete;
    NOlTPluginManager& operator=(const NOlTPluginManager&) = delete;

    // Null is ignored; an observer added twice hears every event twice.
    void addObserver(IPluginObserver* observer);
    // Removes the first entry of the observer; null or an unknown observer changes nothing.
    void removeObserver(IPluginObserver* observer);

    // Removes all plugins and loads those of the new directory if its canonical text differs
    // from the current one (letter case counts). Throws NoltException when the path cannot be
    // made canonical; nothing has changed then.
    void setPluginSuchPfad(const std::string& pfad);
    const std::string& getPluginSuchPfad() const;
    void reload();

    // The records in load order; they stay the manager's.
    std::list<NoltPlugin*> getRegistriertePlugins() const;
    // Name, product and file version of every plugin; with nurAktive only of those in use.
    std::vector<nolt::tools::LibraryVersionInfo> getPluginVersionInfos(bool nurAktive) const;
    // The candidates of the last discovery that were not loaded, in the order they were read;
    // replaced when plugins are loaded anew.
    std::vector<AbgelehnterKandidat> getAbgelehnteKandidaten() const;

  protected:
    // Searches the directory of the framework library's own file.
    explicit NOlTPluginManager(IPluginObserver* observer);
    // Searches the given directory instead (made canonical first).
    NOlTPluginManager(IPluginObserver* observer, const std::string& suchPfad);
    // Removes all plugins; every observer still registered hears of each.
    virtual ~NOlTPluginManager();

    bool entfernePlugins();
    void notifyLoad(NoltPlugin* plugin);
    void notifyUnload(NoltPlugin* plugin);

    bool ladePlugins();
    bool ladePluginsRekursiv(const std::string& verzeichnis);
    bool ladePlugin(const std::string& pfad);

    // Test hook: the steps of loading one candidate at which simuliereSpeichermangel() makes the
    // next ladePlugin() fail with std::bad_alloc, as if memory had run out there. Nothing in the
    // framework arms it; it is spent by the one failure it causes.
    enum class Ladeschritt {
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
    void simuliereSpeichermangel(Ladeschritt schritt) { speichermangelBei = schritt; }

  private:
    friend class NoltErweiterungsManager;

    void initialisiere();
    // Tells the observers of a new plugin; erreicht counts those whose call was begun.
    void benachrichtigeErzeugt(NoltPlugin* plugin, std::size_t& erreicht);
    // Tells the first anzahl observers of the plugin's end, ignoring their failures.
    void nimmZurueck(NoltPlugin* plugin, std::size_t anzahl) noexcept;
    void pruefeSpeichermangel(Ladeschritt schritt);
    // Records a candidate that was not loaded, with kopf and text joined as the line that was
    // logged (no text: none was). Never throws: an entry that cannot be made for lack of memory
    // is left out.
    void merkeAbgelehnt(const std::string& pfad, nolt_ablehnung_t art, const char* kopf,
                        const char* text) noexcept;

    std::list<std::unique_ptr<NoltPlugin>> registriertePlugins;
    std::vector<IPluginObserver*> observers;
    std::string pluginSuchPfad;
    std::vector<AbgelehnterKandidat> abgelehnteKandidaten;
    Ladeschritt speichermangelBei = Ladeschritt::keiner;
};

#endif
