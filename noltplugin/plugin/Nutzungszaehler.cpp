#include <noltplugin/plugin/Nutzungszaehler.h>

#include <noltplugin/plugin/Ersetzungsschranke.h>

namespace {

constexpr std::uint32_t kAngeheftet = 0x80000000U;
constexpr std::uint32_t kAnzahl = 0x7FFFFFFFU;

}  // namespace

Nutzungszaehler::Nutzungszaehler() = default;

Nutzungszaehler::~Nutzungszaehler() = default;

Nutzungszaehler::Nahme Nutzungszaehler::nimmSchnell(
    const std::size_t fach, const Ersetzungsschranke* const schranke) noexcept {
    Fach* const alle = faecher.load(std::memory_order_acquire);
    if (alle == nullptr) {
        return Nahme::keine;
    }
    alle[fach].wort.fetch_add(1, std::memory_order_seq_cst);
    if (angeheftet.load(std::memory_order_seq_cst) > 0 &&
        (schranke == nullptr || !schranke->istGeschlossen())) {
        return Nahme::gehalten;
    }
    return Nahme::gezaehlt;
}

Nutzungszaehler::Rueckgabe Nutzungszaehler::gibSchnell(const std::size_t fach) noexcept {
    Fach* const alle = faecher.load(std::memory_order_acquire);
    if (alle == nullptr || nurUnterSperre.load(std::memory_order_seq_cst)) {
        return Rueckgabe::unterSperre;
    }
    std::atomic<std::uint32_t>& wort = alle[fach].wort;
    std::uint32_t alt = wort.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint32_t anzahl = alt & kAnzahl;
        if (anzahl == 0) {
            return Rueckgabe::unterSperre;
        }
        if (anzahl > 1) {
            if (wort.compare_exchange_weak(alt, alt - 1, std::memory_order_seq_cst)) {
                return Rueckgabe::fertig;
            }
            continue;
        }
        if ((alt & kAngeheftet) != 0) {
            // The slot's last use takes its pin along; the one who takes the last pin looks.
            if (wort.compare_exchange_weak(alt, 0, std::memory_order_seq_cst)) {
                return angeheftet.fetch_sub(1, std::memory_order_seq_cst) == 1 ? Rueckgabe::pruefen
                                                                               : Rueckgabe::fertig;
            }
            continue;
        }
        if (wort.compare_exchange_weak(alt, 0, std::memory_order_seq_cst)) {
            return angeheftet.load(std::memory_order_seq_cst) > 0 ? Rueckgabe::fertig
                                                                  : Rueckgabe::pruefen;
        }
    }
}

void Nutzungszaehler::zaehle(const std::size_t fach) {
    Fach* alle = faecher.load(std::memory_order_acquire);
    if (alle == nullptr) {
        besitz = std::make_unique<Fach[]>(nolt::util::kFaecher);
        alle = besitz.get();
        faecher.store(alle, std::memory_order_release);
    }
    alle[fach].wort.fetch_add(1, std::memory_order_seq_cst);
}

bool Nutzungszaehler::senkeFach(Fach& fach, bool& unpinned) noexcept {
    std::uint32_t alt = fach.wort.load(std::memory_order_relaxed);
    for (;;) {
        const std::uint32_t anzahl = alt & kAnzahl;
        if (anzahl == 0) {
            return false;
        }
        const std::uint32_t neu = anzahl == 1 ? 0 : alt - 1;
        if (fach.wort.compare_exchange_weak(alt, neu, std::memory_order_seq_cst)) {
            unpinned = anzahl == 1 && (alt & kAngeheftet) != 0;
            return true;
        }
    }
}

bool Nutzungszaehler::senke(const std::size_t fach) noexcept {
    Fach* const alle = faecher.load(std::memory_order_acquire);
    if (alle == nullptr) {
        return false;
    }
    bool unpinned = false;
    bool gesenkt = senkeFach(alle[fach], unpinned);
    // Other threads move uses between slots meanwhile (a release on a thread's own slot of a use
    // counted elsewhere), so one pass may miss a held use; a few passes find it.
    constexpr int kDurchgaenge = 3;
    for (int durchgang = 0; !gesenkt && durchgang < kDurchgaenge; ++durchgang) {
        for (std::size_t i = 0; !gesenkt && i < nolt::util::kFaecher; ++i) {
            gesenkt = senkeFach(alle[i], unpinned);
        }
    }
    if (unpinned) {
        angeheftet.fetch_sub(1, std::memory_order_seq_cst);
    }
    return gesenkt;
}

void Nutzungszaehler::hefteAn() noexcept {
    Fach* const alle = faecher.load(std::memory_order_acquire);
    if (alle == nullptr || angeheftet.load(std::memory_order_seq_cst) > 0) {
        return;
    }
    // The count first: a slot's pin is never taken before it is counted. Until the pin stands, the
    // caller's own use keeps the sum above zero.
    angeheftet.fetch_add(1, std::memory_order_seq_cst);
    for (;;) {
        for (std::size_t i = 0; i < nolt::util::kFaecher; ++i) {
            std::uint32_t alt = alle[i].wort.load(std::memory_order_relaxed);
            while ((alt & kAnzahl) != 0) {
                if ((alt & kAngeheftet) != 0) {
                    // Cannot happen while the count was zero; taken as the pin all the same.
                    angeheftet.fetch_sub(1, std::memory_order_seq_cst);
                    return;
                }
                if (alle[i].wort.compare_exchange_weak(alt, alt | kAngeheftet,
                                                       std::memory_order_seq_cst)) {
                    return;
                }
            }
        }
        // The caller's use moved between slots while they were read (another thread's release
        // on its own slot); it is held, so a slot with a use is found again.
    }
}

std::int32_t Nutzungszaehler::summe() const noexcept {
    const Fach* const alle = faecher.load(std::memory_order_acquire);
    if (alle == nullptr) {
        return 0;
    }
    std::uint32_t summe = 0;
    for (std::size_t i = 0; i < nolt::util::kFaecher; ++i) {
        summe += alle[i].wort.load(std::memory_order_seq_cst) & kAnzahl;
    }
    return static_cast<std::int32_t>(summe);
}
