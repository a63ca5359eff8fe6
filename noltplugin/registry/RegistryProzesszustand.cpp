#include <noltplugin/registry/RegistryProzesszustand.h>

#include <iterator>

#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/LogLine.h>

using nolt::noltplugin::INotificationObject;

namespace {

// Builds and checks running on this thread (ErzeugungAufDiesemThread, and the real build).
thread_local int erzeugungenAufDiesemThread = 0;

// Milliseconds; set only by the test hook.
std::atomic<long long> wartehinweis{kRegistryWartehinweis.count()};

// "10 s", or "250 ms" for a wait that is no whole number of seconds.
std::string dauerText(const std::chrono::milliseconds dauer) {
    return dauer.count() % 1000 == 0 ? std::to_string(dauer.count() / 1000) + " s"
                                     : std::to_string(dauer.count()) + " ms";
}

}  // namespace

// Out of line: a function-local static of an inline function would be a unique symbol, which keeps
// the library from ever being unloaded.
RegistryProzesszustand& RegistryProzesszustand::get() {
    static RegistryProzesszustand zustand;
    return zustand;
}

RegistryProzesszustand::~RegistryProzesszustand() {
    m_abhaengige.benachrichtigeAlle();
    delete instanz.exchange(nullptr);
}

bool RegistryProzesszustand::erzeugtAufDiesemThread() noexcept {
    return erzeugungenAufDiesemThread > 0;
}

void RegistryProzesszustand::meldeEigeneErzeugung() {
    nolt::util::logLine(NOLT_LOG_FEHLER,
                        "NoltErweiterungsManager: getInstanz() waehrend der Erzeugung der Instanz "
                        "auf demselben Thread aufgerufen, gebe null zurueck.");
}

void RegistryProzesszustand::testSetzeWartehinweis(const std::chrono::milliseconds wartezeit) {
    wartehinweis.store(wartezeit.count(), std::memory_order_relaxed);
}

NoltErweiterungsManager* RegistryProzesszustand::erzeugeEinmal(const std::string* const suchPfad,
                                                               bool& neu) {
    neu = false;
    if (erzeugtAufDiesemThread()) {
        meldeEigeneErzeugung();
        return nullptr;
    }
    std::unique_lock<std::mutex> sperre(zustandsSperre);
    const std::chrono::milliseconds warte(wartehinweis.load(std::memory_order_relaxed));
    const auto hinweisAb = std::chrono::steady_clock::now() + warte;
    bool gemeldet = false;
    for (;;) {
        if (NoltErweiterungsManager* const vorhanden = instanz.load(std::memory_order_relaxed)) {
            return vorhanden;
        }
        if (!imBau) {
            break;
        }
        if (gemeldet) {
            gebaut.wait(sperre);
            continue;
        }
        if (gebaut.wait_until(sperre, hinweisAb) == std::cv_status::timeout && imBau &&
            instanz.load(std::memory_order_relaxed) == nullptr) {
            gemeldet = true;
            sperre.unlock();
            nolt::util::logLine(NOLT_LOG_WARNUNG,
                                "NoltErweiterungsManager: getInstanz() wartet seit ",
                                dauerText(warte),
                                " auf die Erzeugung der Instanz auf einem anderen Thread und "
                                "wartet weiter.");
            sperre.lock();
        }
    }
    imBau = true;
    sperre.unlock();
    NoltErweiterungsManager* erzeugt = nullptr;
    {
        const ErzeugungAufDiesemThread markiert;
        try {
            erzeugt = new NoltErweiterungsManager(suchPfad);
        } catch (...) {
            beende(nullptr);
            throw;
        }
    }
    beende(erzeugt);
    neu = true;
    return erzeugt;
}

void RegistryProzesszustand::beende(NoltErweiterungsManager* const erzeugt) noexcept {
    {
        const std::lock_guard<std::mutex> sperre(zustandsSperre);
        instanz.store(erzeugt, std::memory_order_release);
        imBau = false;
    }
    gebaut.notify_all();
}

void RegistryProzesszustand::Abhaengige::hinzufuegen(INotificationObject* const objekt) {
    const std::lock_guard<std::mutex> gesperrt(sperre);
    eintraege.push_back(Eintrag{objekt, false});
}

bool RegistryProzesszustand::Abhaengige::entfernen(const INotificationObject* const objekt) {
    const std::lock_guard<std::mutex> gesperrt(sperre);
    for (auto it = eintraege.begin(); it != eintraege.end(); ++it) {
        if (!it->entfernt && it->objekt == objekt) {
            if (benachrichtigung) {
                it->entfernt = true;
            } else {
                eintraege.erase(it);
            }
            return true;
        }
    }
    return false;
}

void RegistryProzesszustand::Abhaengige::benachrichtigeAlle() noexcept {
    // Entries are only marked while the dependents are told, so the walk stays valid; it ends
    // with the last one present when it began. The lock is taken for each step, never while a
    // dependent is told, since it may add or remove dependents then.
    std::unique_lock<std::mutex> gesperrt(sperre);
    benachrichtigung = true;
    if (eintraege.empty()) {
        return;
    }
    const auto letzter = std::prev(eintraege.end());
    for (auto it = eintraege.begin();; ++it) {
        if (!it->entfernt && it->objekt != nullptr) {
            INotificationObject* const objekt = it->objekt;
            gesperrt.unlock();
            try {
                static_cast<void>(
                    objekt->benachrichtige(INotificationObject::REGISTRY_WIRD_ZERSTOERT));
            } catch (...) {
                // One failing dependent must not keep the others uninformed.
            }
            gesperrt.lock();
        }
        if (it == letzter) {
            break;
        }
    }
}

ErzeugungAufDiesemThread::ErzeugungAufDiesemThread() noexcept { ++erzeugungenAufDiesemThread; }

ErzeugungAufDiesemThread::~ErzeugungAufDiesemThread() { --erzeugungenAufDiesemThread; }
