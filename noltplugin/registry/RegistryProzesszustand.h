// The registry's process-wide state: the one instance of NoltErweiterungsManager, made once also
// when first calls race (none, being built by one thread, ready; a failed build goes back to none),
// and the list of dependents told when the library is unloaded. Private to the framework: the
// registry's getInstanz() and dependents operations are its users. Destroyed when the library is
// unloaded.
#ifndef NOLTPLUGIN_REGISTRY_REGISTRYPROZESSZUSTAND_H
#define NOLTPLUGIN_REGISTRY_REGISTRYPROZESSZUSTAND_H

#include <atomic>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include <noltplugin/registry/INotificationObject.h>

class NoltErweiterungsManager;

class RegistryProzesszustand {
  public:
    // The dependents in the order of their addition; null and repeated pointers are kept.
    class Abhaengige {
      public:
        Abhaengige() = default;
        Abhaengige(const Abhaengige&) = delete;
        Abhaengige& operator=(const Abhaengige&) = delete;

        void hinzufuegen(nolt::noltplugin::INotificationObject* objekt);
        // Removes the first entry of the pointer; false when there is none.
        bool entfernen(const nolt::noltplugin::INotificationObject* objekt);
        // Tells every dependent present now, in order; one removed before its turn is not told,
        // one added meanwhile is not told either. A failing dependent does not stop the others.
        void benachrichtigeAlle() noexcept;

      private:
        struct Eintrag {
            nolt::noltplugin::INotificationObject* objekt;
            bool entfernt;
        };

        std::list<Eintrag> eintraege;
        // While the dependents are told, removed entries are only marked, so the walk stays valid.
        bool benachrichtigung = false;
    };

    static RegistryProzesszustand& get();

    RegistryProzesszustand(const RegistryProzesszustand&) = delete;
    RegistryProzesszustand& operator=(const RegistryProzesszustand&) = delete;
    // Tells the dependents, then destroys the instance.
    ~RegistryProzesszustand();

    NoltErweiterungsManager* fertig() const { return instanz.load(std::memory_order_acquire); }

    // The instance, built here if there is none (searching suchPfad when it is given, else the
    // library's own directory); null when called from inside its own build. neu tells whether
    // this call built it. A failed build passes its exception on.
    NoltErweiterungsManager* erzeugeEinmal(const std::string* suchPfad, bool& neu);

    Abhaengige& abhaengige() { return m_abhaengige; }

  private:
    RegistryProzesszustand() = default;

    // Ends a build: ready with the instance, or none again; the waiting threads look again.
    void beende(NoltErweiterungsManager* erzeugt) noexcept;

    // Owned; set once its build has ended.
    std::atomic<NoltErweiterungsManager*> instanz{nullptr};
    std::mutex zustandsSperre;
    std::condition_variable gebaut;
    bool imBau = false;
    std::thread::id erbauer;
    Abhaengige m_abhaengige;
};

#endif
