#include <noltplugin/registry/RegistryProzesszustand.h>

#include <iterator>

#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/LogLine.h>

using nolt::noltplugin::INotificationObject;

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

NoltErweiterungsManager* RegistryProzesszustand::erzeugeEinmal(const std::string* const suchPfad,
                                                               bool& neu) {
    neu = false;
    std::unique_lock<std::mutex> sperre(zustandsSperre);
    for (;;) {
        if (NoltErweiterungsManager* const vorhanden = instanz.load(std::memory_order_relaxed)) {
            return vorhanden;
        }
        if (!imBau) {
            break;
        }
        if (erbauer == std::this_thread::get_id()) {
            sperre.unlock();
            nolt::util::logLine(NOLT_LOG_FEHLER,
                                "NoltErweiterungsManager: getInstanz() waehrend der Erzeugung "
                                "der Instanz auf demselben Thread aufgerufen, gebe null "
                                "zurueck.");
            return nullptr;
        }
        gebaut.wait(sperre);
    }
    imBau = true;
    erbauer = std::this_thread::get_id();
    sperre.unlock();
    NoltErweiterungsManager* erzeugt = nullptr;
    try {
        erzeugt = new NoltErweiterungsManager(suchPfad);
    } catch (...) {
        beende(nullptr);
        throw;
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
        erbauer = std::thread::id();
    }
    gebaut.notify_all();
}

void RegistryProzesszustand::Abhaengige::hinzufuegen(INotificationObject* const objekt) {
    eintraege.push_back(Eintrag{objekt, false});
}

bool RegistryProzesszustand::Abhaengige::entfernen(const INotificationObject* const objekt) {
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
    // with the last one present when it began.
    benachrichtigung = true;
    if (eintraege.empty()) {
        return;
    }
    const auto letzter = std::prev(eintraege.end());
    for (auto it = eintraege.begin();; ++it) {
        if (!it->entfernt && it->objekt != nullptr) {
            try {
                static_cast<void>(
                    it->objekt->benachrichtige(INotificationObject::REGISTRY_WIRD_ZERSTOERT));
            } catch (...) {
                // One failing dependent must not keep the others uninformed.
            }
        }
        if (it == letzter) {
            break;
        }
    }
}
