/*
 * Keeps a plugin's library loaded while the plugin is in use, and owns the extensions the plugin
 * registers. initialize() loads the library briefly so that its function can hand extensions to
 * addErweiterung(). Uses then come in through nutze() and go back through gibZurueck(); both may
 * try the counter's lock-free way and otherwise decide under the record's lock. There aktiv marks
 * a run of uses, from the first, which loads the library, to the last release, after which
 * beendeLauf() unloads it. phase and phasenNutzungen set apart the calls that a load or unload
 * function makes itself.
 */
#include <noltplugin/plugin/NoltPluginV1.h>

#include <exception>
#include <ios>
#include <locale>
#include <optional>
#include <ostream>
#include <sstream>
#include <typeinfo>
#include <utility>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/plugin/AbbauSpur.h>
#include <noltplugin/plugin/Ersetzungsschranke.h>
#include <noltplugin/plugin/Nutzungszaehler.h>
#include <noltplugin/plugin/PluginAusnahme.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/support/LogLine.h>
#include <noltplugin/support/ThreadFach.h>
#include <noltplugin/support/TraceScope.h>

NoltPluginV1::NoltPluginV1(std::unique_ptr<nolt::tools::SharedLib> sharedLib)
    : NoltPlugin(nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1, std::move(sharedLib)) {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::NoltPluginV1");
}

// The body runs before the base class is torn down, so the clones go while the record's NoltPlugin
// part still exists. The optional lives to the end of the body and so spans the deletions.
NoltPluginV1::~NoltPluginV1() {
    std::optional<AbbauSpur> trace;
    if (!abbauGeschrieben) {
        trace.emplace("NoltPluginV1::~NoltPluginV1");
    }
    for (NOlTErweiterung* const erweiterung : erweiterungen) {
        delete erweiterung;
    }
}

void NoltPluginV1::addErweiterung(const NOlTErweiterung& erweiterung) {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::addErweiterung");
    // The clone stays in a unique_ptr until the last step, so an exception from reserve() or from
    // the map deletes it.
    std::unique_ptr<NOlTErweiterung> kopie(erweiterung.clone());
    kopie->setPlugin(this);
    kopie->v1Plugin = this;
    nolt::util::logLine(NOLT_LOG_TRACE, "Fuege Erweiterung an Erweiterungsliste an");
    // Room first, so that the list and the counts change together or not at all.
    erweiterungen.reserve(erweiterungen.size() + 1);
    // A type's first lookup creates its count at 0, so the first extension makes it 1 and a second
    // of the same type 2.
    ++erweiterungsAnzahl[kopie->getTyp()];
    // release() gives up ownership before push_back() runs; with the room reserved, push_back()
    // needs no allocation that could throw and leak the clone.
    erweiterungen.push_back(kopie.release());
}

std::list<tag_erweiterung_typ> NoltPluginV1::providesUnterfallartUndVeranlagungszeitraum(
    const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) const {
    std::list<tag_erweiterung_typ> typen;
    for (const NOlTErweiterung* const erweiterung : erweiterungen) {
        if (erweiterung == nullptr ||
            erweiterung->getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
            continue;
        }
        const auto* const mitAbdeckung =
            dynamic_cast<const NOlTUaVzServiceErweiterung*>(erweiterung);
        if (mitAbdeckung == nullptr) {
            nolt::util::logLine(NOLT_LOG_FEHLER, "Cast auf UfaVzServiceErweiterung fehlgeschlagen");
            continue;
        }
        if (mitAbdeckung->istUnterfallartUndVeranlagungszeitraumUnterstuetzt(unterfallart,
                                                                             zeitraum)) {
            // One entry per matching extension, not per type: two matching extensions of one type
            // put it in the list twice.
            typen.push_back(erweiterung->getTyp());
        }
    }
    return typen;
}

std::string NoltPluginV1::toString() const {
    std::ostringstream out;
    out.exceptions(std::ios::badbit | std::ios::failbit);
    // The classic locale writes counts without grouping, 1234 and not 1.234, whatever the global
    // locale is.
    out.imbue(std::locale::classic());
    out << NoltPlugin::toString();
    out << "Erweiterungen:" << std::endl;
    for (const auto& anzahl : erweiterungsAnzahl) {
        out << anzahl.first << ": " << anzahl.second << std::endl;
    }
    return out.str();
}

