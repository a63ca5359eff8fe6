/*
 * Keeps the process-wide registry that maps type, year and case type to the extensions offered by
 * plugins, and answers lookups from it. The instance creates the plugin manager and hands itself
 * over; pluginErzeugt then files a plugin's extensions, and pluginZerstoert or
 * pluginZurueckgenommen takes them out again. Service extensions go into one index, processing
 * information into an ordered map with two sets of counters beside it. Registering a plugin is all
 * or nothing, because each change is noted in a protocol and rolled back on an exception. The
 * mutex covers the making of the instance, not the indexes or the list of dependents.
 */
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include <atomic>
#include <condition_variable>
#include <iterator>
#include <list>
#include <mutex>
#include <new>
#include <sstream>
#include <thread>

#include <noltplugin/domain/UnterfallartOrdnung.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/TraceScope.h>
#include <noltplugin/support/Version.h>

using nolt::noltplugin::INotificationObject;

// The registry instance and the dependents; destroyed when the library is unloaded. The instance
// is made once, also when first calls race: it is none, being built by one thread, or ready. Other
// threads wait while it is being built; the building thread itself (a plugin's initialisation
// asking for the registry) is answered with null at once. A failed build goes back to none.
class NoltErweiterungsManager::Prozesszustand {
  public:
    static Prozesszustand& get();

    Prozesszustand(const Prozesszustand&) = delete;
    Prozesszustand& operator=(const Prozesszustand&) = delete;

    ~Prozesszustand() {
        // Entries are only marked while the dependents are told, so the walk stays valid; it
        // ends with the last one present when it began.
        benachrichtigung = true;
        // std::prev on the end of an empty list is undefined, so the walk needs at least one
        // entry.
        if (!abhaengige.empty()) {
            const auto letzter = std::prev(abhaengige.end());
            // The loop has no condition of its own and leaves after letzter. If the list is A, B
            // and A's callback adds C, the walk still stops after B and C is not told.
            for (auto it = abhaengige.begin();; ++it) {
                // An object that an earlier callback took out is only marked and may already be
                // gone, so its pointer must not be used.
                if (!it->entfernt && it->objekt != nullptr) {
                    try {
                        static_cast<void>(it->objekt->benachrichtige(
                            INotificationObject::REGISTRY_WIRD_ZERSTOERT));
                    } catch (...) {
                        // One failing dependent must not keep the others uninformed.
                    }
                }
                if (it == letzter) {
                    break;
                }
            }
        }
        // Comes after the walk, since dependents may still use the registry while they are told.
        // Without an instance, exchange returns null and the delete does nothing.
        delete instanz.exchange(nullptr);
    }

    // The acquire pairs with the release store in beende(), so whoever sees a pointer here without
    // the lock also sees a fully constructed registry. Null means that there is none or that it is
    // still being built.
    NoltErweiterungsManager* fertig() const { return instanz.load(std::memory_order_acquire); }

