// The use count of a plugin record, split over the thread slots (ThreadFach) so that threads using
// one plugin at once write no line in common. Each slot holds a count; the whole count is their
// sum. What must be exact, that the library is loaded before the first use and unloaded after the
// last, rests on pins: a use taken under the record's lock, with the library loaded, pins the slot
// it is counted on, and the number of pinned slots stands on a line that the fast paths only read.
//
// - A use may be kept without the lock when a pin is held (so the library is loaded and cannot go)
//   and no replacement of the plugins is under way (Ersetzungsschranke).
// - A release that brings its slot to zero is done without the lock when a pin is held: a pinned
//   slot counts at least one use. Whoever unpins the last pin, or brings an unpinned slot to zero
//   while none is pinned, looks under the record's lock whether the sum is zero.
// Each side writes its slot, then reads the pins (or the reverse), in sequentially consistent
// order, so at least one of two racing threads sees the other.
//
// Private to the framework: NoltPlugin owns one, NoltPluginV1 counts with it. The slots are made
// by the first use (2 KiB), so a plugin that is never used costs no more than this object.
#ifndef NOLTPLUGIN_PLUGIN_NUTZUNGSZAEHLER_H
#define NOLTPLUGIN_PLUGIN_NUTZUNGSZAEHLER_H

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <noltplugin/support/ThreadFach.h>

class Ersetzungsschranke;

class Nutzungszaehler {
  public:
    enum class Nahme {
        // Counted, and may be kept without the record's lock.
        gehalten,
        // Counted, but the record's lock must decide (nothing pinned, or a replacement under way).
        gezaehlt,
        // Not counted: the slots do not exist yet.
        keine
    };
    enum class Rueckgabe {
        // Given back; another use keeps the library.
        fertig,
        // Given back; it may have been the last use, which only the record's lock can tell.
        pruefen,
        // Not given back: the slot holds no use; the record's lock must find one elsewhere.
        unterSperre
    };

    Nutzungszaehler();
    ~Nutzungszaehler();
    Nutzungszaehler(const Nutzungszaehler&) = delete;
    Nutzungszaehler& operator=(const Nutzungszaehler&) = delete;

    // Without the lock.
    Nahme nimmSchnell(std::size_t fach, const Ersetzungsschranke* schranke) noexcept;
    Rueckgabe gibSchnell(std::size_t fach) noexcept;

    // Under the record's lock. zaehle() makes the slots on its first call and may throw
    // std::bad_alloc then, with nothing counted.
    void zaehle(std::size_t fach);
    // One use back, from the slot or, when it holds none, from another; false when no use is held.
    bool senke(std::size_t fach) noexcept;
    // Pins a held use unless one is pinned already; the caller holds a use.
    void hefteAn() noexcept;
    // Sends every release under the lock (while the plugin's load or unload function runs, so
    // that the record sees each use that function gives back), or no longer.
    void setzeNurUnterSperre(bool wert) noexcept {
        nurUnterSperre.store(wert, std::memory_order_seq_cst);
    }

    // The sum over the slots; exact when no other thread uses or releases the plugin meanwhile.
    std::int32_t summe() const noexcept;

  private:
    struct alignas(nolt::util::kCacheZeile) Fach {
        // Bit 31: pinned; below it the count.
        std::atomic<std::uint32_t> wort{0};
    };

    // One step down on the slot's word; false when it holds no use. unpinned tells whether it
    // took the slot's pin away with its last use.
    bool senkeFach(Fach& fach, bool& unpinned) noexcept;

    std::atomic<Fach*> faecher{nullptr};
    std::unique_ptr<Fach[]> besitz;
    // The number of pinned slots, on a line of its own that the fast paths only read.
    alignas(nolt::util::kCacheZeile) std::atomic<std::int32_t> angeheftet{0};
    // While the plugin's load or unload function runs, every release goes under the lock.
    std::atomic<bool> nurUnterSperre{false};
};

#endif
