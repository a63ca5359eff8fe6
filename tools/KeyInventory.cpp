/*
 * Builds a list of filed keys with their holders from a registry that can be asked for the holder
 * of a service key but does not list such keys. The static walks go from plugins to their
 * extensions and on to the case types and periods these cover, and the constructor uses the
 * resulting claims as questions to the registry. Processing-information keys need no walk. The
 * result is a snapshot with plain pointers to extensions, so it does not follow later changes and
 * must not outlive the plugins.
 */
#include "KeyInventory.h"

#include <algorithm>

#include <noltplugin/extensions/NOlTUaVzServiceErweiterung.h>
#include <noltplugin/plugin/NoltPluginV1.h>

namespace nolt {
namespace host {

namespace {

// The holder of a key that is filed exactly, so the lookup's fallback does not come into play.
NOlTErweiterung* holderOf(const NoltErweiterungsManager& registry, const tag_erweiterung_typ typ,
                          const Unterfallart& unterfallart, const Veranlagungszeitraum& zeitraum) {
    // The lookup is a template on the extension class, so the type known at run time has to be
    // mapped to a class here. A type without a case gives null, and the constructor then leaves
    // its keys out of the inventory.
    switch (typ) {
        case NOLT_CHECK_SERVICE_ERWEITERUNG:
            return registry.findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                unterfallart, zeitraum);
        case NOLT_UFA_DATEN_SERVICE_ERWEITERUNG:
            return registry.findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                unterfallart, zeitraum);
        case NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG:
            return registry.findeDruckvorlagenServiceErweiterung(unterfallart, zeitraum);
        default:
            return nullptr;
    }
}

}  // namespace

void KeyInventory::forEachExtension(NoltErweiterungsManager& registry,
                                    const std::function<void(NOlTErweiterung*)>& visit) {
    for (NoltPlugin* const plugin : registry.getPluginManager().getRegistriertePlugins()) {
        // listeErweiterungen is called through NoltPluginV1, so a plugin of another kind is passed
        // over without an error.
        if (const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin)) {
            for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
                visit(erweiterung);
            }
        }
    }
}

void KeyInventory::forEachServiceClaim(
    NoltErweiterungsManager& registry,
    const std::function<void(NOlTErweiterung*, const ErweiterungsSchluessel&)>& visit) {
    forEachExtension(registry, [&visit](NOlTErweiterung* const erweiterung) {
        const auto* const uavz = dynamic_cast<const NOlTUaVzServiceErweiterung*>(erweiterung);
        if (uavz == nullptr) {
            return;
        }
        for (const auto& [unterfallart, zeitraeume] :
             uavz->getVeranlagungszeitraumUnterfallartMap()) {
            // Two case types with three periods each give six visits. Claims that lost and claims
            // that repeat are visited too, so a caller that needs distinct keys must remove
            // duplicates itself.
            for (const Veranlagungszeitraum& zeitraum : zeitraeume) {
                visit(erweiterung, ErweiterungsSchluessel(uavz->getTyp(), unterfallart, zeitraum));
            }
        }
    });
}

KeyInventory::KeyInventory(NoltErweiterungsManager& registry) {
    forEachServiceClaim(
        registry, [this, &registry](NOlTErweiterung*, const ErweiterungsSchluessel& key) {
            // Several extensions can claim one key. Its holder is looked up at the first claim,
            // and later claims are skipped.
            if (service.count(key) != 0) {
                return;
            }
            // The visiting extension may have lost the key, so the holder comes from the registry
            // and the callback's own argument stays unnamed.
            NOlTErweiterung* const holder = holderOf(registry, key.getTyp(), key.getUnterfallart(),
                                                     key.getVeranlagungszeitraum());
            if (holder != nullptr) {
                service.emplace(key, holder);
            }
        });
    for (const Verarbeitungsinformationsschluessel& key :
         registry.getVerarbeitungsinformationsschluessel()) {
        processing.emplace_back(key, registry.findeVerarbeitungsinformationserweiterung(
                                         key.getVerfahren(), key.getDatenart(),
                                         key.getUnterfallart(), key.getVeranlagungszeitraum()));
    }
}

bool KeyInventory::isFiled(const ErweiterungsSchluessel& key) const {
    return service.count(key) != 0;
}

bool KeyInventory::isFiled(const Verarbeitungsinformationsschluessel& key) const {
    return std::any_of(processing.begin(), processing.end(),
                       [&key](const auto& entry) { return entry.first == key; });
}

}  // namespace host
}  // namespace nolt
