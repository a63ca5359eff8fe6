// Whole-process probe of start-up: the first NoltErweiterungsManager::getInstanz(), which walks
// the directory of the framework library's own file, checks the candidates in the scanner process
// (unless NOLTPLUGIN_SCANNER=off) and loads and registers every plugin found there. The benchmark
// script runs it against a copy of the framework library and its scanner placed at the top of a
// generated tree. With the argument --empty-cache it first forgets every remembered verdict (a
// cold start). Prints the number of plugins loaded; reports the time of the call alone, without
// the process start (platform/InnerTime.h).
#include <cstdio>
#include <cstring>
#include <exception>

#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/scanner/NoltPruefprozess.h>

#include "platform/InnerTime.h"

int main(int argc, char** argv) {
    try {
        if (argc > 1 && std::strcmp(argv[1], "--empty-cache") == 0) {
            NoltPruefprozess::vergissAlle();
        }
        const double anfang = inner_time_now();
        NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz();
        inner_time_report(inner_time_now() - anfang);
        std::printf("%zu\n", registry->getPluginManager().getRegistriertePlugins().size());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
