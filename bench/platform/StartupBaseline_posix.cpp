// Baseline of the start-up figure: the least any loader of these plugins must do. Walks the tree
// given as the only argument with opendir/readdir, and for every file with a listed name (compared
// ignoring ASCII case) dlopen, dlsym of the two entry points, calls them with a fresh record,
// dlclose. No checks, no registry, no log. Prints the number of libraries initialised.
#include <dirent.h>
#include <dlfcn.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <list>
#include <memory>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/NoltPluginVersion.h>
#include <noltplugin/support/FileSystemPath.h>

namespace {

constexpr const char* kNamen[] = {"noltcheck.so",        "noltfeldinfo.so", "noltdruck.so",
                                  "noltverarbeitung.so", "noltlohn.so",     "noltbilanz.so",
                                  "noltumsatz.so"};

class Satz : public NoltPluginV1 {
  public:
    explicit Satz(const std::string& pfad)
        : NoltPluginV1(
              std::make_unique<nolt::tools::SharedLib>(nolt::util::FileSystemPath(pfad), false)) {}
};

using GetTypes = void (*)(std::list<nolt::plugin2::iface::NoltPluginVersion>*);
using Initialize = bool (*)(NoltPluginV1*);

int ladeUndRufe(const std::string& pfad) {
    void* const handle = dlopen(pfad.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        return 0;
    }
    int ok = 0;
    const auto getTypes = reinterpret_cast<GetTypes>(dlsym(handle, "nolt_plugin_get_types"));
    const auto initialize = reinterpret_cast<Initialize>(dlsym(handle, "nolt_plugin_initialize"));
    if (getTypes != nullptr && initialize != nullptr) {
        std::list<nolt::plugin2::iface::NoltPluginVersion> versionen;
        getTypes(&versionen);
        Satz satz(pfad);
        ok = initialize(&satz) ? 1 : 0;
    }
    dlclose(handle);
    return ok;
}

int durchlaufe(const std::string& verzeichnis) {
    DIR* const dir = opendir(verzeichnis.c_str());
    if (dir == nullptr) {
        return 0;
    }
    int geladen = 0;
    while (const dirent* const eintrag = readdir(dir)) {
        if (std::strcmp(eintrag->d_name, ".") == 0 || std::strcmp(eintrag->d_name, "..") == 0) {
            continue;
        }
        const std::string pfad = verzeichnis + "/" + eintrag->d_name;
        if (eintrag->d_type == DT_DIR) {
            geladen += durchlaufe(pfad);
            continue;
        }
        for (const char* name : kNamen) {
            if (strcasecmp(eintrag->d_name, name) == 0) {
                geladen += ladeUndRufe(pfad);
                break;
            }
        }
    }
    closedir(dir);
    return geladen;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: nolt_bench_startup_baseline DIRECTORY\n");
        return 2;
    }
    std::printf("%d\n", durchlaufe(argv[1]));
    return 0;
}
