// Where the system's loader would take a library from that a plugin needs, by the search the
// framework loads plugins with: the plugin's own directory, the application's directory, the
// directories added with AddDllDirectory and the system directory, after the libraries already
// loaded, the known DLLs (which lie in the system directory) and the API sets. Used by the hints
// on a plugin that does not load (KandidatenHinweise) to name a dependency that is missing. On
// POSIX the loader's own text names it, so nothing is searched there.
#ifndef NOLTPLUGIN_SUPPORT_PLATFORM_DEPENDENCYSEARCH_H
#define NOLTPLUGIN_SUPPORT_PLATFORM_DEPENDENCYSEARCH_H

#include <string>

namespace nolt {
namespace util {
namespace platform {

struct DependencyLookup {
    enum class Place {
        // Not searched on this platform.
        notSearched,
        // Loaded already, an API set, or a library of the system: its own needs are the system's.
        present,
        // A file beside the plugin or the application, whose own needs count as well.
        file,
        missing
    };
    Place place = Place::notSearched;
    // For Place::file: the file's path, in the framework's 8-bit form.
    std::string file;
};

// name: as the importing library names it ("fixture_dependency.dll"); pluginDirectory: the
// directory of the plugin file, canonical.
DependencyLookup findDependency(const std::string& name, const std::string& pluginDirectory);

}  // namespace platform
}  // namespace util
}  // namespace nolt

#endif
