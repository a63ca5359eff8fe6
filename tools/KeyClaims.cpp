/*
 * Turns the registry's record of lost keys into answers about who else claimed a key and which
 * plugin holds the keys another one lost. The constructor copies the losses and groups them by
 * key, service keys in a map and processing-information keys in a vector, which losers() then
 * searches. heldBy() goes back to the ungrouped losses and regroups them by holder, while
 * keysFiled() walks the live registry, because claims that won leave no loss behind. The toJson
 * and toText functions format the results. Extensions are kept as plain pointers, so the plugins
 * must stay loaded while an instance or its results are used.
 */
#include "KeyClaims.h"

#include <algorithm>
#include <set>

#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>

#include "KeyInventory.h"

#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

constexpr char kReadingOrder[] =
    "between equal claims the one read first keeps the key; plugins are read in the order in "
    "which the file system lists the directory, which differs between file systems";

// Passes null through, so the callers can compare plugins and print "?" without testing the
// extension first.
NoltPlugin* pluginOf(const NOlTErweiterung* erweiterung) {
    return erweiterung != nullptr ? erweiterung->getPlugin() : nullptr;
}

std::string productVersion(const NOlTErweiterung* erweiterung) {
    const NoltPlugin* const plugin = pluginOf(erweiterung);
    return plugin != nullptr ? plugin->getProductVersion() : std::string();
}

// The two reasons in which versions did not decide, so another reading order could have given the
// key to the other side.
bool byReadingOrder(const nolt_verlustgrund_t grund) {
    return grund == NOLT_VERLUST_FRUEHER_GELESEN || grund == NOLT_VERLUST_FRUEHER_REGISTRIERT;
}

// Why the loser lost, from its side.
std::string loserReason(const Schluesselverlust& loss) {
    // Tested before the recorded reason, because comparing a plugin's version with itself would
    // explain nothing. holderReason needs no such case: heldBy skips these losses before it asks
    // for a reason.
    if (pluginOf(loss.verlierer) == pluginOf(loss.inhaber)) {
        return "an earlier extension of the same plugin holds the key";
    }
    const std::string mine = productVersion(loss.verlierer);
    // There is no default case, so a reason that is not listed here drops through to the text
    // below, which prints its number.
    switch (loss.grund) {
        case NOLT_VERLUST_HOEHERE_VERSION:
            return "lower product version " + mine + " than the holder's " +
                   productVersion(loss.inhaber);
        case NOLT_VERLUST_FRUEHER_GELESEN:
            return "equal product version " + mine + ", read later";
        case NOLT_VERLUST_FRUEHER_REGISTRIERT:
            return "read later (processing-information keys compare no versions)";
    }
    return "lost for a reason this tool does not know (" +
           std::to_string(static_cast<int>(loss.grund)) + ")";
}

// Why the holder won, from its side.
std::string holderReason(const Schluesselverlust& loss) {
    // The same loss seen from the other side. With a loser at 1, 0, 0, 0 and a holder at 38, 4, 2,
    // 0, loserReason says "lower product version 1, 0, 0, 0 than the holder's 38, 4, 2, 0" and
    // this one says "higher product version 38, 4, 2, 0 than this plugin's 1, 0, 0, 0".
    const std::string theirs = productVersion(loss.inhaber);
    switch (loss.grund) {
        case NOLT_VERLUST_HOEHERE_VERSION:
            return "higher product version " + theirs + " than this plugin's " +
                   productVersion(loss.verlierer);
        case NOLT_VERLUST_FRUEHER_GELESEN:
            return "equal product version " + theirs + ", read first";
        case NOLT_VERLUST_FRUEHER_REGISTRIERT:
            return "filed first (processing-information keys compare no versions)";
    }
    return "won for a reason this tool does not know (" +
           std::to_string(static_cast<int>(loss.grund)) + ")";
}

// A loss inside one plugin counts as decided by order whatever reason was recorded, in line with
// the text loserReason gives for it.
KeyClaims::Loser loserOf(const Schluesselverlust& loss) {
    return {loss.verlierer, loserReason(loss),
            byReadingOrder(loss.grund) || pluginOf(loss.verlierer) == pluginOf(loss.inhaber)};
}