    // The instance, built here if there is none (searching suchPfad when it is given, else the
    // library's own directory); null when called from inside its own build. neu tells whether
    // this call built it. A failed build passes its exception on.
    NoltErweiterungsManager* erzeugeEinmal(const std::string* const suchPfad, bool& neu) {
        neu = false;
        std::unique_lock<std::mutex> sperre(zustandsSperre);
        // The state is examined afresh after each wake-up, because a wait may end without cause
        // and a build may fail. If thread A builds and throws while B waits, B finds neither an
        // instance nor a build in progress, leaves the loop and builds the instance itself.
        for (;;) {
            // Relaxed is enough here: the pointer is stored under the same mutex that this thread
            // holds.
            if (NoltErweiterungsManager* const vorhanden =
                    instanz.load(std::memory_order_relaxed)) {
                return vorhanden;
            }
            if (!imBau) {
                break;
            }
            // Waiting here would never end, as only this thread can finish the build it would be
            // waiting for.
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
        // Claimed while the lock is still held, so that only one thread at a time gets from the
        // loop to the constructor.
        imBau = true;
        erbauer = std::this_thread::get_id();
        // The constructor must run without the mutex. A plugin that asks for the registry during
        // the build would otherwise lock a non-recursive mutex twice on one thread instead of
        // getting null.
        sperre.unlock();
        NoltErweiterungsManager* erzeugt = nullptr;
        try {
            erzeugt = new NoltErweiterungsManager(suchPfad);
        } catch (...) {
            // Resets the state before the exception goes on; the waiting threads would otherwise
            // sleep for ever, and later callers would join them.
            beende(nullptr);
            throw;
        }
        beende(erzeugt);
        // Set only after a successful build, so a caller that merely waited for another thread's
        // build sees false.
        neu = true;
        return erzeugt;
    }

    // Marks the state as being built by this thread while pruefung runs, without an instance.
    bool alsBau(const std::function<void()>& pruefung) {
        {
            const std::lock_guard<std::mutex> sperre(zustandsSperre);
            // False means that pruefung was not run, because an instance exists or some thread is
            // building one, possibly this one.
            if (imBau || instanz.load(std::memory_order_relaxed) != nullptr) {
                return false;
            }
            imBau = true;
            erbauer = std::this_thread::get_id();
        }
        try {
            // While this runs, getInstanz() returns null on this thread, and other threads that
            // ask for the instance wait until it is over.
            pruefung();
        } catch (...) {
            beende(nullptr);
            throw;
        }
        // Ends the pretended build without an instance, so the next getInstanz() builds one as
        // usual.
        beende(nullptr);
        return true;
    }

    // Takes no ownership. An object added twice has two entries and is told twice; a null pointer
    // is stored but skipped by the walk.
    void hinzufuegen(INotificationObject* objekt) {
        abhaengige.push_back(Abhaengiger{objekt, false});
    }

    // Takes out the first entry that is not yet marked, so an object added twice needs two calls.
    // Returns false if none is left.
    bool entfernen(const INotificationObject* objekt) {
        for (auto it = abhaengige.begin(); it != abhaengige.end(); ++it) {
            if (!it->entfernt && it->objekt == objekt) {
                // A callback may remove its own object or the last one. Erasing the entry would
                // invalidate the iterator or the end mark of the destructor's walk, so it is only
                // marked.
                if (benachrichtigung) {
                    it->entfernt = true;
                } else {
                    abhaengige.erase(it);
                }
                return true;
            }
        }
        return false;
    }

  private:
    // The pointer is not owned; entfernt is set only once the dependents are being told.
    struct Abhaengiger {
        INotificationObject* objekt;
        bool entfernt;
    };

    Prozesszustand() = default;

    // Ends a build: ready with the instance, or none again; the waiting threads look again.
    void beende(NoltErweiterungsManager* const erzeugt) noexcept {
        {
            // The pointer, the flag and the builder change under one lock, so a waiting thread
            // cannot see a finished build without its result.
            const std::lock_guard<std::mutex> sperre(zustandsSperre);
            instanz.store(erzeugt, std::memory_order_release);
            imBau = false;
            // A default-constructed id equals that of no running thread.
            erbauer = std::thread::id();
        }
        // Wakes all waiters, since each has to look at the state itself, and does so after the
        // lock is released, so that they need not block on it at once.
        gebaut.notify_all();
    }

    // Owned; set once its build has ended.
    std::atomic<NoltErweiterungsManager*> instanz{nullptr};
    // Guards imBau, erbauer and the end of a build; fertig() reads instanz without it.
    std::mutex zustandsSperre;
    std::condition_variable gebaut;
    bool imBau = false;
    std::thread::id erbauer;
    // A list, because adding an entry during the walk leaves the iterators to the others valid.
    std::list<Abhaengiger> abhaengige;
    // Set once by the destructor and not taken back; from then on entries are marked instead of
    // erased.
    bool benachrichtigung = false;
};

// Out of line: a function-local static of an inline function would be a unique symbol, which keeps
// the library from ever being unloaded.
NoltErweiterungsManager::Prozesszustand& NoltErweiterungsManager::Prozesszustand::get() {
    static Prozesszustand zustand;
    return zustand;
}

// What one registration changed, so that a failure in its middle can undo it. Room for each
// record is made before the change it records, so that recording cannot fail.
class NoltErweiterungsManager::Protokoll {
  public:
    // Makes room in all three lists, so a caller need not know which one its change ends up in. If
    // this throws, the change itself has not been made yet.
    void platzFuerEinen() {
        platzFuerEinen(service);
        platzFuerEinen(verarbeitung);
        platzFuerEinen(zaehler);
    }

