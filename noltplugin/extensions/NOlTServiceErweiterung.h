// Extension whose service objects come from a factory function that the plugin library exports
// under a name. holeService() counts a use of the plugin (the first use loads its library), calls
// the factory and lists the object; release() takes it back, destroys it when flag 0 says so, and
// gives the use back (the last one unloads the library). The core library calls both, through the
// typed holeService() of the concrete classes.
//
// Threads: holeService() and release() may be called from any number of threads at once, on one
// extension or on several. While the plugin's library is loaded and another use of it is held,
// and the logger wants no level-1 line, a pair takes no lock and writes no line that another
// thread writes: the plugin's use count and the list of handed-out objects (Ausgabeliste) are
// split over the thread slots. Lock order: the plugin record's lock (NoltPlugin) comes before
// the list's lock; the list's lock is never held while the record is called, nor while plugin
// code (a factory, a service's destructor) runs. getAusgegeben(), getAusgabeAnzahl() and
// getInstanzenAnzahl() are exact when no other thread uses the extension meanwhile. Setting the
// factory name is part of setting the extension up and is not guarded.
//
// An extension whose plugin a reload or a new search path removed stays valid (retired, see
// NoltPlugin) and hands out nothing: holeService() gives null with a level-3 line.
#ifndef NOLTPLUGIN_EXTENSIONS_NOLTSERVICEERWEITERUNG_H
#define NOLTPLUGIN_EXTENSIONS_NOLTSERVICEERWEITERUNG_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include <noltplugin/extensions/IService.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT NOlTServiceErweiterung : public NOlTErweiterung {
  public:
    // Objects still listed are neither destroyed nor given back.
    ~NOlTServiceErweiterung() override;

    void setServiceFactoryName(const std::string& name);
    const std::string& getServiceFactoryName() const { return factoryName; }

    // A service object of the plugin, or null when the library or the factory function cannot be
    // had or the factory returns null; the use of the plugin is then given back. So it is when the
    // factory or the plugin's load function throws: the exception passes on as a copy made by the
    // framework (std::bad_alloc, NoltException and NoltPluginInitException, PluginLoaderException,
    // otherwise std::runtime_error with its text). Null on an extension that no record has
    // adopted.
    nolt::noltplugin::iface::IService* holeService();
    // Takes back an object this extension handed out. An object that is not listed (never handed
    // out here, already given back, null) is reported at level 3 and changes nothing. With flag 0
    // set the object is destroyed once no holder of it is left.
    void release(nolt::noltplugin::iface::IService* dienst);

    // How often the object is out now; 0 when it is not listed.
    std::int32_t getAusgabeAnzahl(const nolt::noltplugin::iface::IService* dienst) const;
    // Number of distinct objects listed.
    std::size_t getInstanzenAnzahl() const;

  protected:
    NOlTServiceErweiterung(tag_erweiterung_typ typ, const std::string& factoryName);
    // Copies everything but the listed objects.
    NOlTServiceErweiterung(const NOlTServiceErweiterung& other);

    // holeService() converted to the kind of service; an object of another kind is given back
    // at once and null is returned.
    template <typename Dienst>
    Dienst* holeServiceAls() {
        nolt::noltplugin::iface::IService* const dienst = holeService();
        Dienst* const typisiert = dynamic_cast<Dienst*>(dienst);
        if (dienst != nullptr && typisiert == nullptr) {
            release(dienst);
        }
        return typisiert;
    }

  private:
    // The factory's address in the library; looked up while a use is held.
    void* fabrikAdresse();
    // The list of handed-out objects, made on the first call; may throw std::bad_alloc.
    Ausgabeliste& instanzen();

    std::string factoryName;
    // Guards the making of the list (NOlTErweiterung::liste, owned here).
    mutable std::mutex instanzenSperre;
    // The factory's address found at the plugin's load generation fabrikGeneration. A lookup in
    // the library takes the system's loader lock, which every thread would meet at every call.
    std::atomic<void*> fabrik{nullptr};
    std::atomic<std::uint32_t> fabrikGeneration{0};
};

#endif
