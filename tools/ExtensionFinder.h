// The find subcommand: which extension the registry hands out for a type, case type and period,
// whether it came from the fallback to the not-set period, and which other plugins filed the
// same key and why they lost. The service subcommand finds its extension the same way.
#ifndef NOLT_TOOLS_EXTENSIONFINDER_H
#define NOLT_TOOLS_EXTENSIONFINDER_H

#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include <vector>

#include "Answer.h"
#include "KeyClaims.h"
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
    // The extensions that filed the key that served, other than the one that holds it.
    std::vector<KeyClaims::Loser> otherClaims(const RegistryQuery& query, bool fallback) const;

    NoltErweiterungsManager& registry;
};

}  // namespace host
}  // namespace nolt

#endif
