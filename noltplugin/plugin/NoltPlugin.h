// Abstract plugin record: one per plugin library that the loader accepted. It owns the library
// handle and holds the plugin's name, versions, load and unload function names, label entries,
// use count and status. The plugin fills it in from its initialisation function; the plugin
// manager owns the records and the version-1 record (NoltPluginV1) supplies the lifecycle.
//
// Threads: uses are counted from any number of threads at once (see NoltPluginV1). The count is
// split over the thread slots (Nutzungszaehler); while the library is loaded and another use is
// held, a use and its release touch no lock and no line that other threads write. Loading and
// unloading, the status and the plugin's load and unload functions are guarded by a recursive
// lock per record, held while they run, so that a nested use from them on the same thread gets
// through while other threads wait. Lock order: a record's lock comes before the lock of an
// extension's list of handed-out objects (NOlTServiceErweiterung). Status and use count are read
// without the lock. Everything else (versions, names, labels, extensions) is set while the record
// is initialised and only read afterwards.
//
// A record that a reload or a new search path removed is retired, not destroyed: it keeps its
// extensions, which hosts may still point to, until the plugin manager is destroyed, and serves no
// use any more.
#ifndef NOLTPLUGIN_PLUGIN_NOLTPLUGIN_H
#define NOLTPLUGIN_PLUGIN_NOLTPLUGIN_H

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/plugin/IPlugin.h>
#include <noltplugin/plugin/NoltPluginVersion.h>
#include <noltplugin/plugin/nolt_plugin_status_t.h>

class Ersetzungsschranke;
class Nutzungszaehler;

class NOLTPLUGIN_EXPORT NoltPlugin : public nolt::plugin2::iface::IPlugin {
  public:
    // Stored for the plugin's own parties; the framework never reads it.
    struct LabelEintrag {
        Unterfallart unterfallart;
        Veranlagungszeitraum veranlagungszeitraum;
        std::string text1;
        std::string text2;
    };

    ~NoltPlugin() override;
    NoltPlugin(const NoltPlugin&) = delete;
    NoltPlugin& operator=(const NoltPlugin&) = delete;

    nolt::plugin2::iface::NoltPluginVersion getVersion() const override;
    const std::string& getName() const override;
    nolt::tools::SharedLib* getSharedLib() override;
    const std::string& getProductVersion() const override;
    const std::string& getFileVersion() const override;
    void setOnLoadFuncName(const std::string& name) override;
    void setOnUnloadFuncName(const std::string& name) override;
    std::string toString() const override;

    virtual void setVersion(const std::string& produktVersion, const std::string& fileVersion);

    void setProduktVersion(const std::string& produktVersion);
    void setFileVersion(const std::string& fileVersion);
    void addLabelInformation(const LabelEintrag& eintrag);

    // Whether the product version parses equal to the core version "38, 4, 2, 0".
    bool checkVersion() const;

    nolt_plugin_status_t getStatus() const { return status.load(std::memory_order_relaxed); }
    // The uses held; exact when no other thread uses or releases the plugin meanwhile.
    std::int32_t getUseCount() const;
    // Whether a use is held, a use or release is running on some thread, or the library is still
    // loaded after the last one: the plugin's code may be on a stack then, and the record must not
    // be destroyed.
    bool istInBenutzung() const;
    // Removed by a reload or a new search path; its extensions hand out nothing any more.
    bool istAusgemustert() const { return ausgemustert.load(std::memory_order_acquire); }
    // Changes whenever a first use loads the library; stays as it is while a use is held, so an
    // address looked up in the library while holding a use serves until the generation changes.
    std::uint32_t getLadeGeneration() const {
        return ladeGeneration.load(std::memory_order_relaxed);
    }
    const std::list<LabelEintrag>& getLabels() const { return labels; }
    const std::string& getOnLoadFuncName() const { return onLoadFuncName; }
    const std::string& getOnUnloadFuncName() const { return onUnloadFuncName; }

  protected:
    // Takes the handle; its core name becomes the plugin's name. Throws std::invalid_argument
    // for a null handle.
    NoltPlugin(const nolt::plugin2::iface::NoltPluginVersion& version,
               std::unique_ptr<nolt::tools::SharedLib> sharedLib);

    // Lets the plugin library fill in the record; called once by the loader.
    virtual void initialize() = 0;

    void setStatus(const nolt_plugin_status_t& neuerStatus);

    // Holds the record's lock for one use or release, counting how deeply they nest on the thread
    // that holds it.
    class Benutzung {
      public:
        explicit Benutzung(const NoltPlugin& plugin);
        ~Benutzung();
        Benutzung(const Benutzung&) = delete;
        Benutzung& operator=(const Benutzung&) = delete;

      private:
        const NoltPlugin& m_plugin;
        std::lock_guard<std::recursive_mutex> m_sperre;
    };

    nolt::plugin2::iface::NoltPluginVersion version;
    std::unique_ptr<nolt::tools::SharedLib> sharedLib;
    // Written under the record's lock.
    std::atomic<nolt_plugin_status_t> status;
    std::string produktVersion;
    std::string fileVersion;
    std::list<LabelEintrag> labels;
    // Never null.
    const std::unique_ptr<Nutzungszaehler> useCount;
    std::string onUnloadFuncName;
    std::string onLoadFuncName;
    std::string name;

    // Raised under the record's lock by every first use.
    std::atomic<std::uint32_t> ladeGeneration{0};
    // Under the record's lock: a run of uses began (its first use tried to load the library) and
    // its last use has not ended it yet.
    bool aktiv = false;
    // The barrier of the plugin manager that holds the record; null outside a manager.
    const Ersetzungsschranke* schranke = nullptr;
    std::atomic<bool> ausgemustert{false};
    // The destructors' trace was written when the record was retired; they write none.
    bool abbauGeschrieben = false;

  private:
    friend class NOlTPluginManager;

    // Retires the record: it serves no use any more, and its end is traced now, as its destruction
    // would be, so that the log reads as if it were destroyed here; its library file is let go.
    void mustereAus() noexcept;

    mutable std::recursive_mutex benutzungsSperre;
    // Uses and releases running on the thread that holds benutzungsSperre.
    mutable std::int32_t benutzungsTiefe = 0;
};

#endif
