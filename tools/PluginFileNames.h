// The file names that plugin discovery reads as candidates (the framework's own list, asked
// without loading any plugin), and what the host tool says about a library file whose name
// discovery passes over (the common mistakes: a "lib" prefix, a version suffix). Used by list and
// probe, which report such files beside the candidates.
#ifndef NOLT_TOOLS_PLUGINFILENAMES_H
#define NOLT_TOOLS_PLUGINFILENAMES_H

#include <string>
#include <vector>

namespace nolt {
namespace host {

class PluginFileNames {
  public:
    // ".dll" on Windows, ".so" elsewhere.
    static const char* librarySuffix();
    // The names discovery accepts, lower case: "noltcheck.so", ...
    static const std::vector<std::string>& acceptedNames();
    // Whether discovery reads a file of this name (letter case does not count).
    static bool isCandidate(const std::string& fileName);
    // Whether the name is that of a library: the library suffix, or ".so" followed by version
    // numbers ("libx.so.1.2").
    static bool looksLikeLibrary(const std::string& fileName);
    // For a library name that is no candidate: what to rename it to, when it is one of the
    // accepted names with a "lib" prefix or a version suffix; otherwise that only the accepted
    // names are read.
    static std::string hint(const std::string& fileName);
};

}  // namespace host
}  // namespace nolt

#endif
