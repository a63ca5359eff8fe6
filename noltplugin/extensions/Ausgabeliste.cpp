/*
 * Counts how often each service object is handed out and reports when its last use is given back.
 * An entry pairs an object with one atomic word that holds the count and a generation. Handing out
 * and giving back first try the caller's own slot without the lock, then search the other slots
 * and the overflow map under it. An object must stand in one place only, or its count would be
 * split and the last use reported too early. The objects themselves are not touched here, their
 * pointers are just stored and compared.
 */
#include <noltplugin/extensions/Ausgabeliste.h>

using nolt::noltplugin::iface::IService;

namespace {

// The generation fills the upper 32 bits of the word, so adding this leaves the count in the lower
// 32 bits alone.
constexpr std::uint64_t kEinsGeneration = std::uint64_t{1} << 32;

std::uint32_t anzahlIn(const std::uint64_t wort) { return static_cast<std::uint32_t>(wort); }

// An odd generation marks an entry whose object is being exchanged; its pointer must not be relied
// on.
bool wechselt(const std::uint64_t wort) { return ((wort >> 32) & 1U) != 0; }

}  // namespace

Ausgabeliste::Ausgabeliste() : faecher(std::make_unique<Fach[]>(nolt::util::kFaecher)) {}

Ausgabeliste::~Ausgabeliste() = default;

// Looks at the pointer without checking the generation, so the caller must hold the lock that
// keeps objects in place.
Ausgabeliste::Eintrag* Ausgabeliste::suche(Fach& fach,
                                           const IService* const dienst) const noexcept {
    for (Eintrag& eintrag : fach.eintraege) {
        if (eintrag.dienst.load(std::memory_order_acquire) == dienst) {
            return &eintrag;
        }
    }
    return nullptr;
}

bool Ausgabeliste::erhoeheImFach(Fach& fach, IService* const dienst) noexcept {
    for (Eintrag& eintrag : fach.eintraege) {
        // The word first: a change of object bumps it before and after the new object is set, so
        // an unchanged word at the exchange below means the object read belongs to it.
        for (;;) {
            std::uint64_t alt = eintrag.wort.load(std::memory_order_acquire);
            if (wechselt(alt) || eintrag.dienst.load(std::memory_order_acquire) != dienst) {
                break;
            }
            // A failed exchange means the count or the object changed, so both are read again.
            if (eintrag.wort.compare_exchange_strong(alt, alt + 1, std::memory_order_acq_rel)) {
                return true;
            }
        }
    }
    return false;
}

// Sets gefunden when the object stands in this slot, even with count 0. That lets the caller tell
// "given back too often" from "look elsewhere", as both return unbekannt.
Ausgabeliste::Rueckgabe Ausgabeliste::senkeImFach(Fach& fach, const IService* const dienst,
                                                  bool& gefunden) noexcept {
    gefunden = false;
    for (Eintrag& eintrag : fach.eintraege) {
        for (;;) {
            std::uint64_t alt = eintrag.wort.load(std::memory_order_acquire);
            if (wechselt(alt) || eintrag.dienst.load(std::memory_order_acquire) != dienst) {
                break;
            }
            gefunden = true;
            if (anzahlIn(alt) == 0) {
                return Rueckgabe::unbekannt;
            }
            if (eintrag.wort.compare_exchange_strong(alt, alt - 1, std::memory_order_acq_rel)) {
                // The word before the exchange decides: 1 fell to 0, so this was the last use. The
                // entry keeps its object, and the next hand-out can count on it again without the
                // lock.
                return anzahlIn(alt) == 1 ? Rueckgabe::letzterHalter : Rueckgabe::nochAusgegeben;
            }
            // The exchange was lost, and by the next round the entry may hold another object.
            gefunden = false;
        }
    }
    return Rueckgabe::unbekannt;
}

// Puts another object into an entry whose count is 0, or empties it with nullptr. Call it with the
// lock held. It returns false and leaves the entry as it was if the entry is in use or its word
// changes meanwhile.
bool Ausgabeliste::belege(Eintrag& eintrag, IService* const dienst,
                          const std::uint32_t anzahl) noexcept {
    std::uint64_t alt = eintrag.wort.load(std::memory_order_acquire);
    if (wechselt(alt) || anzahlIn(alt) != 0) {
        return false;
    }
    // Odd generation: a count changed without the lock on the old object fails from here on.
    if (!eintrag.wort.compare_exchange_strong(alt, alt + kEinsGeneration,
                                              std::memory_order_acq_rel)) {
        return false;
    }
    eintrag.dienst.store(dienst, std::memory_order_release);
    // Generation 4 with count 0 became 5 above and now becomes 6 with the new count. A plain store
    // is enough, because the odd generation kept other threads from changing the word. The pointer
    // must be stored first, so that whoever sees the even generation also sees the new object.
    eintrag.wort.store((alt & ~std::uint64_t{0xFFFFFFFFU}) + 2 * kEinsGeneration + anzahl,
                       std::memory_order_release);
    return true;
}

