#include "KeyClaims.h"

#include <algorithm>

#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/support/Version.h>

#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

constexpr char kReadingOrder[] =
    "between equal claims the one read first keeps the key; plugins are read in the order in "
    "which the file system lists the directory, which differs between file systems";

NoltPlugin* pluginOf(const NOlTErweiterung* erweiterung) {
    return erweiterung != nullptr ? erweiterung->getPlugin() : nullptr;
}

std::string productVersion(const NOlTErweiterung* erweiterung) {
    const NoltPlugin* const plugin = pluginOf(erweiterung);
    return plugin != nullptr ? plugin->getProductVersion() : std::string();
}

KeyClaims::Loser serviceLoser(const NOlTErweiterung* loser, const NOlTErweiterung* holder) {
    if (pluginOf(loser) == pluginOf(holder)) {
        return {loser, "an earlier extension of the same plugin holds the key", true};
    }
    const std::string mine = productVersion(loser);
    const std::string theirs = productVersion(holder);
    const int order =
        nolt::util::Version::compare(nolt::util::Version(mine), nolt::util::Version(theirs));
    if (order < 0) {
        return {loser, "lower product version " + mine + " than the holder's " + theirs, false};
    }
    if (order == 0) {
        return {loser, "equal product version " + mine + ", read later", true};
    }
    return {loser,
            "higher product version " + mine + " than the holder's " + theirs +
                ", yet the registry kept the holder",
            false};
}

KeyClaims::Loser processingLoser(const NOlTErweiterung* loser, const NOlTErweiterung* holder) {
    if (pluginOf(loser) == pluginOf(holder)) {
        return {loser, "an earlier extension of the same plugin holds the key", true};
    }
    return {loser, "read later (processing-information keys compare no versions)", true};
}

std::vector<KeyClaims::Loser> losersOf(const std::vector<const NOlTErweiterung*>& claimants,
                                       const NOlTErweiterung* holder,
                                       KeyClaims::Loser (*judge)(const NOlTErweiterung*,
                                                                 const NOlTErweiterung*)) {
    std::vector<KeyClaims::Loser> result;
    std::vector<const NOlTErweiterung*> seen;
    for (const NOlTErweiterung* const claimant : claimants) {
        if (claimant == holder || std::find(seen.begin(), seen.end(), claimant) != seen.end()) {
            continue;
        }
        seen.push_back(claimant);
        result.push_back(judge(claimant, holder));
    }
    return result;
}

}  // namespace

KeyClaims::KeyClaims(NoltErweiterungsManager& registry, const KeyInventory& keys_) : keys(keys_) {
    KeyInventory::forEachExtension(registry, [this](const NOlTErweiterung* const erweiterung) {
        if (const auto* const info =
                dynamic_cast<const NOlTVerarbeitungsinformationserweiterung*>(erweiterung)) {
            for (const Verarbeitungsinformationsschluessel& key :
                 info->holeUnterstuetzteAnwendungsfaelle()) {
                processing.emplace_back(key, erweiterung);
            }
        }
    });
    KeyInventory::forEachServiceClaim(registry, [this](const NOlTErweiterung* const erweiterung,
                                                       const ErweiterungsSchluessel& key) {
        const auto filed = keys.serviceKeys().find(key);
        if (filed != keys.serviceKeys().end()) {
            service[&filed->first].push_back(erweiterung);
        }
    });
}

std::vector<KeyClaims::Loser> KeyClaims::losers(const ErweiterungsSchluessel& key) const {
    const auto filed = keys.serviceKeys().find(key);
    if (filed == keys.serviceKeys().end()) {
        return {};
    }
    const auto claims = service.find(&filed->first);
    if (claims == service.end()) {
        return {};
    }
    return losersOf(claims->second, filed->second, serviceLoser);
}

std::vector<KeyClaims::Loser> KeyClaims::losers(
    const Verarbeitungsinformationsschluessel& key) const {
    const NOlTErweiterung* holder = nullptr;
    for (const auto& [filed, erweiterung] : keys.processingKeys()) {
        if (filed == key) {
            holder = erweiterung;
            break;
        }
    }
    if (holder == nullptr) {
        return {};
    }
    std::vector<const NOlTErweiterung*> claimants;
    for (const auto& [claimed, erweiterung] : processing) {
        if (claimed == key) {
            claimants.push_back(erweiterung);
        }
    }
    return losersOf(claimants, holder, processingLoser);
}

nlohmann::json KeyClaims::toJson(const std::vector<Loser>& losers) {
    nlohmann::json result = nlohmann::json::array();
    for (const Loser& loser : losers) {
        nlohmann::json entry;
        NoltPlugin* const plugin = pluginOf(loser.erweiterung);
        entry["plugin"] = plugin != nullptr ? plugin->getName() : std::string("?");
        if (plugin != nullptr && plugin->getSharedLib() != nullptr) {
            entry["library"] = plugin->getSharedLib()->getName().getString();
        }
        entry["productVersion"] = productVersion(loser.erweiterung);
        entry["reason"] = loser.byReadingOrder ? loser.reason + "; " + kReadingOrder : loser.reason;
        entry["byReadingOrder"] = loser.byReadingOrder;
        result.push_back(entry);
    }
    return result;
}

const char* KeyClaims::readingOrderNote() { return kReadingOrder; }

bool KeyClaims::anyByReadingOrder(const std::vector<Loser>& losers) {
    return std::any_of(losers.begin(), losers.end(),
                       [](const Loser& loser) { return loser.byReadingOrder; });
}

std::string KeyClaims::toText(const std::vector<Loser>& losers) {
    std::string text;
    for (const Loser& loser : losers) {
        NoltPlugin* const plugin = pluginOf(loser.erweiterung);
        text += "    also filed by " +
                platform::forTerminal(plugin != nullptr ? plugin->getName() : std::string("?"));
        if (plugin != nullptr && plugin->getSharedLib() != nullptr) {
            text +=
                " (" + platform::forTerminal(plugin->getSharedLib()->getName().getString()) + ")";
        }
        text += ": " + loser.reason + "\n";
    }
    return text;
}

}  // namespace host
}  // namespace nolt