    // Grows geometrically: reserving exactly one more would move the whole protocol for every
    // entry and make registering a plugin quadratic in its keys.
    template <typename Liste>
    static void platzFuerEinen(Liste& liste) {
        // The first record reserves 16, the 17th 32, the 33rd 64 and so on; 1000 records take at
        // most seven reservations.
        if (liste.size() == liste.capacity()) {
            liste.reserve(liste.empty() ? 16 : 2 * liste.size());
        }
    }

    // What fuegeEin() and ersetze() returned, in the order of the changes; undo() takes the whole
    // list.
    std::vector<ErweiterungsIndex::Vermerk> service;
    // Where the service entries' names ended before.
    std::size_t namensMarke = 0;
    // Iterators to the inserted entries. Inserting or erasing other entries leaves them valid, so
    // each can be erased directly.
    std::vector<VerarbeitungsinformationsMap::iterator> verarbeitung;
    // Counter and the step added to it. The pointers require that the counter maps leave their
    // elements in place while others are inserted.
    std::vector<std::pair<std::int32_t*, std::int32_t>> zaehler;
};

namespace {

// An extension without a plugin gets the empty text. It is static because the function returns a
// reference, which must outlive the call.
const std::string& produktVersion(const NOlTErweiterung* erweiterung) {
    static const std::string kLeer;
    const NoltPlugin* const plugin = erweiterung->getPlugin();
    return plugin == nullptr ? kLeer : plugin->getProductVersion();
}

// The extension is of the class that its type stands for, so that a lookup may cast it statically.
bool passtZumTyp(NOlTErweiterung* const erweiterung) {
    // The cast is checked once at registration and the answer is stored with the entry. An
    // extension that fails, or whose type is not listed here, is still filed; typed lookups then
    // return null for it.
    switch (erweiterung->getTyp()) {
        case NOLT_CHECK_SERVICE_ERWEITERUNG:
            return dynamic_cast<NOlTValidierungsServiceErweiterung*>(erweiterung) != nullptr;
        case NOLT_UFA_DATEN_SERVICE_ERWEITERUNG:
            return dynamic_cast<NOlTFeldInfoDatenServiceErweiterung*>(erweiterung) != nullptr;
        case NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG:
            return dynamic_cast<NOlTDruckvorlagenServiceErweiterung*>(erweiterung) != nullptr;
        default:
            return false;
    }
}

// Type (7 for a view), procedure and data type as bytes, case type, year.
int vergleicheVerarbeitung(const std::int32_t typA, const std::string& verfahrenA,
                           const std::string& datenartA, const Unterfallart& unterfallartA,
                           const std::int32_t jahrA, const std::int32_t typB,
                           const std::string& verfahrenB, const std::string& datenartB,
                           const Unterfallart& unterfallartB, const std::int32_t jahrB) {
    // The first part that differs decides. Only the sign of the result counts, as
    // std::string::compare may return values other than -1 and 1.
    if (typA != typB) {
        return typA < typB ? -1 : 1;
    }
    // std::string compares as unsigned bytes, a proper prefix first.
    if (const int verfahren = verfahrenA.compare(verfahrenB)) {
        return verfahren;
    }
    if (const int datenart = datenartA.compare(datenartB)) {
        return datenart;
    }
    if (const int unterfallart = UnterfallartOrdnung::vergleiche(unterfallartA, unterfallartB)) {
        return unterfallart;
    }
    return jahrA == jahrB ? 0 : (jahrA < jahrB ? -1 : 1);
}

}  // namespace

bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const Verarbeitungsinformationsschluessel& a,
    const Verarbeitungsinformationsschluessel& b) const {
    return vergleicheVerarbeitung(a.getTyp(), a.getVerfahren(), a.getDatenart(),
                                  a.getUnterfallart(), a.getVeranlagungszeitraum().getJahr(),
                                  b.getTyp(), b.getVerfahren(), b.getDatenart(),
                                  b.getUnterfallart(), b.getVeranlagungszeitraum().getJahr()) < 0;
}