// The lost key in the form the inventory lists it.
bool isService(const Schluesselverlust& loss) {
    // Every type but this one is treated as a service key, so a new kind of extension with a
    // different key needs a case of its own here.
    return loss.typ != NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG;
}

ErweiterungsSchluessel serviceKey(const Schluesselverlust& loss) {
    return ErweiterungsSchluessel(loss.typ, loss.unterfallart, loss.veranlagungszeitraum);
}

// Carries two more parts than a service key, the Verfahren and the Datenart. Callers ask isService
// first to choose between the two forms.
Verarbeitungsinformationsschluessel processingKey(const Schluesselverlust& loss) {
    return Verarbeitungsinformationsschluessel(loss.typ, loss.verfahren, loss.datenart,
                                               loss.unterfallart, loss.veranlagungszeitraum);
}

}  // namespace

KeyClaims::KeyClaims(const NoltErweiterungsManager& registry)
    : losses(registry.getSchluesselverluste()) {
    // Appending in the order of the record is what gives losers() its promised order.
    for (const Schluesselverlust& loss : losses) {
        if (isService(loss)) {
            service[serviceKey(loss)].push_back(loserOf(loss));
            continue;
        }
        const Verarbeitungsinformationsschluessel key = processingKey(loss);
        // These keys are matched with == alone, so they sit in a vector that is searched from the
        // front instead of in an ordered map.
        auto filed = std::find_if(processing.begin(), processing.end(),
                                  [&key](const auto& entry) { return entry.first == key; });
        if (filed == processing.end()) {
            processing.emplace_back(key, std::vector<Loser>());
            // emplace_back may move the elements to new storage, so the iterator has to be fetched
            // again.
            filed = std::prev(processing.end());
        }
        filed->second.push_back(loserOf(loss));
    }
}

std::vector<KeyClaims::Loser> KeyClaims::losers(const ErweiterungsSchluessel& key) const {
    // An exact match without the registry's period fallback. The list is returned as a copy, and a
    // key that nobody lost gives an empty one.
    const auto filed = service.find(key);
    return filed == service.end() ? std::vector<Loser>() : filed->second;
}

std::vector<KeyClaims::Loser> KeyClaims::losers(
    const Verarbeitungsinformationsschluessel& key) const {
    for (const auto& [filed, losers] : processing) {
        if (filed == key) {
            return losers;
        }
    }
    return {};
}

// Counts claims, whether they won or lost. If two extensions of the plugin both claim key A and
// one of them also claims B, the result is 2. Plugins are compared by address, so the argument
// must be the object that the registry itself holds.
std::size_t KeyClaims::keysFiled(NoltErweiterungsManager& registry, const NoltPlugin& plugin) {
    std::set<ErweiterungsSchluessel, ErweiterungsSchluessel::Ordnung> serviceKeys;
    std::vector<Verarbeitungsinformationsschluessel> processingKeys;
    KeyInventory::forEachServiceClaim(
        registry, [&](NOlTErweiterung* const erweiterung, const ErweiterungsSchluessel& key) {
            if (pluginOf(erweiterung) == &plugin) {
                serviceKeys.insert(key);
            }
        });
    KeyInventory::forEachExtension(registry, [&](NOlTErweiterung* const erweiterung) {
        const auto* const info =
            dynamic_cast<const NOlTVerarbeitungsinformationserweiterung*>(erweiterung);
        // Service extensions fail the cast and are left out here, as the walk above has already
        // counted their keys.
        if (info == nullptr || pluginOf(erweiterung) != &plugin) {
            return;
        }
        for (const Verarbeitungsinformationsschluessel& key :
             info->holeUnterstuetzteAnwendungsfaelle()) {
            if (std::find(processingKeys.begin(), processingKeys.end(), key) ==
                processingKeys.end()) {
                processingKeys.push_back(key);
            }
        }
    });
    return serviceKeys.size() + processingKeys.size();
}

