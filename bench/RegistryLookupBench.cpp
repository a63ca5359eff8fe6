// Registry lookups against std::unordered_map holding the same keys, timed alternately in one
// process: findeServiceErweiterung for types 1 and 2, findeDruckvorlagenServiceErweiterung,
// istUnterfallartUndJahrUnterstuetzt, and (hot only) a question for a year without keys, which
// misses and misses again in the not-set period, on registries of 1,000 to 1,000,000 keys (see
// RegistryBenchKeys.h), numbered case types and names asked for in another letter case.
//
// Baselines: for numbers an std::unordered_map keyed by (type, number, year) with a hash_combine
// hash, asked again for the year 0 after a miss; for names an std::unordered_map keyed by the
// lowered name, each question lowered first with the framework's own lowerUtf8 into a string that
// is reused. Questions are hot (4,096 of them, asked over and over) or cold (1,000,000 distinct
// question objects, each asked once per pass, in a scattered order of keys).
//
//   nolt_RegistryLookupBench [KEYS...]     (default: 1000 10000 100000 1000000)
//
// Prints one line per figure: kind|keys|questions|operation|ours ns|baseline ns|ratio|allocations
// per lookup (ours), the times being medians over the rounds (9 hot, 5 cold), in which the two
// sides take turns going first.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <noltplugin/domain/LowerCase.h>

#include "BenchAllocations.h"
#include "RegistryBenchKeys.h"

namespace {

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

struct NummernSchluessel {
    std::int32_t typ;
    std::int32_t nummer;
    std::int32_t jahr;
    bool operator==(const NummernSchluessel& o) const {
        return typ == o.typ && nummer == o.nummer && jahr == o.jahr;
    }
};

struct NummernHash {
    std::size_t operator()(const NummernSchluessel& k) const noexcept {
        std::size_t h = std::hash<std::int32_t>()(k.typ);
        h ^= std::hash<std::int32_t>()(k.nummer) + 0x9e3779b9 + (h << 6) + (h >> 2);
        h ^= std::hash<std::int32_t>()(k.jahr) + 0x9e3779b9 + (h << 6) + (h >> 2);
        return h;
    }
};

class Basis {
  public:
    Basis(const std::int32_t n, const bool benannt) : m_benannt(benannt) {
        for (std::int32_t i = 0; i < n; ++i) {
            void* const wert = &m_wert;
            if (benannt) {
                m_namen.emplace(nolt::util::toLowerUtf8(nolt::bench::name(i, false)), wert);
            } else {
                m_nummern.emplace(NummernSchluessel{nolt::bench::typVon(i), i + 1, kJahr}, wert);
            }
        }
    }

    void* finde(const tag_erweiterung_typ typ, const Unterfallart& u,
                const Veranlagungszeitraum& zeitraum) const {
        if (m_benannt) {
            const std::string& text = u.getText();
            m_puffer.resize(text.size());
            m_puffer.resize(nolt::util::lowerUtf8(text.data(), text.size(), &m_puffer[0]));
            const auto treffer = m_namen.find(m_puffer);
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
    std::unordered_map<NummernSchluessel, void*, NummernHash> m_nummern;
    std::unordered_map<std::string, void*> m_namen;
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
    const auto andere = [&](const Frage& f) {
        return basis.finde(f.typ, f.unterfallart, zeitraum) != nullptr;
    };
    // The named baseline holds no years: it finds what a miss of ours looks for.
    const std::size_t suchen = suchenJeDurchgang(gefragt);
    const std::size_t erwartet = op == Operation::Rueckfall ? 0 : suchen;
    const std::size_t erwartetBasis = op == Operation::Rueckfall && !benannt ? 0 : suchen;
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
            r.pluginErzeugt(record.get());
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
    return 0;
}