// This overload and the next let the map search by a view without building a key, and find() needs
// both directions. They must order exactly as the key overload does, hence the shared function. A
// view has no type of its own, so keys of another type are not found by it.
bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const Verarbeitungsinformationsschluessel& a, const VerarbeitungsSicht& b) const {
    return vergleicheVerarbeitung(a.getTyp(), a.getVerfahren(), a.getDatenart(),
                                  a.getUnterfallart(), a.getVeranlagungszeitraum().getJahr(),
                                  NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, b.verfahren,
                                  b.datenart, b.unterfallart, b.jahr) < 0;
}

bool NoltErweiterungsManager::VerarbeitungsOrdnung::operator()(
    const VerarbeitungsSicht& a, const Verarbeitungsinformationsschluessel& b) const {
    return vergleicheVerarbeitung(NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, a.verfahren,
                                  a.datenart, a.unterfallart, a.jahr, b.getTyp(), b.getVerfahren(),
                                  b.getDatenart(), b.getUnterfallart(),
                                  b.getVeranlagungszeitraum().getJahr()) < 0;
}

// The plugin manager receives this, so it is created in the body, when all other members are
// already initialised and a call back from it finds usable indexes.
NoltErweiterungsManager::NoltErweiterungsManager(const std::string* const suchPfad)
    : pluginManager(nullptr), zurueckgenommen(nullptr), testSpeichermangelNachEintraegen(-1) {
    pluginManager =
        suchPfad != nullptr ? new NOlTPluginManager(this, *suchPfad) : new NOlTPluginManager(this);
}

NoltErweiterungsManager::~NoltErweiterungsManager() {
    // A line that cannot be written is lost; the teardown goes on.
    if (pluginManager != nullptr) {
        nolt::util::logLineNoexcept(NOLT_LOG_INFO,
                                    "NoltErweiterungsManager: Deregistriere Instanz am "
                                    "NOlTPluginManager ...");
        // Stops observing before the manager is deleted. Whatever is still filed after that
        // belongs to no orderly removal and leads to the warning below.
        pluginManager->removeObserver(this);
        delete pluginManager;
        pluginManager = nullptr;
    }
    if (!erweiterungen.empty()) {
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG,
                                    "Noch Erweiterungen durch NoltPluginV1 registriert. "
                                    "Speicherloch möglich!");
    }
    erweiterungen.leere();
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz() {
    Prozesszustand& zustand = Prozesszustand::get();
    // The usual path: one atomic load and no lock. Only the first calls go on to erzeugeEinmal(),
    // and a call from inside the build gets null, which callers must expect.
    if (NoltErweiterungsManager* const fertig = zustand.fertig()) {
        return fertig;
    }
    bool neu = false;
    return zustand.erzeugeEinmal(nullptr, neu);
}

NoltErweiterungsManager* NoltErweiterungsManager::getInstanz(const std::string& suchPfad) {
    Prozesszustand& zustand = Prozesszustand::get();
    bool neu = false;
    NoltErweiterungsManager* registry = zustand.fertig();
    if (registry == nullptr) {
        registry = zustand.erzeugeEinmal(&suchPfad, neu);
    }
    // A path given to the constructor need not be set again. If the first call passes "a" it
    // builds with "a"; a second one with "b" finds the instance and changes the path to "b". So
    // does a call that waited for another thread's build. Inside the build there is no registry,
    // and the path is dropped.
    if (registry != nullptr && !neu) {
        registry->getPluginManager().setPluginSuchPfad(suchPfad);
    }
    return registry;
}

bool NoltErweiterungsManager::alsRegistrybau(const std::function<void()>& pruefung) {
    return Prozesszustand::get().alsBau(pruefung);
}

// Valid from the end of the constructor until the destructor deletes the manager.
NOlTPluginManager& NoltErweiterungsManager::getPluginManager() { return *pluginManager; }

// The list belongs to the process state, not to the instance, so adding an object does not build
// the registry.
void NoltErweiterungsManager::addDependingObject(INotificationObject* object) {
    Prozesszustand::get().hinzufuegen(object);
}

bool NoltErweiterungsManager::removeDependingObject(const INotificationObject* object) {
    return Prozesszustand::get().entfernen(object);
}

void NoltErweiterungsManager::testPruefeSpeichermangel() {
    // A negative value means switched off. With 2, two calls pass, the third throws, and the
    // countdown is then off again, so the failure happens once.
    if (testSpeichermangelNachEintraegen < 0) {
        return;
    }
    if (testSpeichermangelNachEintraegen == 0) {
        testSpeichermangelNachEintraegen = -1;
        throw std::bad_alloc();
    }
    --testSpeichermangelNachEintraegen;
}

