// Whole-process probe of plugin discovery: walks the directory given as the only argument and
// selects the candidates with the plugin manager's own code (its search-path constructor). The
// candidates of the discovery tree are empty files, which the loader refuses before loading, so
// the run measures the walk and the selection. Prints the number of plugins loaded.
#include <cstdio>
#include <exception>
#include <string>

#include <noltplugin/plugin/NOlTPluginManager.h>

namespace {

class Durchsuchung : public NOlTPluginManager {
  public:
    explicit Durchsuchung(const std::string& verzeichnis)
        : NOlTPluginManager(nullptr, verzeichnis) {}
    ~Durchsuchung() override = default;
    Durchsuchung(const Durchsuchung&) = delete;
    Durchsuchung& operator=(const Durchsuchung&) = delete;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nolt_bench_discovery DIRECTORY\n");
        return 2;
    }
    try {
        const Durchsuchung manager(argv[1]);
        std::printf("%zu\n", manager.getRegistriertePlugins().size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