std::vector<KeyClaims::HeldBy> KeyClaims::heldBy(const NoltPlugin& plugin) const {
    std::vector<HeldBy> result;
    // A key counts once for the plugin, however many of its extensions lost it.
    std::set<ErweiterungsSchluessel, ErweiterungsSchluessel::Ordnung> serviceSeen;
    std::vector<Verarbeitungsinformationsschluessel> processingSeen;
    for (const Schluesselverlust& loss : losses) {
        // A key lost to another extension of the same plugin is still held by that plugin, so it
        // is not reported as held by others.
        if (pluginOf(loss.verlierer) != &plugin || pluginOf(loss.inhaber) == &plugin) {
            continue;
        }
        if (isService(loss)) {
            // insert reports false for a key seen before. The first recorded loss of a key
            // therefore decides under which holder it is counted.
            if (!serviceSeen.insert(serviceKey(loss)).second) {
                continue;
            }
        } else {
            const Verarbeitungsinformationsschluessel key = processingKey(loss);
            if (std::find(processingSeen.begin(), processingSeen.end(), key) !=
                processingSeen.end()) {
                continue;
            }
            processingSeen.push_back(key);
        }
        const std::string reason = holderReason(loss);
        // Rows are grouped by holding plugin and reason text together, so one plugin can appear
        // twice. Two service keys lost to it at an equal version and one processing-information
        // key give a row with 2 keys and a row with 1, and keysLost adds them up to 3.
        const auto same = std::find_if(result.begin(), result.end(), [&](const HeldBy& held) {
            return pluginOf(held.holder) == pluginOf(loss.inhaber) && held.reason == reason;
        });
        if (same != result.end()) {
            ++same->keys;
        } else {
            result.push_back(HeldBy{loss.inhaber, 1, reason, byReadingOrder(loss.grund)});
        }
    }
    return result;
}

// The sum counts no key twice, because heldBy has already dropped the repeats. That makes it
// comparable with keysFiled.
std::size_t KeyClaims::keysLost(const std::vector<HeldBy>& heldBy) {
    std::size_t keys = 0;
    for (const HeldBy& held : heldBy) {
        keys += held.keys;
    }
    return keys;
}

nlohmann::json KeyClaims::toJson(const std::vector<Loser>& losers) {
    nlohmann::json result = nlohmann::json::array();
    for (const Loser& loser : losers) {
        nlohmann::json entry;
        NoltPlugin* const plugin = pluginOf(loser.erweiterung);
        entry["plugin"] = plugin != nullptr ? plugin->getName() : std::string("?");
        // The "library" entry is left out when there is no shared library, so a reader of the JSON
        // must not rely on it.
        if (plugin != nullptr && plugin->getSharedLib() != nullptr) {
            entry["library"] = plugin->getSharedLib()->getName().getString();
        }
        entry["productVersion"] = productVersion(loser.erweiterung);
        // The explanation is repeated in each entry it applies to, so that an entry can be
        // understood alone.
        entry["reason"] = loser.byReadingOrder ? loser.reason + "; " + kReadingOrder : loser.reason;
        entry["byReadingOrder"] = loser.byReadingOrder;
        result.push_back(entry);
    }
    return result;
}

nlohmann::json KeyClaims::toJson(const std::vector<HeldBy>& heldBy) {
    nlohmann::json result = nlohmann::json::array();
    for (const HeldBy& held : heldBy) {
        nlohmann::json entry;
        NoltPlugin* const plugin = pluginOf(held.holder);
        entry["plugin"] = plugin != nullptr ? plugin->getName() : std::string("?");
        if (plugin != nullptr && plugin->getSharedLib() != nullptr) {
            entry["library"] = plugin->getSharedLib()->getName().getString();
        }
        entry["productVersion"] = productVersion(held.holder);
        entry["keys"] = held.keys;
        entry["reason"] = held.reason;
        entry["byReadingOrder"] = held.byReadingOrder;
        result.push_back(entry);
    }
    return result;
}

const char* KeyClaims::readingOrderNote() { return kReadingOrder; }

// False for an empty list. toText leaves the reading order unexplained, and this tells a caller
// whether readingOrderNote() has something to explain.
bool KeyClaims::anyByReadingOrder(const std::vector<Loser>& losers) {
    return std::any_of(losers.begin(), losers.end(),
                       [](const Loser& loser) { return loser.byReadingOrder; });
}

std::string KeyClaims::toText(const std::vector<Loser>& losers) {
    std::string text;
    for (const Loser& loser : losers) {
        NoltPlugin* const plugin = pluginOf(loser.erweiterung);
        // Names and paths come from plugins and the file system, so they pass through forTerminal
        // here. toJson keeps them as they are, since jsonText converts strings when it prints.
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