void NoltErweiterungsManager::pluginErzeugt(NoltPlugin* plugin) {
    const auto trace = nolt::util::TraceScope::open("NoltErweiterungsManager::pluginErzeugt");
    // Forgets an earlier rolled-back plugin. A new plugin may get the same address, and its later
    // removal would then be skipped by mistake.
    zurueckgenommen = nullptr;
    if (plugin == nullptr || plugin->getVersion() != nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1) {
        return;
    }
    const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
    if (v1 == nullptr) {
        return;
    }
    // Before the protocol's mark: nothing that it records may move.
    erweiterungen.verdichte();
    Protokoll protokoll;
    protokoll.namensMarke = erweiterungen.namensMarke();
    try {
        // The type picks out processing information; everything else is filed only if its class
        // offers a coverage map. Other extensions and null pointers are passed over.
        for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
            if (erweiterung == nullptr) {
                continue;
            }
            if (erweiterung->getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
                registriereVerarbeitungsinformation(erweiterung, protokoll);
            } else if (auto* const mitAbdeckung =
                           dynamic_cast<NOlTUaVzServiceErweiterung*>(erweiterung)) {
                registriereService(mitAbdeckung, protokoll);
            }
        }
    } catch (...) {
        // Undo in reverse order; none of these steps allocates.
        for (auto it = protokoll.zaehler.rbegin(); it != protokoll.zaehler.rend(); ++it) {
            *it->first -= it->second;
        }
        // The iterators come from this registration alone, so entries that other plugins made stay
        // untouched.
        for (auto it = protokoll.verarbeitung.rbegin(); it != protokoll.verarbeitung.rend(); ++it) {
            verarbeitungsinformationen.erase(*it);
        }
        erweiterungen.undo(protokoll.service, protokoll.namensMarke);
        // The manager may still report this plugin as removed. entferne() would then lower
        // counters that are already restored, say from 3 to 2, so it skips this plugin once.
        zurueckgenommen = plugin;
        throw;
    }
}

void NoltErweiterungsManager::registriereVerarbeitungsinformation(NOlTErweiterung* erweiterung,
                                                                  Protokoll& protokoll) {
    nolt::util::logLine(NOLT_LOG_INFO,
                        "ErweiterungsManager: Registriere Verarbeitungsinformationsservice(",
                        erweiterung, ",", getErweiterungsTypName(erweiterung->getTyp()), ")");
    // The type alone does not prove the class; an extension that only claims the type is logged
    // but not filed.
    auto* const verarbeitung = dynamic_cast<NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
    if (verarbeitung == nullptr) {
        return;
    }
    for (const Verarbeitungsinformationsschluessel& schluessel :
         verarbeitung->getAnwendungsfaelle()) {
        // Yields the first entry not less than the key. If the key is not less than that entry
        // either, the two are equal and the place is taken: the first extension stays, without the
        // version comparison used for services. Otherwise the position serves as the insertion
        // hint.
        const auto found = verarbeitungsinformationen.lower_bound(schluessel);
        if (found == verarbeitungsinformationen.end() ||
            verarbeitungsinformationen.key_comp()(schluessel, found->first)) {
            // Room first, then the insertion. If the insertion throws, nothing has changed; if it
            // succeeds, noting it cannot fail.
            protokoll.platzFuerEinen();
            testPruefeSpeichermangel();
            protokoll.verarbeitung.push_back(
                verarbeitungsinformationen.emplace_hint(found, schluessel, erweiterung));
        }
        // Counts the key even if another extension already holds it. entferne() lowers by the same
        // list of keys, so the two stay in balance.
        zaehle(schluessel, 1, &protokoll);
    }
}

