// Registry lookup against a plain map: findeServiceErweiterung on registries of 1,000, 10,000 and
// 100,000 keys, case types by number and case types by text (asked for in another letter case
// than filed), against std::map<std::tuple<int, int, int>, void*> holding the same keys. Every
// lookup hits; the keys are asked for in a scattered order. Also numbered lookups for a year
// without keys, which miss and miss again in the not-set period. Reports the heap allocations
// per lookup.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "BenchAllocations.h"
#include "RegistryBenchKeys.h"

namespace {

constexpr std::int32_t kJahr = 2023;
constexpr std::size_t kFragen = 4096;

Veranlagungszeitraum jahr() {
    return Veranlagungszeitraum(0, kJahr, 0, 0, 0, std::to_string(kJahr), 0);
}

// Case type i by text: "Ufa_Kind_000042" as filed, "uFA_kIND_000042" as asked for.
std::string text(const std::int32_t i, const bool gefragt) {
    char puffer[32];
    std::snprintf(puffer, sizeof puffer, gefragt ? "uFA_kIND_%06d" : "Ufa_Kind_%06d",
                  static_cast<int>(i));
    return puffer;
}

// The case types 1..n in a scattered order (multiplicative walk modulo n), kFragen of them.
std::vector<std::int32_t> fragefolge(const std::int32_t n) {
    std::vector<std::int32_t> folge;
    std::uint64_t x = 1;
    for (std::size_t k = 0; k < kFragen; ++k) {
        x = (x * 6364136223846793005ULL + 1442695040888963407ULL);
        folge.push_back(static_cast<std::int32_t>((x >> 33) % static_cast<std::uint64_t>(n)) + 1);
    }
    return folge;
}

using nolt::bench::BenchRecord;
using nolt::bench::registry;

// One plugin whose check service covers the case types 1..n (by number or by text) in kJahr,
// filed for as long as the object lives.
class Registrierung {
  public:
    Registrierung(const std::int32_t n, const bool alsText) {
        NOlTUaVzServiceErweiterung::Abdeckung abdeckung;
        for (std::int32_t i = 1; i <= n; ++i) {
            abdeckung[alsText ? Unterfallart(text(i, false)) : Unterfallart(i)] = {jahr()};
        }
        m_record.addErweiterung(NOlTValidierungsServiceErweiterung(abdeckung));
        registry().pluginErzeugt(&m_record);
        for (const std::int32_t i : fragefolge(n)) {
            m_gefragt.push_back(alsText ? Unterfallart(text(i, true)) : Unterfallart(i));
        }
    }
    ~Registrierung() { registry().pluginZerstoert(&m_record); }
    Registrierung(const Registrierung&) = delete;
    Registrierung& operator=(const Registrierung&) = delete;

    const std::vector<Unterfallart>& gefragt() const { return m_gefragt; }

  private:
    BenchRecord m_record;
    std::vector<Unterfallart> m_gefragt;
};

void allokationenJeSuche(benchmark::State& state, const long vorher) {
    const double suchen = static_cast<double>(state.iterations());
    state.counters["allocs_per_lookup"] =
        suchen == 0 ? 0.0 : static_cast<double>(nolt::bench::allocationCount() - vorher) / suchen;
}

// With treffer false the lookups ask for the year after the filed one.
void registrySuche(benchmark::State& state, const bool alsText, const bool treffer = true) {
    const Registrierung registrierung(static_cast<std::int32_t>(state.range(0)), alsText);
    const std::vector<Unterfallart>& gefragt = registrierung.gefragt();
    const Veranlagungszeitraum zeitraum =
        treffer ? jahr() : Veranlagungszeitraum(0, kJahr + 1, 0, 0, 0, "2024", 0);
    const NoltErweiterungsManager& r = registry();
    std::size_t k = 0;
    const long vorher = nolt::bench::allocationCount();
    for (auto _ : state) {
        NOlTValidierungsServiceErweiterung* const treffer =
            r.findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(gefragt[k], zeitraum);
        benchmark::DoNotOptimize(treffer);
        k = (k + 1) & (kFragen - 1);
    }
    allokationenJeSuche(state, vorher);
    if ((r.findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(gefragt[0], zeitraum) !=
         nullptr) != treffer) {
        state.SkipWithError(treffer ? "the registry does not hold the keys"
                                    : "a lookup for another year found a key");
    }
}

void BM_Registry_Nummer(benchmark::State& state) { registrySuche(state, false); }
void BM_Registry_Text(benchmark::State& state) { registrySuche(state, true); }
void BM_Registry_Rueckfall(benchmark::State& state) { registrySuche(state, false, false); }

void BM_Map_Basis(benchmark::State& state) {
    const auto n = static_cast<std::int32_t>(state.range(0));
    std::map<std::tuple<int, int, int>, void*> basis;
    static int wert = 0;
    for (std::int32_t i = 1; i <= n; ++i) {
        basis.emplace(std::make_tuple(1, kJahr, i), &wert);
    }
    std::vector<std::tuple<int, int, int>> gefragt;
    for (const std::int32_t i : fragefolge(n)) {
        gefragt.emplace_back(1, kJahr, i);
    }
    std::size_t k = 0;
    const long vorher = nolt::bench::allocationCount();
    for (auto _ : state) {
        const auto treffer = basis.find(gefragt[k]);
        benchmark::DoNotOptimize(treffer->second);
        k = (k + 1) & (kFragen - 1);
    }
    allokationenJeSuche(state, vorher);
}

}  // namespace

BENCHMARK(BM_Map_Basis)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Registry_Nummer)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Registry_Text)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_Registry_Rueckfall)->Arg(10000);
BENCHMARK_MAIN();
