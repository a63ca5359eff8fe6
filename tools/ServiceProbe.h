// The service subcommand: finds the extension for a type, case type and period, fetches a service
// object from it, asks the object a first question of its kind and gives it back. The plugin's
// library is loaded for the object and unloaded after it came back; the answer shows the plugin's
// state at each step.
#ifndef NOLT_TOOLS_SERVICEPROBE_H
#define NOLT_TOOLS_SERVICEPROBE_H

#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "Answer.h"
#include "RegistryQuery.h"

namespace nolt {
namespace host {

class ServiceProbe {
  public:
    explicit ServiceProbe(NoltErweiterungsManager& registry);

    // Exit code 1 when nothing serves or the extension hands out no object.
    Answer answer(const RegistryQuery& query) const;

  private:
    NoltErweiterungsManager& registry;
};

}  // namespace host
}  // namespace nolt

#endif