void NoltErweiterungsManager::registriereService(NOlTUaVzServiceErweiterung* erweiterung,
                                                 Protokoll& protokoll) {
    // The same for all keys of the extension, so the casts are done once and not per year.
    const bool passt = passtZumTyp(erweiterung);
    for (const auto& eintrag : erweiterung->getVeranlagungszeitraumUnterfallartMap()) {
        const Unterfallart& unterfallart = eintrag.first;
        const std::list<Veranlagungszeitraum>& zeitraeume = eintrag.second;
        nolt::util::logLine(NOLT_LOG_INFO, "NoltErweiterungsManager: Registriere Erweiterung(",
                            static_cast<const NOlTErweiterung*>(erweiterung), ",",
                            getErweiterungsTypName(erweiterung->getTyp()),
                            ") : ua=", unterfallart.getText(), " vz=", [&zeitraeume]() {
                                std::ostringstream jahre;
                                // A global locale that groups digits could print 2020 as 2.020.
                                jahre.imbue(std::locale::classic());
                                const char* trenner = "";
                                for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
                                    jahre << trenner << zeitraum.getJahr();
                                    trenner = ",";
                                }
                                return jahre.str();
                            });
        // Built once per case type and reused for each of its years.
        const ErweiterungsIndex::Fall fall(unterfallart);
        for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
            fileSchluessel(erweiterung, passt, fall, unterfallart, zeitraum, protokoll);
        }
    }
}

void NoltErweiterungsManager::fileSchluessel(NOlTErweiterung* erweiterung, const bool passt,
                                             const ErweiterungsIndex::Fall& fall,
                                             const Unterfallart& unterfallart,
                                             const Veranlagungszeitraum& zeitraum,
                                             Protokoll& protokoll) {
    const tag_erweiterung_typ typ = erweiterung->getTyp();
    const std::int32_t jahr = zeitraum.getJahr();
    // Searches this exact year, without falling back to the not-set period, as lookups do.
    NOlTErweiterung* const vorhanden = erweiterungen.finde(typ, jahr, fall).erweiterung;
    if (vorhanden == nullptr) {
        protokoll.platzFuerEinen();
        testPruefeSpeichermangel();
        protokoll.service.push_back(erweiterungen.fuegeEin(typ, jahr, fall, erweiterung, passt));
        return;
    }
    nolt::util::logLine(NOLT_LOG_INFO,
                        "ErweiterungsManager: Es existiert schon eine Erweiterung mit dem "
                        "Schluessel: ",
                        getErweiterungsTypName(typ), "/", unterfallart.getText(), "/",
                        zeitraum.getText(), " nutze die Erweiterung mit der hoeheren Version.");
    const nolt::util::Version vorhandene(produktVersion(vorhanden));
    const nolt::util::Version neue(produktVersion(erweiterung));
    // Only a strictly higher version replaces the present one: 1.3 displaces 1.2, a second 1.2
    // does not. This also covers an extension that lists two periods of the same year, as it then
    // meets itself with an equal version.
    if (!(neue > vorhandene)) {
        return;
    }
    protokoll.platzFuerEinen();
    testPruefeSpeichermangel();
    // The returned record lets undo() reverse the replacement if a later key fails.
    protokoll.service.push_back(erweiterungen.ersetze(typ, jahr, fall, erweiterung, passt));
}

// An independent key with an empty data type touches no counter, an independent one with a data
// type only the counter of its procedure, and a dependent one both counters. With a null protocol
// the steps are not recorded and cannot be undone.
void NoltErweiterungsManager::zaehle(const Verarbeitungsinformationsschluessel& schluessel,
                                     const std::int32_t schritt, Protokoll* const protokoll) {
    const bool unabhaengig = schluessel.istUnabhaengig();
    if (!(schluessel.getDatenart().empty() && unabhaengig)) {
        if (protokoll != nullptr) {
            protokoll->platzFuerEinen();
        }
        // The access creates a missing counter at 0 and may allocate even when the step is -1.
        // Counters that drop back to 0 stay in the map.
        std::int32_t& anzahl = verfahrenAnzahl[schluessel.getVerfahren()];
        anzahl += schritt;
        if (protokoll != nullptr) {
            protokoll->zaehler.emplace_back(&anzahl, schritt);
        }
    }
    if (!unabhaengig) {
        if (protokoll != nullptr) {
            protokoll->platzFuerEinen();
        }
        std::int32_t& anzahl = verfahrenDatenartAnzahl[std::make_pair(schluessel.getVerfahren(),
                                                                      schluessel.getDatenart())];
        anzahl += schritt;
        if (protokoll != nullptr) {
            protokoll->zaehler.emplace_back(&anzahl, schritt);
        }
    }
}

