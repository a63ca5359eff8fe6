// The keys filed in the extension registry and the extension that holds each. The registry offers
// lookups but no listing of its service keys, so the inventory walks the coverage of every loaded
// plugin's extensions and asks the registry who holds each key; processing-information keys the
// registry lists itself.
#ifndef NOLT_TOOLS_KEYINVENTORY_H
#define NOLT_TOOLS_KEYINVENTORY_H

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

namespace nolt {
namespace host {

class KeyInventory {
  public:
    // In the registry's order of keys; the keys' own less-than would not be transitive.
    using ServiceKeys =
        std::map<ErweiterungsSchluessel, NOlTErweiterung*, ErweiterungsSchluessel::Ordnung>;

    explicit KeyInventory(NoltErweiterungsManager& registry);

    // Service keys in the registry's key order, each with its holder.
    const ServiceKeys& serviceKeys() const { return service; }
    // Processing-information keys in the registry's order, each with its holder.
    const std::vector<std::pair<Verarbeitungsinformationsschluessel, NOlTErweiterung*>>&
    processingKeys() const {
        return processing;
    }
    // Calls visit with every key that the coverage of a loaded service extension files, and that
    // extension, in reading order: plugins in load order, extensions in adoption order, then the
    // coverage's case types and periods.
    static void forEachServiceClaim(
        NoltErweiterungsManager& registry,
        const std::function<void(NOlTErweiterung*, const ErweiterungsSchluessel&)>& visit);
    // Calls visit with every extension of every loaded version-1 plugin, in reading order.
    static void forEachExtension(NoltErweiterungsManager& registry,
                                 const std::function<void(NOlTErweiterung*)>& visit);

    // Whether the key itself is filed, without the not-set period fallback.
    bool isFiled(const ErweiterungsSchluessel& key) const;
    bool isFiled(const Verarbeitungsinformationsschluessel& key) const;

  private:
    ServiceKeys service;
    std::vector<std::pair<Verarbeitungsinformationsschluessel, NOlTErweiterung*>> processing;
};

}  // namespace host
}  // namespace nolt

#endif