void NoltPluginV1::initialize() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::initialize");
    if (!sharedLib->isLoaded() && !sharedLib->load()) {
        throw nolt::exception::NoltPluginInitException(
            NOLT_FEHLER_PLUGIN_INITIALISIERUNG,
            "Bibliothek " + sharedLib->getName().getString() +
                " konnte nicht geladen werden! Grund: " + sharedLib->getLastError());
    }
    void* const symbol = sharedLib->getSymbol(nolt::plugin::kInitializeName);
    if (symbol == nullptr) {
        sharedLib->unload();
        throw nolt::exception::NoltPluginInitException(NOLT_FEHLER_PLUGIN_INITIALISIERUNG,
                                                       std::string("Initialisierungsfunktion \"") +
                                                           nolt::plugin::kInitializeName +
                                                           "\" nicht gefunden.");
    }
    const auto initialisiere = reinterpret_cast<nolt::plugin::InitializeFunction>(symbol);
    if (!initialisiere(this)) {
        sharedLib->unload();
        throw nolt::exception::NoltPluginInitException(
            NOLT_FEHLER_PLUGIN_INITIALISIERUNG, "Fehler im Aufruf von nolt_plugin_initalize.");
    }
    // The library was needed only for this one call; the first use loads it again in
    // nutzeUnterSperre(). symbol must not be called after this.
    sharedLib->unload();
}

void NoltPluginV1::notifyUse() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::notifyUse");
    nutze(nolt::util::threadFach(), false);
}

NoltPluginV1::Nutzung NoltPluginV1::nutze(const std::size_t fach, const bool schnell) {
    if (schnell) {
        switch (useCount->nimmSchnell(fach, schranke)) {
            case Nutzungszaehler::Nahme::gehalten:
                return Nutzung::gehalten;
            case Nutzungszaehler::Nahme::gezaehlt:
                // The attempt has raised the slot already, hence true: counted again, one use
                // would stand as 2 and its single release would leave 1, so the sum could never
                // reach 0.
                return nutzeUnterSperre(fach, true);
            case Nutzungszaehler::Nahme::keine:
                break;
        }
    }
    return nutzeUnterSperre(fach, false);
}

