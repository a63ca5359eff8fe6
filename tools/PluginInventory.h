// Answers of the list, show and keys subcommands: the candidates that discovery found with the
// outcome of each, the text form of every loaded plugin, and the registered keys with their
// holders.
#ifndef NOLT_TOOLS_PLUGININVENTORY_H
#define NOLT_TOOLS_PLUGININVENTORY_H

#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "Answer.h"
#include "DiscoveryRecorder.h"

namespace nolt {
namespace host {

class PluginInventory {
  public:
    PluginInventory(NoltErweiterungsManager& registry, const DiscoveryRecorder& discovery);

    Answer list() const;
    Answer show() const;
    Answer keys() const;

  private:
    NoltErweiterungsManager& registry;
    const DiscoveryRecorder& discovery;
};

}  // namespace host
}  // namespace nolt

#endif
