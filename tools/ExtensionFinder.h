// The find subcommand: which extension the registry hands out for a type, case type and period,
// and whether it came from the fallback to the not-set period. The service subcommand finds its
// extension the same way.
#ifndef NOLT_TOOLS_EXTENSIONFINDER_H
#define NOLT_TOOLS_EXTENSIONFINDER_H

#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "Answer.h"
#include "RegistryQuery.h"

namespace nolt {
namespace host {

class ExtensionFinder {
  public:
    struct Result {
        // Null when no extension serves.
        NOlTServiceErweiterung* erweiterung = nullptr;
        // The key of the asked period is not filed; the not-set period's key served.
        bool fallback = false;
    };

    explicit ExtensionFinder(NoltErweiterungsManager& registry);

    Result find(const RegistryQuery& query) const;
    // The answer of the find subcommand; exit code 1 when nothing serves.
    Answer answer(const RegistryQuery& query) const;

    // "NOLT_CHECK_SERVICE_ERWEITERUNG of plugin noltcheck (path)" and its JSON form.
    static std::string describe(const NOlTErweiterung& erweiterung);
    static nlohmann::json describeJson(const NOlTErweiterung& erweiterung);

  private:
    NoltErweiterungsManager& registry;
};

}  // namespace host
}  // namespace nolt

#endif