// Each round decides one counted use under the lock: give it back and wait for the end of a
// replacement, refuse it because the record is retired, or keep it, loading the library if no run
// is active.
NoltPluginV1::Nutzung NoltPluginV1::nutzeUnterSperre(const std::size_t fach, bool gezaehlt) {
    for (;;) {
        bool warten = false;
        {
            // The block ends the lock before the wait below, so other threads can still release
            // this record while this one waits.
            const Benutzung benutzung(*this);
            if (!gezaehlt) {
                useCount->zaehle(fach);
                gezaehlt = true;
            }
            // A use from inside the load or unload function finds the library loaded and leaves it
            // so; a replacement cannot have begun, since this record's lock is held.
            const bool verschachtelt = phase != Phase::ruhend;
            if (verschachtelt) {
                ++phasenNutzungen;
            }
            // A nested use must not wait here, because the outer call on this thread would keep
            // the lock meanwhile; the replacing thread must not, because it would wait for itself.
            if (!verschachtelt && schranke != nullptr && schranke->istGeschlossen() &&
                !schranke->ersetztDieserThread()) {
                // No use starts while the plugins are being replaced: this one is given back and
                // asked for again once the replacement has ended.
                useCount->senke(fach);
                // This count may have held up the end of the run. With one use held elsewhere and
                // this one counted, the sum is 2; the other's release sees 1 and leaves the
                // library, so the step from 1 to 0 falls here and must end the run.
                if (useCount->summe() == 0 && aktiv) {
                    beendeLauf();
                }
                warten = true;
            } else if (ausgemustert.load(std::memory_order_acquire)) {
                return Nutzung::ausgemustert;
            } else {
                const nolt::tools::SharedLib& lib = *sharedLib;
                // aktiv, not the sum, tells a first use: the sum may already hold uses of threads
                // waiting for the lock.
                if (!aktiv && !verschachtelt) {
                    aktiv = true;
                    ladeGeneration.fetch_add(1, std::memory_order_relaxed);
                    nolt::util::logLine(NOLT_LOG_INFO, "Plugin: Lade Bibliothek: ", lib.getName());
                    if (!sharedLib->isLoaded() && !sharedLib->load()) {
                        nolt::util::logLine(NOLT_LOG_FEHLER,
                                            "Konnte Bibliothek nicht laden: ", lib.getLastError());
                    } else {
                        status.store(NOLT_PLUGIN_STATUS_GELADEN, std::memory_order_relaxed);
                        if (!onLoadFuncName.empty()) {
                            void* const symbol = sharedLib->getSymbol(onLoadFuncName);
                            if (symbol != nullptr) {
                                rufeLadefunktion(symbol, fach);
                            } else {
                                nolt::util::logLine(NOLT_LOG_WARNUNG,
                                                    "Konnte Onload-Funktion in Bibliothek ",
                                                    lib.getName(), " nicht laden.");
                            }
                        }
                        // Reached only once the load function, if there is one, has returned
                        // normally. After a failed load bereit stays false and nothing is pinned,
                        // so uses keep coming through the lock until the run ends.
                        bereit = true;
                        useCount->hefteAn();
                    }
                } else {
                    nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(),
                                        " schon geladen.");
                    // The pin goes with the last use on its slot although other slots may still
                    // hold uses, so a later use sets it anew. Not for a nested use: a pin set
                    // during the unload function would let other threads keep uses without the
                    // lock just before the library goes.
                    if (bereit && !verschachtelt) {
                        useCount->hefteAn();
                    }
                }
                nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(),
                                    ", useCount = ", useCount->summe(), ".");
                return Nutzung::gehalten;
            }
        }
        if (warten) {
            schranke->warteBisOffen();
            gezaehlt = false;
        }
    }
}

void NoltPluginV1::beginnePhase(const Phase neu) noexcept {
    phase = neu;
    phasenNutzungen = 0;
    // Only gibZurueckUnterSperre() lowers phasenNutzungen. If the function took a use and gave it
    // back without the lock, the count would stay at 1 and the use look kept.
    useCount->setzeNurUnterSperre(true);
}

void NoltPluginV1::beendePhase() noexcept {
    useCount->setzeNurUnterSperre(false);
    phase = Phase::ruhend;
}

void NoltPluginV1::rufeLadefunktion(void* const symbol, const std::size_t fach) {
    std::exception_ptr fehler;
    beginnePhase(Phase::laedt);
    try {
        reinterpret_cast<nolt::plugin::LifecycleFunction>(symbol)();
    } catch (...) {
        // The copy is made while the library is still loaded, since the exception's type and code
        // may belong to it; the handler lets go of the original before the unloading below.
        fehler = nolt::plugin::kopiereLaufendeAusnahme(
            nolt::plugin::AusnahmeErsatz::laufzeit, "Die Onload-Funktion in Bibliothek ",
            sharedLib->getName().getString(), " warf eine unbekannte Ausnahme");
    }
    beendePhase();
    const bool behalten = phasenNutzungen > 0;
    phasenNutzungen = 0;
    if (fehler == nullptr) {
        return;
    }
    // The plugin is not ready: the use is given back and the library goes, without the unload
    // function, unless the load function kept a use of its own.
    useCount->senke(fach);
    if (!behalten) {
        sharedLib->unload();
        status.store(NOLT_PLUGIN_STATUS_ENTLADEN, std::memory_order_relaxed);
        // A thread that counted its use while waiting for the lock then starts a new run. With a
        // kept use aktiv stays true, so that its release can end this one.
        aktiv = false;
    }
    std::rethrow_exception(fehler);
}

void NoltPluginV1::release() {
    const auto trace = nolt::util::TraceScope::open("NoltPluginV1::release");
    gibZurueck(nolt::util::threadFach(), false);
}