void NoltErweiterungsManager::pluginZerstoert(NoltPlugin* plugin) {
    const auto trace = nolt::util::TraceScope::open("NoltErweiterungsManager::pluginZerstoert");
    entferne(plugin, false);
}

void NoltErweiterungsManager::pluginZurueckgenommen(NoltPlugin* plugin) {
    const auto trace =
        nolt::util::TraceScope::open("NoltErweiterungsManager::pluginZurueckgenommen");
    entferne(plugin, true);
}

// Reads the keys from the plugin again, so the plugin must still exist and name the same keys as
// at registration.
void NoltErweiterungsManager::entferne(NoltPlugin* plugin, const bool nurEigene) {
    // The registration of this plugin was already rolled back. The mark is used up here, so it
    // suppresses one removal only.
    if (plugin != nullptr && plugin == zurueckgenommen) {
        zurueckgenommen = nullptr;
        return;
    }
    if (plugin == nullptr || plugin->getVersion() != nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1) {
        return;
    }
    const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
    if (v1 == nullptr) {
        return;
    }
    // Entries first: removing allocates nothing, so none survives the plugin even when lowering a
    // count below runs out of memory.
    for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
        if (erweiterung == nullptr) {
            continue;
        }
        if (erweiterung->getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
            const auto* const verarbeitung =
                dynamic_cast<const NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
            if (verarbeitung == nullptr) {
                continue;
            }
            for (const Verarbeitungsinformationsschluessel& schluessel :
                 verarbeitung->getAnwendungsfaelle()) {
                const auto found = verarbeitungsinformationen.find(schluessel);
                // Another extension may have been first with this key; its entry must stay.
                if (found != verarbeitungsinformationen.end() && found->second == erweiterung) {
                    verarbeitungsinformationen.erase(found);
                }
            }
        } else if (const auto* const mitAbdeckung =
                       dynamic_cast<const NOlTUaVzServiceErweiterung*>(erweiterung)) {
            for (const auto& eintrag : mitAbdeckung->getVeranlagungszeitraumUnterfallartMap()) {
                const ErweiterungsIndex::Fall fall(eintrag.first);
                for (const Veranlagungszeitraum& zeitraum : eintrag.second) {
                    // pluginZurueckgenommen passes the extension itself as the expected holder,
                    // pluginZerstoert passes null.
                    erweiterungen.entferne(erweiterung->getTyp(), zeitraum.getJahr(), fall,
                                           nurEigene ? erweiterung : nullptr);
                }
            }
        }
    }
    for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
        if (erweiterung == nullptr ||
            erweiterung->getTyp() != NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
            continue;
        }
        const auto* const verarbeitung =
            dynamic_cast<const NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
        if (verarbeitung != nullptr) {
            for (const Verarbeitungsinformationsschluessel& schluessel :
                 verarbeitung->getAnwendungsfaelle()) {
                // Lowers for each listed key, whoever held its entry, just as registration raised
                // it.
                zaehle(schluessel, -1, nullptr);
            }
        }
    }
}

namespace {

// The entry for the case type and the period's year, else for the not-set period.
ErweiterungsIndex::Treffer findeEintrag(const ErweiterungsIndex& erweiterungen,
                                        const tag_erweiterung_typ typ,
                                        const Unterfallart& unterfallart,
                                        const Veranlagungszeitraum& zeitraum) {
    // Asked for 2021, an entry for 2021 wins; only without one does the entry for the not-set
    // period answer.
    const ErweiterungsIndex::Fall fall(unterfallart);
    return erweiterungen.finde(typ, zeitraum.getJahr(), fall, VZ_NICHT_GESETZT.getJahr());
}

}  // namespace

// Typ and Erweiterung must be a pair that passtZumTyp() tests, since the static cast relies on
// that test.
template <typename Erweiterung, std::int32_t Typ>
Erweiterung* NoltErweiterungsManager::findeServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    // An entry of the type holds an extension of this class exactly when it fits its type.
    const ErweiterungsIndex::Treffer treffer =
        findeEintrag(erweiterungen, static_cast<tag_erweiterung_typ>(Typ), unterfallart, zeitraum);
    // The fit is judged after the entry is chosen: one for the year that does not fit gives null,
    // even if the one for the not-set period would fit.
    return treffer.passt ? static_cast<Erweiterung*>(treffer.erweiterung) : nullptr;
}

