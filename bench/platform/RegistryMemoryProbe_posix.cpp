// Memory of the registry, one figure per process so that each starts from a fresh heap:
//
//   nolt_bench_memory keys N nummer|text registry|baseline
//       heap bytes in use (glibc's mallinfo2, chunk overhead included) that filing N keys
//       (RegistryBenchKeys.h) adds: the registry's entries for a plugin that covers them, or the
//       baseline, an absl::flat_hash_map reserved for the keys, from a key of type, number and year
//       (numbered) or type, year and lowered name in an std::string (named) to one pointer. The
//       plugin's own coverage is built before and not counted.
//   nolt_bench_memory startup DIR
//       the first getInstanz() over DIR: the plugins loaded, the heap bytes in use and resident
//       bytes it added, and the resident and peak resident bytes of the process afterwards.
//
// Prints the figures separated by '|'.
#include <malloc.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include <noltplugin/domain/LowerCase.h>

#include "../RegistryBenchKeys.h"

namespace {

using nolt::bench::NummernSchluessel;

long long heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
}

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM").
long long status(const char* const feld) {
    std::ifstream datei("/proc/self/status");
    std::string zeile;
    const std::string anfang = std::string(feld) + ":";
    while (std::getline(datei, zeile)) {
        if (zeile.compare(0, anfang.size(), anfang) == 0) {
            return std::stoll(zeile.substr(anfang.size())) * 1024;
        }
    }
    return -1;
}

struct NamensSchluessel {
    std::int32_t typ;
    std::int32_t jahr;
    std::string name;
    bool operator==(const NamensSchluessel& o) const {
        return typ == o.typ && jahr == o.jahr && name == o.name;
    }
    template <typename H>
    friend H AbslHashValue(H h, const NamensSchluessel& k) {
        return H::combine(std::move(h), k.typ, k.jahr, k.name);
    }
};

int schluessel(const std::int32_t n, const bool benannt, const bool basis) {
    // Resident bytes would count freed memory of the coverage's making again; the heap does not.
    long long heapVorher = 0;
    long long heapNachher = 0;
    if (basis) {
        static int wert = 0;
        absl::flat_hash_map<NummernSchluessel, void*> nummern;
        absl::flat_hash_map<NamensSchluessel, void*> namen;
        heapVorher = heapInUse();
        if (benannt) {
            namen.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                namen.emplace(
                    NamensSchluessel{nolt::bench::typVon(i), nolt::bench::kJahr,
                                     nolt::util::toLowerUtf8(nolt::bench::name(i, false))},
                    &wert);
            }
        } else {
            nummern.reserve(static_cast<std::size_t>(n));
            for (std::int32_t i = 0; i < n; ++i) {
                nummern.emplace(
                    NummernSchluessel{nolt::bench::typVon(i), i + 1, nolt::bench::kJahr}, &wert);
            }
        }
        heapNachher = heapInUse();
    } else {
        NoltErweiterungsManager& registry = nolt::bench::registry();
        const std::unique_ptr<nolt::bench::BenchRecord> record = nolt::bench::plugin(n, benannt);
        heapVorher = heapInUse();
        registry.pluginErzeugt(record.get());
        heapNachher = heapInUse();
        if (!registry.istUnterfallartUndJahrUnterstuetzt(nolt::bench::typVon(n - 1),
                                                         nolt::bench::fall(n - 1, benannt, true),
                                                         nolt::bench::jahr())) {
            std::fprintf(stderr, "the registry does not hold the keys\n");
            return 1;
        }
        registry.pluginZerstoert(record.get());
    }
    std::printf("%lld\n", heapNachher - heapVorher);
    return 0;
}

int start(const std::string& verzeichnis) {
    const long long heapVorher = heapInUse();
    const long long rssVorher = status("VmRSS");
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(verzeichnis);
    const long long heapNachher = heapInUse();
    const long long rssNachher = status("VmRSS");
    std::printf("%zu|%lld|%lld|%lld|%lld\n",
                registry->getPluginManager().getRegistriertePlugins().size(),
                heapNachher - heapVorher, rssNachher - rssVorher, rssNachher, status("VmHWM"));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 5 && std::strcmp(argv[1], "keys") == 0) {
            return schluessel(static_cast<std::int32_t>(std::stol(argv[2])),
                              std::strcmp(argv[3], "text") == 0,
                              std::strcmp(argv[4], "baseline") == 0);
        }
        if (argc == 3 && std::strcmp(argv[1], "startup") == 0) {
            return start(argv[2]);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: %s keys N nummer|text registry|baseline\n       %s startup DIR\n",
                 argv[0], argv[0]);
    return 2;
}
