// The extension registry of the process. It owns the plugin manager and is its observer: every
// plugin the manager loads has its extensions filed here, under one key per case type and period
// (check, field-info data and print-template services) or per processing-information key, and
// removed again before the manager deletes the plugin. The core library asks it which extension
// serves a case type and period. Created by the first getInstanz(), destroyed when the library is
// unloaded, after the registered dependents were told. The host gives every service object back
// before that, and its thread logger stays installed only while it lives (see Logger.h).
//
// Threads: getInstanz() and every query (finde*, ist*Unterstuetzt, the listings) may be called
// from any number of threads at once; queries read the entries without a lock and allocate
// nothing (but the listings' results). What changes the registry is exclusive: start-up
// (the first getInstanz()), the plugin manager's reload() and setPluginSuchPfad(), and the teardown
// at library unload; no query may run meanwhile on another thread. Service calls may: a
// replacement of the plugins waits for their end or is refused (see NOlTPluginManager). The
// dependents operations may be called from any thread at any time.
#ifndef NOLTPLUGIN_REGISTRY_NOLTERWEITERUNGSMANAGER_H
#define NOLTPLUGIN_REGISTRY_NOLTERWEITERUNGSMANAGER_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/extensions/NOlTFeldInfoDatenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/plugin/IPluginRuecknahme.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/INotificationObject.h>
#include <noltplugin/registry/Schluesselverlust.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class ErweiterungsIndex;
class NoltPlugin;
class Schluesselstreit;
class NoltErweiterungsManagerTestZugang;
class RegistryProzesszustand;

class NOLTPLUGIN_EXPORT NoltErweiterungsManager : public IPluginObserver, public IPluginRuecknahme {
  public:
    NoltErweiterungsManager(const NoltErweiterungsManager&) = delete;
    NoltErweiterungsManager& operator=(const NoltErweiterungsManager&) = delete;

    // The registry, created on the first call with a plugin manager that loads every plugin of
    // the library's own directory. Exactly one is made also when first calls race: the others
    // wait for it and get the same one (after 10 s of waiting, with one level-3 line saying so).
    // A call made while the registry is being created on the same thread (from a plugin's
    // initialisation) answers null at once, with a level-4 line, and the creation goes on. If
    // creating the plugin manager throws, the exception passes, no registry is left, and the next
    // call (a waiting one, too) tries again.
    static NoltErweiterungsManager* getInstanz();
    // Like getInstanz(), but a registry created by this call searches suchPfad (made canonical)
    // and never reads the library's own directory; when the registry exists already, its plugin
    // manager's setPluginSuchPfad(suchPfad) is called and the registry returned. A path that
    // cannot be made canonical throws NoltException; a registry that did not exist then does not
    // exist afterwards either. Calls from several threads with different directories behave as
    // if they came one after another: each reads its directory in turn, unless the change is
    // refused (a plugin in use, see NOlTPluginManager), which its level-3 line says. A directory
    // that does not exist is read as one without plugins.
    static NoltErweiterungsManager* getInstanz(const std::string& suchPfad);
    // The same, and tells whether the registry's plugins are those of suchPfad when the call
    // returns: read by this call, or in force already. When not (refused, or null returned),
    // grund (if given) gets the reason.
    static NoltErweiterungsManager* getInstanz(const std::string& suchPfad, bool& gelesen,
                                               std::string* grund = nullptr);

    NOlTPluginManager& getPluginManager();

    // Files the extensions of a version-1 plugin; on failure (lack of memory) everything filed
    // for the plugin is undone before the exception passes.
    void pluginErzeugt(NoltPlugin* plugin) override;
    // Removes the entries under the plugin's keys, whatever extension holds them.
    void pluginZerstoert(NoltPlugin* plugin) override;

    // Dependents are told at library unload, in the order of addition; null and repeated
    // pointers are kept as given. They may add or remove dependents while being told: one
    // removed before its turn is not told, one added then is not told either.
    static void addDependingObject(nolt::noltplugin::INotificationObject* object);
    // Removes the first entry of the pointer; false when there is none.
    static bool removeDependingObject(const nolt::noltplugin::INotificationObject* object);