// The template is defined in this source file, so other translation units can link only to the
// instantiations named here. The number must be that of the type for which passtZumTyp() tests the
// same class.
template NOLTPLUGIN_EXPORT NOlTValidierungsServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
    const Unterfallart&, const Veranlagungszeitraum&) const;
template NOLTPLUGIN_EXPORT NOlTFeldInfoDatenServiceErweiterung*
NoltErweiterungsManager::findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
    const Unterfallart&, const Veranlagungszeitraum&) const;

NOlTDruckvorlagenServiceErweiterung* NoltErweiterungsManager::findeDruckvorlagenServiceErweiterung(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    const ErweiterungsIndex::Treffer treffer =
        findeEintrag(erweiterungen, NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG, unterfallart, zeitraum);
    return treffer.passt ? static_cast<NOlTDruckvorlagenServiceErweiterung*>(treffer.erweiterung)
                         : nullptr;
}

NOlTVerarbeitungsinformationserweiterung*
NoltErweiterungsManager::findeVerarbeitungsinformationserweiterung(
    const std::string& verfahren, const std::string& datenart, const Unterfallart& unterfallart,
    const Veranlagungszeitraum& zeitraum) const {
    // Tries the exact year first and then the not-set period; procedure, data type and case type
    // must match in both searches.
    auto found = verarbeitungsinformationen.find(
        VerarbeitungsSicht{verfahren, datenart, unterfallart, zeitraum.getJahr()});
    if (found == verarbeitungsinformationen.end()) {
        found = verarbeitungsinformationen.find(
            VerarbeitungsSicht{verfahren, datenart, unterfallart, VZ_NICHT_GESETZT.getJahr()});
    }
    if (found == verarbeitungsinformationen.end()) {
        return nullptr;
    }
    return dynamic_cast<NOlTVerarbeitungsinformationserweiterung*>(found->second);
}

bool NoltErweiterungsManager::istUnterfallartUndJahrUnterstuetzt(
    const tag_erweiterung_typ& typ, const Unterfallart& unterfallart,
    const Veranlagungszeitraum& zeitraum) const {
    const auto trace =
        nolt::util::TraceScope::open("NoltErweiterungsManager::istUnterfallartUndJahrUnterstuetzt");
    // Asks only whether an entry exists, not whether it fits its type, so this can be true where
    // the typed lookup returns null.
    return findeEintrag(erweiterungen, typ, unterfallart, zeitraum).erweiterung != nullptr;
}

std::vector<NOlTDruckvorlagenServiceErweiterung*>
NoltErweiterungsManager::getRegistrierteDruckvorlagenServiceErweiterungen() const {
    const auto trace = nolt::util::TraceScope::open(
        "NoltErweiterungsManager::getRegistrierteDruckvorlagenServiceErweiterungen");
    std::vector<NOlTDruckvorlagenServiceErweiterung*> ergebnis;
    // Adds one element per fitting entry. An extension filed under several years or case types
    // therefore appears several times.
    for (const ErweiterungsIndex::Eintrag& eintrag :
         erweiterungen.geordnet(NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG)) {
        if (eintrag.passt) {
            ergebnis.push_back(
                static_cast<NOlTDruckvorlagenServiceErweiterung*>(eintrag.erweiterung));
        }
    }
    return ergebnis;
}

std::vector<Verarbeitungsinformationsschluessel>
NoltErweiterungsManager::getVerarbeitungsinformationsschluessel() const {
    const auto trace = nolt::util::TraceScope::open(
        "NoltErweiterungsManager::getVerarbeitungsinformationsschluessel");
    std::vector<Verarbeitungsinformationsschluessel> ergebnis;
    ergebnis.reserve(verarbeitungsinformationen.size());
    // Copies the keys in the order of VerarbeitungsOrdnung, so the result stays usable when
    // plugins come or go later.
    for (const auto& eintrag : verarbeitungsinformationen) {
        ergebnis.push_back(eintrag.first);
    }
    return ergebnis;
}

bool NoltErweiterungsManager::verarbeitungsinformationserweiterungDurchVerfahrenBestimmt(
    const std::string&) const {
    return false;
}

bool NoltErweiterungsManager::verarbeitungsinformationserweiterungDurchVerfahrenUndDatenartBestimmt(
    const std::string&, const std::string&) const {
    return false;
}
