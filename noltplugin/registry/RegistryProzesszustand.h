// The registry's process-wide state: the one instance of NoltErweiterungsManager, made once also
// when first calls race (none, being built by one thread, ready; a failed build goes back to none),
// and the list of dependents told when the library is unloaded. Private to the framework: the
// registry's getInstanz() and dependents operations are its users, and the candidate check of
// discovery, which marks its thread with ErzeugungAufDiesemThread. Destroyed when the library is
// unloaded.
//
// Threads: every operation may be called from any number of threads at once. A first call waits
// while another thread builds the instance; after kRegistryWartehinweis it writes one level-3 line
// saying so and keeps waiting (a build that never ends is a plugin waiting for a thread that waits
// here).
#ifndef NOLTPLUGIN_REGISTRY_REGISTRYPROZESSZUSTAND_H
#define NOLTPLUGIN_REGISTRY_REGISTRYPROZESSZUSTAND_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <string>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/registry/INotificationObject.h>

class NoltErweiterungsManager;

// How long a first call waits for another thread's build before it says so.
constexpr std::chrono::milliseconds kRegistryWartehinweis{10000};

class NOLTPLUGIN_EXPORT RegistryProzesszustand {
  public:
    // The dependents in the order of their addition; null and repeated pointers are kept. Guarded
    // by a lock of its own, which is never held while a dependent is told.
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

        std::mutex sperre;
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
    // library's own directory); null, after a level-4 line, when called on a thread that builds it
    // (a plugin's initialisation asking for the registry) or that ErzeugungAufDiesemThread marks.
    // neu tells whether this call built it. A failed build passes its exception on.
    NoltErweiterungsManager* erzeugeEinmal(const std::string* suchPfad, bool& neu);
    // Whether a getInstanz() on this thread must answer null (see erzeugeEinmal()).
    static bool erzeugtAufDiesemThread() noexcept;
    // The level-4 line of that answer.
    static void meldeEigeneErzeugung();

    Abhaengige& abhaengige() { return m_abhaengige; }

    // Test hook: the wait before the level-3 line, kRegistryWartehinweis unless a test set another.
    static void testSetzeWartehinweis(std::chrono::milliseconds wartezeit);

  private:
    friend class ErzeugungAufDiesemThread;

    RegistryProzesszustand() = default;

    // Ends a build: ready with the instance, or none again; the waiting threads look again.
    void beende(NoltErweiterungsManager* erzeugt) noexcept;

    // Owned; set once its build has ended.
    std::atomic<NoltErweiterungsManager*> instanz{nullptr};
    std::mutex zustandsSperre;
    std::condition_variable gebaut;
    bool imBau = false;
    Abhaengige m_abhaengige;
};

// While it lives, the calling thread counts as building the registry: a getInstanz() on it (from
// plugin code that a check of a candidate runs) answers null with the level-4 line, as during the
// real build, also when a registry exists already. Other threads are not held up. For the
// candidate check of discovery run outside a build; nests.
class NOLTPLUGIN_EXPORT ErzeugungAufDiesemThread {
  public:
    ErzeugungAufDiesemThread() noexcept;
    ~ErzeugungAufDiesemThread();
    ErzeugungAufDiesemThread(const ErzeugungAufDiesemThread&) = delete;
    ErzeugungAufDiesemThread& operator=(const ErzeugungAufDiesemThread&) = delete;
};

#endif
