// Lookup speed of the registry: findeServiceErweiterung on a registry of 10,000 keys with numbered
// case types, hits and misses that fall back to the not-set period. Reports the heap allocations
// per lookup (expected: 0), counted by replacing the global operator new.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/FileSystemPath.h>

namespace {

std::atomic<long> g_allocations{0};

void* allocateOrThrow(std::size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    void* const memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

constexpr std::int32_t kSchluessel = 10000;

class BenchRecord : public NoltPluginV1 {
  public:
    BenchRecord()
        : NoltPluginV1(std::make_unique<nolt::tools::SharedLib>(
              nolt::util::FileSystemPath("nirgends/noltcheck.so"), false)) {
        setProduktVersion("38, 4, 2, 0");
    }
};

Veranlagungszeitraum jahr(const std::int32_t wert) {
    return Veranlagungszeitraum(0, wert, 0, 0, 0, "Veranlagungszeitraum " + std::to_string(wert),
                                0);
}

// The registry over an empty directory with one plugin whose check service covers case types 1 to
// 10,000 in 2023.
class Umgebung {
  public:
    Umgebung() : m_leer(std::filesystem::temp_directory_path() / "nolt-bench-leer") {
        std::filesystem::create_directories(m_leer);
        m_registry = NoltErweiterungsManager::getInstanz();
        m_registry->getPluginManager().setPluginSuchPfad(m_leer.string());
        NOlTUaVzServiceErweiterung::Abdeckung abdeckung;
        for (std::int32_t ufa = 1; ufa <= kSchluessel; ++ufa) {
            abdeckung[Unterfallart(ufa)] = {jahr(2023)};
        }
        m_record.addErweiterung(NOlTValidierungsServiceErweiterung(abdeckung));
        m_registry->pluginErzeugt(&m_record);
        for (std::int32_t ufa = 1; ufa <= kSchluessel; ufa += 13) {
            m_gefragt.emplace_back(ufa);
        }
    }
    ~Umgebung() { m_registry->pluginZerstoert(&m_record); }
    Umgebung(const Umgebung&) = delete;
    Umgebung& operator=(const Umgebung&) = delete;

    NoltErweiterungsManager& registry() const { return *m_registry; }
    const std::vector<Unterfallart>& gefragt() const { return m_gefragt; }

  private:
    std::filesystem::path m_leer;
    NoltErweiterungsManager* m_registry = nullptr;
    BenchRecord m_record;
    std::vector<Unterfallart> m_gefragt;
};

Umgebung& umgebung() {
    static Umgebung u;
    return u;
}

void lookup(benchmark::State& state, const Veranlagungszeitraum& zeitraum) {
    const Umgebung& u = umgebung();
    const std::vector<Unterfallart>& gefragt = u.gefragt();
    std::size_t i = 0;
    long lookups = 0;
    const long vorher = g_allocations.load();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            u.registry().findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(gefragt[i],
                                                                                        zeitraum));
        i = i + 1 == gefragt.size() ? 0 : i + 1;
        ++lookups;
    }
    state.counters["allocs_per_lookup"] =
        lookups == 0
            ? 0.0
            : static_cast<double>(g_allocations.load() - vorher) / static_cast<double>(lookups);
}

void BM_FindeServiceErweiterungTreffer(benchmark::State& state) { lookup(state, jahr(2023)); }
void BM_FindeServiceErweiterungRueckfall(benchmark::State& state) { lookup(state, jahr(2024)); }

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

BENCHMARK(BM_FindeServiceErweiterungTreffer);
BENCHMARK(BM_FindeServiceErweiterungRueckfall);
BENCHMARK_MAIN();
