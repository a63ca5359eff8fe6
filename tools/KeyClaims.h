// Key conflicts in the extension registry: which extensions filed each key besides the one that
// holds it, and why each of them lost. Service keys go to the higher product version; between
// equal versions the plugin read first keeps the key, and the reading order is the order in
// which the file system lists the directory. Processing-information keys stay with the one
// filed first. Used by the keys and find subcommands.
#ifndef NOLT_TOOLS_KEYCLAIMS_H
#define NOLT_TOOLS_KEYCLAIMS_H

#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>
#include <noltplugin/extensions/NOlTErweiterung.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "KeyInventory.h"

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

    // keys must outlive the claims.
    KeyClaims(NoltErweiterungsManager& registry, const KeyInventory& keys);

    // The extensions other than the holder that filed the key, in reading order, each with the
    // reason it lost; empty when no other one filed it.
    std::vector<Loser> losers(const ErweiterungsSchluessel& key) const;
    std::vector<Loser> losers(const Verarbeitungsinformationsschluessel& key) const;

    // Plugin, library, product version and reason of each, the reading order explained.
    static nlohmann::json toJson(const std::vector<Loser>& losers);
    // One indented line per loser: "    also filed by noltcheck (path): why".
    static std::string toText(const std::vector<Loser>& losers);
    // Why the one read first keeps a key, and what decides the reading order.
    static const char* readingOrderNote();
    static bool anyByReadingOrder(const std::vector<Loser>& losers);

  private:
    const KeyInventory& keys;
    // Every extension that filed a key, in reading order; keyed by the inventory's own entry, so
    // that keys compare as the inventory compares them.
    std::map<const ErweiterungsSchluessel*, std::vector<const NOlTErweiterung*>> service;
    std::vector<std::pair<Verarbeitungsinformationsschluessel, const NOlTErweiterung*>> processing;
};

}  // namespace host
}  // namespace nolt

#endif
