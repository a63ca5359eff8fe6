// Key conflicts in the extension registry, as the registry recorded them when it filed the keys
// (NoltErweiterungsManager::getSchluesselverluste): which extensions filed each key besides the
// one that holds it, and why each of them lost, in the tool's words. Service keys go to the higher
// product version; between equal versions the plugin read first keeps the key, and the reading
// order is the order in which the file system lists the directory. Processing-information keys
// stay with the one filed first. Used by the keys, find and list subcommands.
#ifndef NOLT_TOOLS_KEYCLAIMS_H
#define NOLT_TOOLS_KEYCLAIMS_H

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/registry/Schluesselverlust.h>

namespace nolt {
namespace host {

class KeyClaims {
  public:
    struct Loser {
        const NOlTErweiterung* erweiterung;
        // "lower product version 1, 0, 0, 0 than the holder's 38, 4, 2, 0", "equal product
        // version ..., read later".
        std::string reason;
        // Lost only because the holder was read first.
        bool byReadingOrder;
    };

    // The keys of one plugin that another plugin holds, for one holder.
    struct HeldBy {
        const NOlTErweiterung* holder;
        std::size_t keys;
        // Why the holder won: "equal product version 38, 4, 2, 0, read first".
        std::string reason;
        bool byReadingOrder;
    };

    explicit KeyClaims(const NoltErweiterungsManager& registry);

    // The extensions other than the holder that filed the key, in the order they lost, each with
    // the reason; empty when no other one filed it.
    std::vector<Loser> losers(const ErweiterungsSchluessel& key) const;
    std::vector<Loser> losers(const Verarbeitungsinformationsschluessel& key) const;

    // The distinct keys that the plugin's extensions filed, and those of them that other plugins
    // hold, grouped by holder in the order of their first such key.
    static std::size_t keysFiled(NoltErweiterungsManager& registry, const NoltPlugin& plugin);
    std::vector<HeldBy> heldBy(const NoltPlugin& plugin) const;
    static std::size_t keysLost(const std::vector<HeldBy>& heldBy);

    // Plugin, library, product version and reason of each, the reading order explained.
    static nlohmann::json toJson(const std::vector<Loser>& losers);
    // Plugin, library, product version, number of keys and reason of each holder; the reading
    // order is left to readingOrderNote().
    static nlohmann::json toJson(const std::vector<HeldBy>& heldBy);
    // One indented line per loser: "    also filed by noltcheck (path): why".
    static std::string toText(const std::vector<Loser>& losers);
    // Why the one read first keeps a key, and what decides the reading order.
    static const char* readingOrderNote();
    static bool anyByReadingOrder(const std::vector<Loser>& losers);

  private:
    std::map<ErweiterungsSchluessel, std::vector<Loser>, ErweiterungsSchluessel::Ordnung> service;
    std::vector<std::pair<Verarbeitungsinformationsschluessel, std::vector<Loser>>> processing;
    std::vector<Schluesselverlust> losses;
};

}  // namespace host
}  // namespace nolt

#endif
