// Throughput of holeService()/release() pairs on many threads against 1 thread, in two settings:
// - BM_Paare_EinDienst: every thread uses the same check service of one plugin (the sample check
//   plugin), while one object of it is held throughout by the main thread, so that the library
//   stays loaded and another use is held: the host pattern of many worker threads on one service.
//   1, 8 and 16 threads.
// - BM_Paare_EigenesPlugin: each thread uses the check service of a plugin of its own (eight copies
//   of the sample check plugin, each holding one service object throughout): threads that share
//   nothing but the framework.
// A pair does the framework's own work (the use count, the list of handed-out objects) and the
// sample factory's allocation. No thread logger is set. Pairs that load and unload a library each
// time are not measured here: they serialize in the system's loader lock.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/FileSystemPath.h>

namespace {

constexpr int kPlugins = 8;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "%s\n", why.c_str());
    std::exit(1);
}

// A tree of eight copies of the sample check plugin, removed at exit.
class Baum {
  public:
    Baum() {
        const std::filesystem::path quelle =
            std::filesystem::path(
                nolt::util::FileSystemPath::getModuleDirectory().getCanonicalPath().getString()) /
            "noltcheck.so";
        if (!std::filesystem::exists(quelle)) {
            fail("the sample check plugin is missing: " + quelle.string());
        }
        m_pfad = std::filesystem::temp_directory_path() /
                 ("nolt-bench-paare-" +
                  std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) +
                  "-" + std::to_string(std::random_device()()));
        for (int i = 0; i < kPlugins; ++i) {
            const std::filesystem::path ziel = m_pfad / ("p" + std::to_string(i)) / "noltcheck.so";
            std::filesystem::create_directories(ziel.parent_path());
            std::filesystem::copy_file(quelle, ziel);
        }
    }
    ~Baum() {
        std::error_code ignoriert;
        std::filesystem::remove_all(m_pfad, ignoriert);
    }
    Baum(const Baum&) = delete;
    Baum& operator=(const Baum&) = delete;

    std::string text() const { return m_pfad.string(); }

  private:
    std::filesystem::path m_pfad;
};

// The check extension of each plugin, one service of each held so that its library stays loaded.
const std::vector<NOlTValidierungsServiceErweiterung*>& erweiterungen() {
    static const Baum baum;
    static const std::vector<NOlTValidierungsServiceErweiterung*> liste = [] {
        std::vector<NOlTValidierungsServiceErweiterung*> gefunden;
        NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(baum.text());
        for (NoltPlugin* const plugin : registry->getPluginManager().getRegistriertePlugins()) {
            const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
            for (NOlTErweiterung* const e : v1->listeErweiterungen()) {
                auto* const pruefung = dynamic_cast<NOlTValidierungsServiceErweiterung*>(e);
                if (pruefung != nullptr && pruefung->holeService() != nullptr) {
                    gefunden.push_back(pruefung);
                }
            }
        }
        if (gefunden.size() != kPlugins) {
            fail("expected " + std::to_string(kPlugins) + " check services, found " +
                 std::to_string(gefunden.size()));
        }
        return gefunden;
    }();
    return liste;
}

// The check service of the first plugin, with one object held by the main thread.
NOlTValidierungsServiceErweiterung& gemeinsameErweiterung() { return *erweiterungen().front(); }

void BM_Paare_EinDienst(benchmark::State& state) {
    NOlTValidierungsServiceErweiterung& erweiterung = gemeinsameErweiterung();
    for (auto _ : state) {
        nolt::noltplugin::iface::IService* const dienst = erweiterung.holeService();
        benchmark::DoNotOptimize(dienst);
        erweiterung.release(dienst);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_Paare_EigenesPlugin(benchmark::State& state) {
    NOlTValidierungsServiceErweiterung& erweiterung =
        *erweiterungen()[static_cast<std::size_t>(state.thread_index())];
    for (auto _ : state) {
        nolt::noltplugin::iface::IService* const dienst = erweiterung.holeService();
        benchmark::DoNotOptimize(dienst);
        erweiterung.release(dienst);
    }
    state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_Paare_EinDienst)->Threads(1)->Threads(8)->Threads(16)->UseRealTime();
BENCHMARK(BM_Paare_EigenesPlugin)->Threads(1)->Threads(kPlugins)->UseRealTime();

int main(int argc, char** argv) {
    erweiterungen();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