void NoltPluginV1::gibZurueck(const std::size_t fach, const bool schnell) {
    if (schnell) {
        switch (useCount->gibSchnell(fach)) {
            case Nutzungszaehler::Rueckgabe::fertig:
                return;
            case Nutzungszaehler::Rueckgabe::pruefen:
                gibZurueckUnterSperre(fach, true);
                return;
            case Nutzungszaehler::Rueckgabe::unterSperre:
                break;
        }
    }
    gibZurueckUnterSperre(fach, false);
}

void NoltPluginV1::gibZurueckUnterSperre(const std::size_t fach, const bool gesenkt) {
    const Benutzung benutzung(*this);
    const nolt::tools::SharedLib& lib = *sharedLib;
    if (!gesenkt && !useCount->senke(fach)) {
        // A count below 0 would make the next use believe the library loaded.
        nolt::util::logLine(NOLT_LOG_WARNUNG, "Bibliothek: ", lib.getName(),
                            " wird nicht benutzt, release() ignoriert.");
        return;
    }
    // The function may also release a use older than its own call; the check keeps the count from
    // going below 0 then.
    if (phase != Phase::ruhend && phasenNutzungen > 0) {
        --phasenNutzungen;
    }
    // A release from inside the load or unload function leaves the library to the outer call; a
    // release whose run another one ended already finds it ended.
    if (phase == Phase::ruhend && aktiv && useCount->summe() == 0) {
        beendeLauf();
    }
    nolt::util::logLine(NOLT_LOG_TRACE, "Bibliothek: ", lib.getName(),
                        ", useCount = ", useCount->summe(), ".");
}

// The caller holds the lock and has seen aktiv set and a sum of 0. The unload function must run
// before unload(), since its symbol lies in the library.
void NoltPluginV1::beendeLauf() {
    const nolt::tools::SharedLib& lib = *sharedLib;
    nolt::util::logLine(NOLT_LOG_INFO, "Plugin: Entlade Bibliothek: ", lib.getName());
    if (!onUnloadFuncName.empty()) {
        void* const symbol = sharedLib->getSymbol(onUnloadFuncName);
        if (symbol != nullptr) {
            rufeEntladefunktion(symbol);
        } else {
            nolt::util::logLine(NOLT_LOG_WARNUNG, "Konnte OnUnload-Funktion in Bibliothek ",
                                lib.getName(), " nicht laden.");
        }
    }
    const bool behalten = phasenNutzungen > 0;
    phasenNutzungen = 0;
    if (behalten) {
        // The unload function took a use and kept it: its holder still needs the library.
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "Bibliothek ", lib.getName(),
                                    " bleibt geladen: die OnUnload-Funktion hat das Plugin "
                                    "wieder benutzt.");
        // aktiv and bereit stay set: the next use does not call the load function again, and the
        // last release comes back here and calls the unload function once more.
        return;
    }
    if (!sharedLib->unload()) {
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "Konnte Bibliothek ", lib.getName(),
                                    " nicht entladen: ", lib.getLastError());
    }
    status.store(NOLT_PLUGIN_STATUS_ENTLADEN, std::memory_order_relaxed);
    aktiv = false;
    bereit = false;
}

void NoltPluginV1::rufeEntladefunktion(void* const symbol) noexcept {
    // The library goes whatever the function does: its failure is reported, not passed on.
    std::string fehlertext;
    bool fehlgeschlagen = false;
    beginnePhase(Phase::entlaedt);
    try {
        reinterpret_cast<nolt::plugin::LifecycleFunction>(symbol)();
    } catch (const std::exception& e) {
        fehlgeschlagen = true;
        // Copying the text can run out of memory, and an exception leaving this noexcept function
        // would end the process.
        try {
            const char* const text = e.what();
            // A null text cannot be assigned to a std::string, so it becomes an empty one.
            fehlertext = text != nullptr ? text : "";
        } catch (...) {
            // The text is lost; the failure is still reported.
        }
    } catch (...) {
        fehlgeschlagen = true;
        try {
            fehlertext = "unbekannte Ausnahme";
        } catch (...) {
            // As above.
        }
    }
    beendePhase();
    if (fehlgeschlagen) {
        nolt::util::logLineNoexcept(NOLT_LOG_WARNUNG, "OnUnload-Funktion in Bibliothek ",
                                    sharedLib->getName(), " warf eine Ausnahme: ", fehlertext);
    }
}
