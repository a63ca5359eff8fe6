// Registry lookups, filing and names chosen to collide, against absl::flat_hash_map holding the
// same keys, timed alternately in one process: findeServiceErweiterung for types 1 and 2,
// findeDruckvorlagenServiceErweiterung, istUnterfallartUndJahrUnterstuetzt, and (hot only) a
// question for a year without keys, which misses and misses again in the not-set period, on
// registries of 1,000 to 1,000,000 keys (see RegistryBenchKeys.h), numbered case types and names
// asked for in another letter case; the time to file the keys; and, at 20,000 names, filing and
// finding names that an unseeded hash maps onto one value against random names of their length.
//
// Baselines: absl::flat_hash_map with reserve() for the keys, for numbers keyed by (type, number,
// year), for names by (type, year, lowered name) with lookups through a view of the name; a miss
// asks again for the year 0. Each question is lowered first with the framework's own lowerUtf8
// into a string that is reused; for istUnterfallartUndJahrUnterstuetzt the baseline opens the
// same trace scope. Filing files the plugin's coverage into the reserved map. Questions are hot
// (4,096 of them, asked over and over) or cold (1,000,000 distinct question objects, each asked
// once per pass, in a scattered order of keys).
//
//   nolt_RegistryLookupBench [KEYS...]     (default: 1000 10000 100000 1000000)
//
// Prints one line per figure: kind|keys|questions|operation|ours ns|baseline ns|ratio|allocations
// per lookup (ours), the times being medians over the rounds (9 hot, 5 cold), in which the two
// sides take turns going first; filing: kind|keys|filing|file|ours ns per key|baseline ns per
// key|ratio|0; names chosen to collide: Kollision|20000|file+find|colliding vs random|colliding
// ms|random ms|ratio|0.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/support/TraceScope.h>

#include "BenchAllocations.h"
#include "RegistryBenchKeys.h"

namespace {

using nolt::bench::NummernSchluessel;

using nolt::bench::kJahr;

// Rounds of alternate passes (a cold pass asks a million questions).
constexpr int kRundenHeiss = 9;
constexpr int kRundenKalt = 5;
constexpr std::size_t kHeiss = 4096;
constexpr std::size_t kKalt = 1000000;
// Lookups per timed pass over the hot questions.
constexpr std::size_t kHeissProDurchgang = 1 << 18;

struct Frage {
    tag_erweiterung_typ typ;
    Unterfallart unterfallart;
};

// A named key, and a view of one for lookups that copy nothing.
struct NamensSchluessel {
    std::int32_t typ;
    std::int32_t jahr;
    std::string name;
};

struct NamensSicht {
    std::int32_t typ;
    std::int32_t jahr;
    std::string_view name;
};

struct NamensHash {
    using is_transparent = void;
    std::size_t operator()(const NamensSicht& k) const {
        return absl::Hash<std::tuple<std::int32_t, std::int32_t, std::string_view>>()(
            std::make_tuple(k.typ, k.jahr, k.name));
    }
    std::size_t operator()(const NamensSchluessel& k) const {
        return (*this)(NamensSicht{k.typ, k.jahr, k.name});
    }
};

struct NamensGleich {
    using is_transparent = void;
    static NamensSicht sicht(const NamensSchluessel& k) { return {k.typ, k.jahr, k.name}; }
    static NamensSicht sicht(const NamensSicht& k) { return k; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const {
        const NamensSicht x = sicht(a);
        const NamensSicht y = sicht(b);
        return x.typ == y.typ && x.jahr == y.jahr && x.name == y.name;
    }
};

// What a skilled engineer would write for the same job: one flat hash map of the keys, reserved
// for them, the question lowered first.
class Basis {
  public:
    Basis(const std::int32_t n, const bool benannt) : m_benannt(benannt) {
        void* const wert = &m_wert;
        if (benannt) {
            m_namen.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                m_namen.emplace(
                    NamensSchluessel{nolt::bench::typVon(i), kJahr,
                                     nolt::util::toLowerUtf8(nolt::bench::name(i, false))},
                    wert);
            }
        } else {
            m_nummern.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                m_nummern.emplace(NummernSchluessel{nolt::bench::typVon(i), i + 1, kJahr}, wert);
            }
        }
    }