// The slot index is not checked and must be below kFaecher.
void Ausgabeliste::fuegeHinzu(const std::size_t fach, IService* const dienst) {
    Fach& eigenes = faecher[fach];
    if (erhoeheImFach(eigenes, dienst)) {
        return;
    }
    const std::lock_guard<std::mutex> gesperrt(sperre);
    // Under the lock objects change places only here and in nimmZurueck(); counts change on
    // other threads all the same.
    for (;;) {
        // Another call may have placed the object in this slot before the lock was taken.
        if (erhoeheImFach(eigenes, dienst)) {
            return;
        }
        bool anderswo = false;
        for (std::size_t i = 0; i < nolt::util::kFaecher && !anderswo; ++i) {
            if (i == fach) {
                continue;
            }
            Eintrag* const eintrag = suche(faecher[i], dienst);
            if (eintrag == nullptr) {
                continue;
            }
            anderswo = true;
            if (anzahlIn(eintrag->wort.load(std::memory_order_acquire)) != 0) {
                // Out on another thread too: counted where it stands.
                if (erhoeheImFach(faecher[i], dienst)) {
                    return;
                }
            } else {
                // Given back everywhere: its entry is free for this thread's own slot. Failing,
                // someone counted on it meanwhile, and the search starts again.
                belege(*eintrag, nullptr, 0);
            }
        }
        if (anderswo) {
            continue;
        }
        // Must come before a free entry is taken: an object already counted in the overflow map
        // has to stay there until its count reaches 0.
        const auto imUeberlauf = ueberlauf.find(dienst);
        if (imUeberlauf != ueberlauf.end()) {
            ++imUeberlauf->second;
            ueberlaufSumme.fetch_add(1, std::memory_order_relaxed);
            return;
        }
        // A free entry of the own slot, or one whose object is given back.
        bool belegt = false;
        for (Eintrag& eintrag : eigenes.eintraege) {
            if (belege(eintrag, dienst, 1)) {
                belegt = true;
                break;
            }
        }
        if (belegt) {
            return;
        }
        // A new map entry starts at 0 and becomes 1. The sum is raised afterwards, so it still
        // matches the map if the insertion throws.
        ++ueberlauf[dienst];
        ueberlaufSumme.fetch_add(1, std::memory_order_relaxed);
        return;
    }
}

Ausgabeliste::Rueckgabe Ausgabeliste::nimmZurueck(const std::size_t fach, IService* const dienst) {
    bool gefunden = false;
    const Rueckgabe eigene = senkeImFach(faecher[fach], dienst, gefunden);
    if (gefunden) {
        // An object stands in one place only: where this thread found it.
        return eigene;
    }
    // The object may have been handed out through another slot or counted in the overflow map.
    const std::lock_guard<std::mutex> gesperrt(sperre);
    for (std::size_t i = 0; i < nolt::util::kFaecher; ++i) {
        const Rueckgabe ergebnis = senkeImFach(faecher[i], dienst, gefunden);
        if (gefunden) {
            return ergebnis;
        }
    }
    const auto imUeberlauf = ueberlauf.find(dienst);
    if (imUeberlauf == ueberlauf.end()) {
        return Rueckgabe::unbekannt;
    }
    ueberlaufSumme.fetch_sub(1, std::memory_order_relaxed);
    if (--imUeberlauf->second == 0) {
        // Erased at 0, so the next hand-out can move the object into a slot.
        ueberlauf.erase(imUeberlauf);
        return Rueckgabe::letzterHalter;
    }
    return Rueckgabe::nochAusgegeben;
}

// Gives 0 both for an unknown object and for one whose entry remains after the last return.
std::int32_t Ausgabeliste::anzahl(const IService* const dienst) const {
    const std::lock_guard<std::mutex> gesperrt(sperre);
    for (std::size_t i = 0; i < nolt::util::kFaecher; ++i) {
        for (const Eintrag& eintrag : faecher[i].eintraege) {
            const std::uint64_t wort = eintrag.wort.load(std::memory_order_acquire);
            if (!wechselt(wort) && eintrag.dienst.load(std::memory_order_acquire) == dienst) {
                return static_cast<std::int32_t>(anzahlIn(wort));
            }
        }
    }
    // The map's key is a non-const pointer; the cast serves the lookup only.
    const auto imUeberlauf = ueberlauf.find(const_cast<IService*>(dienst));
    return imUeberlauf == ueberlauf.end() ? 0 : imUeberlauf->second;
}

std::size_t Ausgabeliste::instanzen() const {
    const std::lock_guard<std::mutex> gesperrt(sperre);
    // Map entries have a count of at least 1, so they all count as handed out; slot entries may be
    // at 0 and are tested.
    std::size_t anzahl = ueberlauf.size();
    for (std::size_t i = 0; i < nolt::util::kFaecher; ++i) {
        for (const Eintrag& eintrag : faecher[i].eintraege) {
            if (anzahlIn(eintrag.wort.load(std::memory_order_acquire)) != 0) {
                ++anzahl;
            }
        }
    }
    return anzahl;
}

// Adds up without the lock while other threads go on counting, so the result may match no single
// moment. Entries under exchange need no test, as their count is 0.
std::int32_t Ausgabeliste::gesamt() const noexcept {
    std::int64_t summe = ueberlaufSumme.load(std::memory_order_relaxed);
    for (std::size_t i = 0; i < nolt::util::kFaecher; ++i) {
        for (const Eintrag& eintrag : faecher[i].eintraege) {
            summe += anzahlIn(eintrag.wort.load(std::memory_order_acquire));
        }
    }
    return static_cast<std::int32_t>(summe);
}
