/*
 * Keeps, for each contested key, its losses in the order they were recorded, in two maps: one
 * ordered by the parts of a service key, one by the address of a registry entry. Both vermerke()
 * overloads return a Vermerk that names the list that grew and tells whether that list was new,
 * and undo() needs nothing else to take the loss back. The vergiss() overloads drop a whole list
 * or one extension's share of it. A list that becomes empty leaves its map, so a key that is
 * present has at least one loss.
 */
#include <noltplugin/registry/Schluesselstreit.h>

#include <algorithm>
#include <utility>

// The reason is not compared: with a loss of A to B on record, a second one of A to B counts as
// known even if its grund differs.
bool Schluesselstreit::vermerkt(const std::vector<Verlust>& verluste, const Verlust& verlust) {
    return std::any_of(verluste.begin(), verluste.end(), [&verlust](const Verlust& v) {
        return v.verlierer == verlust.verlierer && v.gegen == verlust.gegen;
    });
}

void Schluesselstreit::vergissIn(std::vector<Verlust>& verluste,
                                 const NOlTErweiterung* const erweiterung) {
    verluste.erase(
        std::remove_if(verluste.begin(), verluste.end(),
                       [erweiterung](const Verlust& v) { return v.verlierer == erweiterung; }),
        verluste.end());
    // The surviving losses must not keep the pointer: it would dangle, and vermerkt() could take a
    // later extension at the same address for the one that is gone.
    for (Verlust& v : verluste) {
        if (v.gegen == erweiterung) {
            v.gegen = nullptr;
        }
    }
}

Schluesselstreit::Vermerk Schluesselstreit::vermerke(const tag_erweiterung_typ typ,
                                                     const Unterfallart& unterfallart,
                                                     const Veranlagungszeitraum& zeitraum,
                                                     const Verlust& verlust) {
    Vermerk vermerk;
    // Only the year of the period takes part in the lookup, so two periods of one year share a
    // record, and the stored key keeps the period of the first contest.
    const auto gefunden = dienste.find(DienstSicht{typ, zeitraum.getJahr(), unterfallart});
    if (gefunden == dienste.end()) {
        // The loss is made before the record, so that a failure leaves no empty record behind.
        std::vector<Verlust> verluste{verlust};
        vermerk.dienst =
            dienste
                .emplace(ErweiterungsSchluessel(typ, unterfallart, zeitraum), std::move(verluste))
                .first;
        vermerk.neu = true;
    } else if (vermerkt(gefunden->second, verlust)) {
        // The Vermerk still says Art::nichts here, so undoing it leaves the earlier loss in place.
        return vermerk;
    } else {
        gefunden->second.push_back(verlust);
        vermerk.dienst = gefunden;
    }
    vermerk.art = Vermerk::Art::dienst;
    return vermerk;
}

Schluesselstreit::Vermerk Schluesselstreit::vermerke(
    const Verarbeitungsinformationsschluessel* const eintrag, const Verlust& verlust) {
    Vermerk vermerk;
    const auto gefunden = verarbeitungen.find(eintrag);
    if (gefunden == verarbeitungen.end()) {
        std::vector<Verlust> verluste{verlust};
        vermerk.verarbeitung = verarbeitungen.emplace(eintrag, std::move(verluste)).first;
        vermerk.neu = true;
    } else if (vermerkt(gefunden->second, verlust)) {
        return vermerk;
    } else {
        gefunden->second.push_back(verlust);
        vermerk.verarbeitung = gefunden;
    }
    vermerk.art = Vermerk::Art::verarbeitung;
    return vermerk;
}

void Schluesselstreit::undo(const Vermerk& vermerk) noexcept {
    switch (vermerk.art) {
        case Vermerk::Art::nichts:
            break;
        case Vermerk::Art::dienst:
            if (vermerk.neu) {
                dienste.erase(vermerk.dienst);
            } else {
                // Takes the last loss, whichever it is, hence the newest-first order of undoing.
                // The iterator stays valid while other keys come and go, since a map does not move
                // its nodes.
                vermerk.dienst->second.pop_back();
            }
            break;
        case Vermerk::Art::verarbeitung:
            if (vermerk.neu) {
                verarbeitungen.erase(vermerk.verarbeitung);
            } else {
                vermerk.verarbeitung->second.pop_back();
            }
            break;
    }
}

void Schluesselstreit::vergiss(const DienstSicht& schluessel) noexcept {
    // The ordering lets find() compare the view directly, so no ErweiterungsSchluessel has to be
    // built in this noexcept method.
    const auto gefunden = dienste.find(schluessel);
    if (gefunden != dienste.end()) {
        dienste.erase(gefunden);
    }
}

void Schluesselstreit::vergiss(const Verarbeitungsinformationsschluessel* const eintrag) noexcept {
    verarbeitungen.erase(eintrag);
}

void Schluesselstreit::vergiss(const DienstSicht& schluessel,
                               const NOlTErweiterung* const erweiterung) noexcept {
    const auto gefunden = dienste.find(schluessel);
    if (gefunden == dienste.end()) {
        return;
    }
    vergissIn(gefunden->second, erweiterung);
    if (gefunden->second.empty()) {
        dienste.erase(gefunden);
    }
}

void Schluesselstreit::vergiss(const Verarbeitungsinformationsschluessel* const eintrag,
                               const NOlTErweiterung* const erweiterung) noexcept {
    const auto gefunden = verarbeitungen.find(eintrag);
    if (gefunden == verarbeitungen.end()) {
        return;
    }
    vergissIn(gefunden->second, erweiterung);
    if (gefunden->second.empty()) {
        verarbeitungen.erase(gefunden);
    }
}

const std::vector<Schluesselstreit::Verlust>* Schluesselstreit::verluste(
    const Verarbeitungsinformationsschluessel* const eintrag) const {
    const auto gefunden = verarbeitungen.find(eintrag);
    // The pointer leads into the map and is valid until the entry's record is dropped.
    return gefunden == verarbeitungen.end() ? nullptr : &gefunden->second;
}