    // Files the coverage of the plugin's extensions, as the registry does: every case type and
    // period of each, the number or the lowered name, room reserved for all first.
    Basis(const NoltPluginV1& plugin, const bool benannt) : m_benannt(benannt) {
        std::size_t anzahl = 0;
        for (const NOlTErweiterung* const erweiterung : plugin.listeErweiterungen()) {
            for (const auto& eintrag : dynamic_cast<const NOlTUaVzServiceErweiterung&>(*erweiterung)
                                           .getVeranlagungszeitraumUnterfallartMap()) {
                anzahl += eintrag.second.size();
            }
        }
        void* const wert = &m_wert;
        if (benannt) {
            m_namen.reserve(anzahl);
        } else {
            m_nummern.reserve(anzahl);
        }
        for (const NOlTErweiterung* const erweiterung : plugin.listeErweiterungen()) {
            const std::int32_t typ = erweiterung->getTyp();
            for (const auto& [unterfallart, zeitraeume] :
                 dynamic_cast<const NOlTUaVzServiceErweiterung&>(*erweiterung)
                     .getVeranlagungszeitraumUnterfallartMap()) {
                for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
                    if (benannt) {
                        m_namen.emplace(
                            NamensSchluessel{typ, zeitraum.getJahr(),
                                             nolt::util::toLowerUtf8(unterfallart.getText())},
                            wert);
                    } else {
                        m_nummern.emplace(
                            NummernSchluessel{typ, unterfallart.getNummer(), zeitraum.getJahr()},
                            wert);
                    }
                }
            }
        }
    }

    void* finde(const tag_erweiterung_typ typ, const Unterfallart& u,
                const Veranlagungszeitraum& zeitraum) const {
        if (m_benannt) {
            const std::string& text = u.getText();
            m_puffer.resize(text.size());
            m_puffer.resize(nolt::util::lowerUtf8(text.data(), text.size(), &m_puffer[0]));
            auto treffer = m_namen.find(NamensSicht{typ, zeitraum.getJahr(), m_puffer});
            if (treffer == m_namen.end()) {
                treffer = m_namen.find(NamensSicht{typ, 0, m_puffer});
            }
            return treffer == m_namen.end() ? nullptr : treffer->second;
        }
        auto treffer = m_nummern.find(NummernSchluessel{typ, u.getNummer(), zeitraum.getJahr()});
        if (treffer == m_nummern.end()) {
            treffer = m_nummern.find(NummernSchluessel{typ, u.getNummer(), 0});
        }
        return treffer == m_nummern.end() ? nullptr : treffer->second;
    }

  private:
    bool m_benannt;
    int m_wert = 0;
    absl::flat_hash_map<NummernSchluessel, void*> m_nummern;
    absl::flat_hash_map<NamensSchluessel, void*, NamensHash, NamensGleich> m_namen;
    mutable std::string m_puffer;
};

enum class Operation { Pruefung, FeldInfo, Druck, Unterstuetzt, Rueckfall };

const char* name(const Operation op) {
    switch (op) {
        case Operation::Pruefung:
            return "findeServiceErweiterung<1>";
        case Operation::FeldInfo:
            return "findeServiceErweiterung<2>";
        case Operation::Druck:
            return "findeDruckvorlagenServiceErweiterung";
        case Operation::Unterstuetzt:
            return "istUnterfallartUndJahrUnterstuetzt";
        case Operation::Rueckfall:
            return "miss+fallback<1>";
    }
    return "";
}

// The questions of an operation: count of them, each for a key of the operation's type (any type
// for istUnterfallartUndJahrUnterstuetzt), in a scattered order.
std::vector<Frage> fragen(const Operation op, const std::int32_t n, const bool benannt,
                          const std::size_t anzahl) {
    std::vector<Frage> ergebnis;
    ergebnis.reserve(anzahl);
    std::uint64_t x = 0x2545F4914F6CDD1DULL ^ static_cast<std::uint64_t>(op);
    while (ergebnis.size() < anzahl) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        auto i = static_cast<std::int32_t>((x >> 33) % static_cast<std::uint64_t>(n));
        if (op != Operation::Unterstuetzt) {
            const std::int32_t rest =
                op == Operation::FeldInfo ? 1 : (op == Operation::Druck ? 2 : 0);
            i = i - i % 3 + rest;
            if (i >= n) {
                i = rest;
            }
        }
        ergebnis.push_back(Frage{nolt::bench::typVon(i), nolt::bench::fall(i, benannt, true)});
    }
    return ergebnis;
}

// Lookups of one pass over the questions: the questions once, or repeated up to
// kHeissProDurchgang when there are few.
std::size_t suchenJeDurchgang(const std::vector<Frage>& fragen) {
    return fragen.size() >= kHeissProDurchgang
               ? fragen.size()
               : (kHeissProDurchgang / fragen.size()) * fragen.size();
}

