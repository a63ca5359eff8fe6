// Baseline of the start-up figure: the least any loader of these plugins must do. Walks the tree
// given as the only argument with the bare walk of the candidate-search floor (BareWalk.h), and
// for every file with a listed name dlopen, dlsym of the two entry points, calls them with a
// fresh record, dlclose. No checks, no registry, no log. Prints the number of libraries
// initialised; reports the time of walk and loads alone, without the process start (InnerTime.h).
#include <dlfcn.h>

#include <cstdio>
#include <list>
#include <memory>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/NoltPluginVersion.h>
#include <noltplugin/support/FileSystemPath.h>

#include "BareWalk.h"
#include "InnerTime.h"

namespace {

class Satz : public NoltPluginV1 {
  public:
    explicit Satz(const std::string& pfad)
        : NoltPluginV1(
              std::make_unique<nolt::tools::SharedLib>(nolt::util::FileSystemPath(pfad), false)) {}
};

using GetTypes = void (*)(std::list<nolt::plugin2::iface::NoltPluginVersion>*);
using Initialize = bool (*)(NoltPluginV1*);

// Called by the walk for every selected file; counts the libraries initialised.
void ladeUndRufe(const char* const pfad, void* const geladen) {
    void* const handle = dlopen(pfad, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return;
    }
    const auto getTypes = reinterpret_cast<GetTypes>(dlsym(handle, "nolt_plugin_get_types"));
    const auto initialize = reinterpret_cast<Initialize>(dlsym(handle, "nolt_plugin_initialize"));
    if (getTypes != nullptr && initialize != nullptr) {
        std::list<nolt::plugin2::iface::NoltPluginVersion> versionen;
        getTypes(&versionen);
        Satz satz(pfad);
        if (initialize(&satz)) {
            ++*static_cast<long*>(geladen);
        }
    }
    dlclose(handle);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nolt_bench_startup_baseline DIRECTORY\n");
        return 2;
    }
    long geladen = 0;
    const double anfang = inner_time_now();
    bare_walk(argv[1], ladeUndRufe, &geladen);
    inner_time_report(inner_time_now() - anfang);
    std::printf("%ld\n", geladen);
    return 0;
}
