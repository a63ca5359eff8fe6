// Plugin record of plugin interface version 1, the only version the loader accepts. It calls the
// library's initialisation function once, and counts the uses of the plugin: the first use loads
// the library and calls the plugin's load function, the last release calls the unload function
// and unloads the library. Plugin libraries receive it in nolt_plugin_initialize.
//
// Threads: notifyUse() and release() may be called from any number of threads at once; each holds
// the record's lock (NoltPlugin) for its whole run, the plugin's load or unload function included.
// The extensions' holeService() and release() take a faster way: while a use is pinned (the library
// is loaded and stays) and no replacement of the plugins is under way, they count on the calling
// thread's slot without the lock and write no line; the first use, the last release and every use
// while the logger wants level-1 lines go the way of notifyUse() and release(), so that each line
// and its count are what they were. A use or release that the load or unload function makes on the
// same thread neither loads nor unloads the library nor calls either function again. A load or
// unload function that uses another plugin may deadlock with a thread that does the reverse at the
// same moment.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGINV1_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGINV1_H

#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOlTErweiterung;
class NOlTServiceErweiterung;

class NOLTPLUGIN_EXPORT NoltPluginV1 : public NoltPlugin {
  public:
    ~NoltPluginV1() override;

    // Counts one use; the first loads the library and calls the load function. When the load
    // function throws, the use is given back and the library unloaded, and the exception passes on
    // as a copy made by the framework (see NOlTServiceErweiterung::holeService()).
    void notifyUse() override;
    // Gives one use back; the last calls the unload function and unloads the library. An unload
    // function that throws is reported at level 3, and the library is unloaded all the same.
    void release() override;

    // Adopts a clone of the extension, tied to this record; the caller keeps the original,
    // unchanged. The plugin calls it from its initialisation function.
    void addErweiterung(const NOlTErweiterung& erweiterung);
    // The adopted extensions in the order of adoption; they stay the record's.
    const std::vector<NOlTErweiterung*>& listeErweiterungen() const { return erweiterungen; }
    // The type of every adopted service extension that covers the case type and period, in
    // adoption order; processing-information extensions take no part.
    std::list<tag_erweiterung_typ> providesUnterfallartUndVeranlagungszeitraum(
        const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const;
    // Number of adopted extensions per type, ascending by type.
    const std::map<tag_erweiterung_typ, std::int32_t>& getErweiterungsAnzahl() const {
        return erweiterungsAnzahl;
    }

    // The record's lines, then "Erweiterungen:" and a line "NAME: count" per extension type.
    std::string toString() const override;

  protected:
    explicit NoltPluginV1(std::unique_ptr<nolt::tools::SharedLib> sharedLib);

    // Loads the library if needed, calls nolt_plugin_initialize with this record and unloads
    // the library again. Throws NoltPluginInitException 610001228 when the library cannot be
    // loaded, lacks the function or the function returns false; an exception of the function
    // itself passes through with the library still loaded.
    void initialize() override;

  private:
    friend class NOlTPluginLoader;
    friend class NOlTServiceErweiterung;

    // Which of the plugin's functions runs under the record's lock.
    enum class Phase { ruhend, laedt, entlaedt };
    enum class Nutzung {
        gehalten,
        // Counted, but the record is retired and its library is not loaded for it.
        ausgemustert
    };

    // One use, counted on the thread's slot fach: without the lock when schnell allows it and a
    // pinned use holds the library, else under it. Waits while a replacement of the plugins is
    // under way on another thread. Lines only under the lock.
    Nutzung nutze(std::size_t fach, bool schnell);
    // gezaehlt: the use is counted already (a fast attempt that the lock must decide).
    Nutzung nutzeUnterSperre(std::size_t fach, bool gezaehlt);
    // One use back; schnell as above.
    void gibZurueck(std::size_t fach, bool schnell);
    // gesenkt: the use was given back already and only the end of the run is left to look at.
    void gibZurueckUnterSperre(std::size_t fach, bool gesenkt);
    // Under the lock, the last use given back: the unload function and the unloading.
    void beendeLauf();

    void rufeLadefunktion(void* symbol, std::size_t fach);
    // Both run the function with the phase set; the uses it kept are left in phasenNutzungen.
    void rufeEntladefunktion(void* symbol) noexcept;
    void beginnePhase(Phase neu) noexcept;
    void beendePhase() noexcept;

    std::map<tag_erweiterung_typ, std::int32_t> erweiterungsAnzahl;
    // Owned: deleted with the record.
    std::vector<NOlTErweiterung*> erweiterungen;
    // Guarded by the record's lock.
    Phase phase = Phase::ruhend;
    // Under the record's lock: the library was loaded for the run of uses, and its load function
    // has returned; only then is a use pinned.
    bool bereit = false;
    // Under the record's lock: uses that the running load or unload function took and has not
    // given back. Counted apart, since the slots also hold uses of threads that wait for the lock.
    std::int32_t phasenNutzungen = 0;
};

#endif