// Nanoseconds per lookup of one pass of frag over the questions; counts the lookups that found
// something.
template <typename Frag>
double durchgang(const std::vector<Frage>& fragen, Frag&& frag, std::size_t& gefunden) {
    const std::size_t runden = suchenJeDurchgang(fragen) / fragen.size();
    std::size_t treffer = 0;
    const auto anfang = std::chrono::steady_clock::now();
    for (std::size_t r = 0; r < runden; ++r) {
        for (const Frage& frage : fragen) {
            treffer += frag(frage) ? 1 : 0;
        }
    }
    const std::chrono::duration<double, std::nano> dauer =
        std::chrono::steady_clock::now() - anfang;
    gefunden = treffer;
    return dauer.count() / static_cast<double>(runden * fragen.size());
}

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

void vergleiche(const NoltErweiterungsManager& r, const Basis& basis, const Operation op,
                const std::int32_t n, const bool benannt, const bool kalt) {
    const std::vector<Frage> gefragt = fragen(op, n, benannt, kalt ? kKalt : kHeiss);
    const Veranlagungszeitraum zeitraum =
        nolt::bench::jahr(op == Operation::Rueckfall ? kJahr + 1 : kJahr);
    const auto unsere = [&](const Frage& f) -> bool {
        switch (op) {
            case Operation::Pruefung:
            case Operation::Rueckfall:
                return r.findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                           f.unterfallart, zeitraum) != nullptr;
            case Operation::FeldInfo:
                return r.findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                           f.unterfallart, zeitraum) != nullptr;
            case Operation::Druck:
                return r.findeDruckvorlagenServiceErweiterung(f.unterfallart, zeitraum) != nullptr;
            case Operation::Unterstuetzt:
                return r.istUnterfallartUndJahrUnterstuetzt(f.typ, f.unterfallart, zeitraum);
        }
        return false;
    };
    // istUnterfallartUndJahrUnterstuetzt opens a trace scope (its name in the thread logger's
    // lines), which the baseline does for that question as well.
    const auto andere = [&](const Frage& f) {
        if (op == Operation::Unterstuetzt) {
            const auto trace = nolt::util::TraceScope::open(
                "NoltErweiterungsManager::istUnterfallartUndJahrUnterstuetzt");
            return basis.finde(f.typ, f.unterfallart, zeitraum) != nullptr;
        }
        return basis.finde(f.typ, f.unterfallart, zeitraum) != nullptr;
    };
    const std::size_t suchen = suchenJeDurchgang(gefragt);
    const std::size_t erwartet = op == Operation::Rueckfall ? 0 : suchen;
    const std::size_t erwartetBasis = erwartet;
    std::size_t gefunden = 0;
    durchgang(gefragt, unsere, gefunden);
    durchgang(gefragt, andere, gefunden);
    std::vector<double> wir;
    std::vector<double> sie;
    long allokationen = 0;
    std::size_t fragenGesamt = 0;
    const int runden = kalt ? kRundenKalt : kRundenHeiss;
    wir.reserve(static_cast<std::size_t>(runden));
    sie.reserve(static_cast<std::size_t>(runden));
    for (int runde = 0; runde < runden; ++runde) {
        for (int seite = 0; seite < 2; ++seite) {
            if ((seite == 0) == (runde % 2 == 0)) {
                const long vorher = nolt::bench::allocationCount();
                const double zeit = durchgang(gefragt, unsere, gefunden);
                allokationen += nolt::bench::allocationCount() - vorher;
                wir.push_back(zeit);
                fragenGesamt += suchen;
                if (gefunden != erwartet) {
                    std::fprintf(stderr, "%s: the registry found %zu of %zu\n", name(op), gefunden,
                                 gefragt.size());
                    std::exit(1);
                }
            } else {
                sie.push_back(durchgang(gefragt, andere, gefunden));
                if (gefunden != erwartetBasis) {
                    std::fprintf(stderr, "%s: the baseline found %zu\n", name(op), gefunden);
                    std::exit(1);
                }
            }
        }
    }
    const double a = median(wir);
    const double b = median(sie);
    std::printf("%s|%d|%s|%s|%.1f|%.1f|%.2f|%.3g\n", benannt ? "Text" : "Nummer",
                static_cast<int>(n), kalt ? "cold" : "hot", name(op), a, b, a / b,
                static_cast<double>(allokationen) / static_cast<double>(fragenGesamt));
    std::fflush(stdout);
}

