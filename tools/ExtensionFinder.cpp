/*
 * Answers which extension the registry serves for a query and how it was reached. find() makes the
 * registry lookup that fits the queried type and then tests whether the exact key is filed, which
 * tells a direct hit from the fallback. answer() builds on that result: it writes query, extension
 * and fallback into JSON and text side by side, then adds the other claimants from otherClaims().
 * That last step needs the fallback flag, since the flag decides which key's claims count.
 */
#include "ExtensionFinder.h"

#include <sstream>

#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>

#include "KeyClaims.h"
#include "KeyInventory.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

ExtensionFinder::ExtensionFinder(NoltErweiterungsManager& registry_) : registry(registry_) {}

// The lookups return an extension but not the key it was found under, so the fallback is inferred:
// something was served, yet the key with the asked year is not filed. With an extension filed for
// the not-set period alone, a query for 2020 gets that extension, isFiled() is false for the 2020
// key, and fallback becomes true. When nothing serves, fallback stays false.
ExtensionFinder::Result ExtensionFinder::find(const RegistryQuery& query) const {
    Result result;
    const Unterfallart& unterfallart = query.getUnterfallart();
    const Veranlagungszeitraum& zeitraum = query.getVeranlagungszeitraum();
    const KeyInventory keys(registry);
    switch (query.getTyp()) {
        case NOLT_CHECK_SERVICE_ERWEITERUNG:
            result.erweiterung =
                registry.findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                    unterfallart, zeitraum);
            break;
        case NOLT_UFA_DATEN_SERVICE_ERWEITERUNG:
            result.erweiterung =
                registry.findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                    unterfallart, zeitraum);
            break;
        case NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG:
            result.erweiterung =
                registry.findeDruckvorlagenServiceErweiterung(unterfallart, zeitraum);
            break;
        case NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG:
            result.erweiterung = registry.findeVerarbeitungsinformationserweiterung(
                query.getVerfahren(), query.getDatenart(), unterfallart, zeitraum);
            if (result.erweiterung != nullptr) {
                // Keys of this type also carry procedure and data type, so the general test after
                // the switch does not fit; this case makes its own and returns.
                result.fallback = !keys.isFiled(Verarbeitungsinformationsschluessel(
                    query.getTyp(), query.getVerfahren(), query.getDatenart(), unterfallart,
                    zeitraum));
            }
            return result;
        default:
            return result;
    }
    if (result.erweiterung != nullptr) {
        result.fallback =
            !keys.isFiled(ErweiterungsSchluessel(query.getTyp(), unterfallart, zeitraum));
    }
    return result;
}

std::string ExtensionFinder::describe(const NOlTErweiterung& erweiterung) {
    std::ostringstream text;
    text << getErweiterungsTypName(erweiterung.getTyp());
    // The plugin and its shared library may each be null; the text then ends before the missing
    // part.
    if (NoltPlugin* const plugin = erweiterung.getPlugin()) {
        text << " of plugin " << plugin->getName();
        if (plugin->getSharedLib() != nullptr) {
            text << " (" << plugin->getSharedLib()->getName().getString() << ')';
        }
    }
    return text.str();
}

nlohmann::json ExtensionFinder::describeJson(const NOlTErweiterung& erweiterung) {
    nlohmann::json json;
    json["type"] = getErweiterungsTypName(erweiterung.getTyp());
    json["typeWord"] = RegistryQuery::typeName(erweiterung.getTyp());
    if (NoltPlugin* const plugin = erweiterung.getPlugin()) {
        json["plugin"] = plugin->getName();
        if (plugin->getSharedLib() != nullptr) {
            json["library"] = plugin->getSharedLib()->getName().getString();
        }
    }
    // The factory name comes from the service class; for another kind of extension the cast gives
    // null and the field is left out.
    if (const auto* const service = dynamic_cast<const NOlTServiceErweiterung*>(&erweiterung)) {
        json["factory"] = service->getServiceFactoryName();
    }
    return json;
}

std::vector<KeyClaims::Loser> ExtensionFinder::otherClaims(const RegistryQuery& query,
                                                           const bool fallback) const {
    const KeyClaims claims(registry);
    // After a fallback the claims are looked up under the not-set period, because that key served;
    // the key of the asked year is not filed.
    const Veranlagungszeitraum& zeitraum =
        fallback ? VZ_NICHT_GESETZT : query.getVeranlagungszeitraum();
    if (query.getTyp() == NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG) {
        return claims.losers(Verarbeitungsinformationsschluessel(
            query.getTyp(), query.getVerfahren(), query.getDatenart(), query.getUnterfallart(),
            zeitraum));
    }
    return claims.losers(ErweiterungsSchluessel(query.getTyp(), query.getUnterfallart(), zeitraum));
}

Answer ExtensionFinder::answer(const RegistryQuery& query) const {
    Answer answer;
    const Result result = find(query);
    answer.json["query"] = query.describe();
    answer.json["found"] = result.erweiterung != nullptr;
    if (result.erweiterung == nullptr) {
        // Text is escaped for the terminal, while the JSON fields take the same strings as they
        // are.
        answer.text = "No extension serves " + platform::forTerminal(query.describe()) + "\n";
        answer.exitCode = 1;
        return answer;
    }
    answer.json["extension"] = describeJson(*result.erweiterung);
    answer.json["fallback"] = result.fallback;
    std::ostringstream text;
    text << platform::forTerminal(query.describe()) << " is served by "
         << platform::forTerminal(describe(*result.erweiterung)) << '\n';
    if (result.fallback) {
        text << "    through the not-set period fallback: nothing is filed for year "
             << query.getVeranlagungszeitraum().getJahr() << '\n';
    }
    const std::vector<KeyClaims::Loser> losers = otherClaims(query, result.fallback);
    answer.json["alsoFiledBy"] = KeyClaims::toJson(losers);
    text << KeyClaims::toText(losers);
    if (KeyClaims::anyByReadingOrder(losers)) {
        text << "    (" << KeyClaims::readingOrderNote() << ")\n";
    }
    answer.text = text.str();
    return answer;
}

}  // namespace host
}  // namespace nolt
