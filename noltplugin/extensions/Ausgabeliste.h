// The service objects that one extension has handed out, each with the number of times it is out,
// split over the thread slots (ThreadFach) so that threads fetching and giving back objects of one
// extension at once write no line in common. Every object stands in one place only: in one entry
// of one slot, or in the overflow map. A thread meets its own objects in its own slot's entries,
// whose counts it changes without a lock; an object that it does not find there (a new one, one
// handed out on another thread, more objects than a slot has entries) takes the list's lock.
//
// An entry keeps its object when the count falls to zero, so that the next object at the same
// address (a factory whose objects come and go, served from the thread's own free memory) is
// counted without the lock. Entries change their object only under the lock, and bump a generation
// in the same word as the count while they do, so a count changed without the lock always belongs
// to the object that was read.
//
// Private to the framework: owned by NOlTServiceErweiterung, made by its first holeService(). The
// slots take 2 KiB; the overflow map grows with objects out at once beyond a slot's entries.
#ifndef NOLTPLUGIN_EXTENSIONS_AUSGABELISTE_H
#define NOLTPLUGIN_EXTENSIONS_AUSGABELISTE_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

#include <noltplugin/extensions/IService.h>
#include <noltplugin/support/ThreadFach.h>

class Ausgabeliste {
  public:
    enum class Rueckgabe {
        // Not listed: never handed out here, or already given back.
        unbekannt,
        // Given back once; it is still out elsewhere.
        nochAusgegeben,
        // Given back, and no holder of it is left.
        letzterHalter
    };

    Ausgabeliste();
    ~Ausgabeliste();
    Ausgabeliste(const Ausgabeliste&) = delete;
    Ausgabeliste& operator=(const Ausgabeliste&) = delete;

    // Counts one more hand-out of the object; throws std::bad_alloc, with nothing listed, when
    // the overflow map cannot grow.
    void fuegeHinzu(std::size_t fach, nolt::noltplugin::iface::IService* dienst);
    Rueckgabe nimmZurueck(std::size_t fach, nolt::noltplugin::iface::IService* dienst);

    // How often the object is out; 0 when it is not listed.
    std::int32_t anzahl(const nolt::noltplugin::iface::IService* dienst) const;
    // Distinct objects out.
    std::size_t instanzen() const;
    // Hand-outs not yet given back, of all objects; exact when no other thread changes the list.
    std::int32_t gesamt() const noexcept;

  private:
    struct Eintrag {
        std::atomic<nolt::noltplugin::iface::IService*> dienst{nullptr};
        // Generation in the upper half (odd while the entry changes its object), count below.
        std::atomic<std::uint64_t> wort{0};
    };
    static constexpr std::size_t kEintraege = nolt::util::kCacheZeile / sizeof(Eintrag);
    struct alignas(nolt::util::kCacheZeile) Fach {
        Eintrag eintraege[kEintraege];
    };

    // The entry of the object in the slot, or null.
    Eintrag* suche(Fach& fach, const nolt::noltplugin::iface::IService* dienst) const noexcept;
    // Without the lock: one more on the object's entry in the slot; false when it has none.
    bool erhoeheImFach(Fach& fach, nolt::noltplugin::iface::IService* dienst) noexcept;
    // Without the lock: one less; unbekannt when the slot has no entry of it or its count is zero.
    Rueckgabe senkeImFach(Fach& fach, const nolt::noltplugin::iface::IService* dienst,
                          bool& gefunden) noexcept;
    // Under the lock: gives the entry a new object (or none) with the count; false when its count
    // is not zero (someone counted on it meanwhile).
    bool belege(Eintrag& eintrag, nolt::noltplugin::iface::IService* dienst,
                std::uint32_t anzahl) noexcept;

    std::unique_ptr<Fach[]> faecher;
    mutable std::mutex sperre;
    // Guarded by sperre.
    std::map<nolt::noltplugin::iface::IService*, std::int32_t> ueberlauf;
    std::atomic<std::int32_t> ueberlaufSumme{0};
};

#endif