using Uhr = std::chrono::steady_clock;

double nanosekunden(const Uhr::time_point anfang) {
    return std::chrono::duration<double, std::nano>(Uhr::now() - anfang).count();
}

// Filing n keys: the registry files the plugin's coverage, the baseline files the same coverage
// into its map (reserved, each name lowered); ns per key, medians of rounds in turn. Leaves the
// record filed.
void filing(NoltErweiterungsManager& r, nolt::bench::BenchRecord& record, const std::int32_t n,
            const bool benannt) {
    const int runden = n >= 1000000 ? 3 : (n >= 100000 ? 5 : 9);
    std::vector<double> wir;
    std::vector<double> sie;
    for (int runde = 0; runde < runden; ++runde) {
        for (int seite = 0; seite < 2; ++seite) {
            if ((seite == 0) == (runde % 2 == 0)) {
                const Uhr::time_point anfang = Uhr::now();
                r.pluginErzeugt(&record);
                wir.push_back(nanosekunden(anfang) / n);
                r.pluginZerstoert(&record);
            } else {
                const Uhr::time_point anfang = Uhr::now();
                const Basis basis(record, benannt);
                sie.push_back(nanosekunden(anfang) / n);
            }
        }
    }
    r.pluginErzeugt(&record);
    const double a = median(wir);
    const double b = median(sie);
    std::printf("%s|%d|filing|file|%.1f|%.1f|%.2f|0\n", benannt ? "Text" : "Nummer",
                static_cast<int>(n), a, b, a / b);
    std::fflush(stdout);
}

// Filing 20,000 names and finding each of them once: names an unseeded hash maps onto one value
// against random names made alike, in turn; milliseconds, medians of 7 rounds.
void kollision() {
    constexpr std::size_t kAnzahl = 20000;
    NoltErweiterungsManager& r = nolt::bench::registry();
    const std::vector<std::string> namen[2] = {nolt::bench::sechzehnByteNamen(kAnzahl, true),
                                               nolt::bench::sechzehnByteNamen(kAnzahl, false)};
    std::vector<double> zeiten[2];
    const Veranlagungszeitraum zeitraum = nolt::bench::jahr();
    for (int runde = 0; runde < 7; ++runde) {
        for (int seite = 0; seite < 2; ++seite) {
            const int art = (seite + runde) % 2;
            const std::unique_ptr<nolt::bench::BenchRecord> record =
                nolt::bench::pluginMitNamen(namen[art]);
            std::vector<Unterfallart> fragen(namen[art].begin(), namen[art].end());
            std::size_t gefunden = 0;
            const Uhr::time_point anfang = Uhr::now();
            r.pluginErzeugt(record.get());
            for (const Unterfallart& frage : fragen) {
                gefunden += r.findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                                frage, zeitraum) != nullptr
                                ? 1
                                : 0;
            }
            zeiten[art].push_back(nanosekunden(anfang) / 1e6);
            r.pluginZerstoert(record.get());
            if (gefunden != kAnzahl) {
                std::fprintf(stderr, "names chosen to collide: found %zu of %zu\n", gefunden,
                             kAnzahl);
                std::exit(1);
            }
        }
    }
    const double a = median(zeiten[0]);
    const double b = median(zeiten[1]);
    std::printf("Kollision|%zu|file+find|colliding vs random|%.2f|%.2f|%.2f|0\n", kAnzahl, a, b,
                a / b);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::int32_t> groessen;
    for (int i = 1; i < argc; ++i) {
        groessen.push_back(static_cast<std::int32_t>(std::atol(argv[i])));
    }
    if (groessen.empty()) {
        groessen = {1000, 10000, 100000, 1000000};
    }
    NoltErweiterungsManager& r = nolt::bench::registry();
    for (const bool benannt : {false, true}) {
        for (const std::int32_t n : groessen) {
            const std::unique_ptr<nolt::bench::BenchRecord> record =
                nolt::bench::plugin(n, benannt);
            filing(r, *record, n, benannt);
            {
                const Basis basis(n, benannt);
                for (const bool kalt : {false, true}) {
                    for (const Operation op :
                         {Operation::Pruefung, Operation::FeldInfo, Operation::Druck,
                          Operation::Unterstuetzt, Operation::Rueckfall}) {
                        // A miss is measured hot only.
                        if (!kalt || op != Operation::Rueckfall) {
                            vergleiche(r, basis, op, n, benannt, kalt);
                        }
                    }
                }
            }
            r.pluginZerstoert(record.get());
        }
    }
    kollision();
    return 0;
}
