// Answers of the list, show and keys subcommands: every library file of the plugin directory
// with what became of it (loaded, or why not, with hints; library files whose names discovery
// passes over), the text form of every loaded plugin, and the registered keys with their
// holders and the plugins that filed the same key and lost.
#ifndef NOLT_TOOLS_PLUGININVENTORY_H
#define NOLT_TOOLS_PLUGININVENTORY_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "Answer.h"
#include "CandidateFiles.h"

namespace nolt {
namespace host {

class PluginInventory {
  public:
    explicit PluginInventory(NoltErweiterungsManager& registry);

    // Throws std::runtime_error when the plugin directory cannot be read.
    Answer list() const;
    Answer show() const;
    Answer keys() const;

    // The part of list and probe about files that are no candidates, and the walk's failures:
    // JSON fields "notCandidates", "acceptedNames" and "walkErrors", and their lines.
    static void describeOthers(const CandidateFiles& files, Answer& answer, std::string& text);
    // The entry with a hint for each of the directories that holds its path.
    static nlohmann::json withDirectoryHints(nlohmann::json entry,
                                             const std::vector<std::string>& insecure);

  private:
    NoltErweiterungsManager& registry;
};

}  // namespace host
}  // namespace nolt

#endif
