// The order in which containers keep case types: numbered case types before named ones, numbers
// by value, names by their lower-cased text byte by byte. Two case types are equal in it exactly
// when Unterfallart's equality says so. The registry's map of processing information and its
// listings, the coverage of service extensions and the host tool order or find case types by it.
//
// Unterfallart's own less-than cannot order a container: it compares by number only when both
// case types have one and by text otherwise, so once numbered and named case types meet it is
// not transitive: 9 < 10 (numbers), 10 < "5x" ('1' before '5'), "5x" < 9 ('5' before '9'). A map
// or sorted array ordered by it takes wrong turns, and then misses or doubles a key.
#ifndef NOLTPLUGIN_DOMAIN_UNTERFALLARTORDNUNG_H
#define NOLTPLUGIN_DOMAIN_UNTERFALLARTORDNUNG_H

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/noltplugin_export.h>

class NOLTPLUGIN_EXPORT UnterfallartOrdnung {
  public:
    // -1, 0 or 1. Allocates nothing. Within one kind this is Unterfallart::compare; a numbered
    // and a named case type are never equal there either, since a number text has no letter
    // that lower-casing could change.
    // Inline for numbers: the registry's maps compare case types at every tree node they pass.
    static int vergleiche(const Unterfallart& a, const Unterfallart& b) {
        const bool nummerA = a.getNummer() != Unterfallart::KEINE_NUMMER;
        const bool nummerB = b.getNummer() != Unterfallart::KEINE_NUMMER;
        if (nummerA != nummerB) {
            return nummerA ? -1 : 1;
        }
        return nummerA ? a.compare(b) : vergleicheNamen(a, b);
    }

    // Two case types without a number: their lower-cased texts byte by byte as unsigned bytes,
    // a proper prefix first.
    static int vergleicheNamen(const Unterfallart& a, const Unterfallart& b);

    bool operator()(const Unterfallart& a, const Unterfallart& b) const {
        return vergleiche(a, b) < 0;
    }
};

#endif