    // The extension of the kind filed for the case type and the period's year, else for the
    // case type and the not-set period; null if there is none. Allocates nothing. Instances:
    // <NOlTValidierungsServiceErweiterung, 1> and <NOlTFeldInfoDatenServiceErweiterung, 2>.
    template <typename Erweiterung, std::int32_t Typ>
    Erweiterung* findeServiceErweiterung(const Unterfallart& unterfallart,
                                         const Veranlagungszeitraum& zeitraum) const;
    NOlTDruckvorlagenServiceErweiterung* findeDruckvorlagenServiceErweiterung(
        const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const;
    // Procedure and data type must match exactly; only the period falls back to the not-set one.
    NOlTVerarbeitungsinformationserweiterung* findeVerarbeitungsinformationserweiterung(
        const std::string& verfahren, const std::string& datenart, const Unterfallart& unterfallart,
        const Veranlagungszeitraum& zeitraum) const;
    // Whether any extension is filed under the type for the case type and period (with the same
    // fallback); processing-information extensions are not filed that way.
    bool istUnterfallartUndJahrUnterstuetzt(const tag_erweiterung_typ& typ,
                                            const Unterfallart& unterfallart,
                                            const Veranlagungszeitraum& zeitraum) const;
    // One element per key of a print-template extension, in key order.
    std::vector<NOlTDruckvorlagenServiceErweiterung*>
    getRegistrierteDruckvorlagenServiceErweiterungen() const;
    std::vector<Verarbeitungsinformationsschluessel> getVerarbeitungsinformationsschluessel() const;
    // Always false.
    bool verarbeitungsinformationserweiterungDurchVerfahrenBestimmt(
        const std::string& verfahren) const;
    // Always false.
    bool verarbeitungsinformationserweiterungDurchVerfahrenUndDatenartBestimmt(
        const std::string& verfahren, const std::string& datenart) const;

    // Every loss of a contested key: one element per extension that filed a key that another
    // holds, with the holder and why it keeps the key. Service keys in key order, then
    // processing-information keys in theirs; the losses of a key in the order they happened.
    std::vector<Schluesselverlust> getSchluesselverluste() const;

  private:
    class Protokoll;
    class Ablage;
    // Creates and destroys the one instance.
    friend class RegistryProzesszustand;
    friend class NoltErweiterungsManagerTestZugang;
    // A processing-information key's parts, for lookups that copy nothing; its type is 7.
    struct VerarbeitungsSicht {
        const std::string& verfahren;
        const std::string& datenart;
        const Unterfallart& unterfallart;
        std::int32_t jahr;
    };
    // The keys' own order but for the case type, which is compared by UnterfallartOrdnung: the
    // keys' own order is not transitive when numbered and named case types meet.
    struct VerarbeitungsOrdnung {
        using is_transparent = void;
        bool operator()(const Verarbeitungsinformationsschluessel& a,
                        const Verarbeitungsinformationsschluessel& b) const;
        bool operator()(const Verarbeitungsinformationsschluessel& a,
                        const VerarbeitungsSicht& b) const;
        bool operator()(const VerarbeitungsSicht& a,
                        const Verarbeitungsinformationsschluessel& b) const;
    };
    using VerarbeitungsinformationsMap =
        std::map<Verarbeitungsinformationsschluessel, NOlTErweiterung*, VerarbeitungsOrdnung>;

    // Searches suchPfad, or the library's own directory when it is null.
    explicit NoltErweiterungsManager(const std::string* suchPfad);
    virtual ~NoltErweiterungsManager();

    // The announcement of the plugin failed after it was filed: removes only the entries that
    // point to its extensions, so keys that another plugin holds stay with it.
    void pluginZurueckgenommen(NoltPlugin* plugin) override;
    // pluginZerstoert() or, with nurEigene, pluginZurueckgenommen().
    void entferne(NoltPlugin* plugin, bool nurEigene);

    void registriereVerarbeitungsinformation(NOlTErweiterung* erweiterung, Protokoll& protokoll);
    void registriereService(NOlTUaVzServiceErweiterung* erweiterung, Protokoll& protokoll);
    // The records of contested keys, made on the first contest.
    Schluesselstreit& streitFuerVermerk();
    ErweiterungsIndex& erweiterungen();
    const ErweiterungsIndex& erweiterungen() const;
    // Raises (+1) or lowers (-1) the two counts of the key; records the change when a protocol
    // is given.
    void zaehle(const Verarbeitungsinformationsschluessel& schluessel, std::int32_t schritt,
                Protokoll* protokoll);
    // Test hook: fails with std::bad_alloc before the next new entry once this many entries were
    // made (then it is spent); -1, the default, never. Nothing in the framework arms it.
    void testPruefeSpeichermangel();

    // The service entries: one open-addressing table of numbered and named case types
    // (registry/ErweiterungsIndex.h, not installed), built in place in erweiterungsSpeicher by the
    // constructor rather than behind a pointer, which spares every lookup a dependent load.
    static constexpr std::size_t kErweiterungsWorte = 24;
    std::uint64_t erweiterungsSpeicher[kErweiterungsWorte];
    VerarbeitungsinformationsMap verarbeitungsinformationen;
    std::map<std::string, std::int32_t> verfahrenAnzahl;
    std::map<std::pair<std::string, std::string>, std::int32_t> verfahrenDatenartAnzahl;
    // Who lost a contested key, and why (registry/Schluesselstreit.h, not installed); null until
    // a key is contested.
    std::unique_ptr<Schluesselstreit> streit;
    // Owned.
    NOlTPluginManager* pluginManager;
    // The plugin whose failed registration was undone: the manager's report of its end that
    // follows has nothing left to remove.
    const NoltPlugin* zurueckgenommen;
    std::int32_t testSpeichermangelNachEintraegen;
};

extern template NOLTPLUGIN_EXPORT NOlTValidierungsServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
    const Unterfallart&, const Veranlagungszeitraum&) const;
extern template NOLTPLUGIN_EXPORT NOlTFeldInfoDatenServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
    const Unterfallart&, const Veranlagungszeitraum&) const;

#endif
