// Lookup index of the extension registry. The registry keeps its service entries in a map, which
// registration and deregistration edit; after each change the index is rebuilt as a sorted array
// of small records, so that a lookup reads a few contiguous cache lines instead of walking tree
// nodes, and compares case-type names that were lower-cased once when filed. The map and the index
// follow ErweiterungsSchluessel::Ordnung. Used only by NoltErweiterungsManager.
#ifndef NOLTPLUGIN_REGISTRY_ERWEITERUNGSINDEX_H
#define NOLTPLUGIN_REGISTRY_ERWEITERUNGSINDEX_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOlTErweiterung;

class ErweiterungsIndex {
  public:
    // The parts of a key that the order reads, for lookups that copy nothing.
    struct Sicht {
        tag_erweiterung_typ typ;
        std::int32_t jahr;
        const Unterfallart* unterfallart;
    };

    // The map's order, ErweiterungsSchluessel::Ordnung, also against a Sicht.
    struct Ordnung : ErweiterungsSchluessel::Ordnung {
        using is_transparent = void;
        using ErweiterungsSchluessel::Ordnung::operator();
        static int vergleiche(const ErweiterungsSchluessel& a, const Sicht& b) {
            return ErweiterungsSchluessel::Ordnung::vergleiche(
                a.getTyp(), a.getVeranlagungszeitraum().getJahr(), a.getUnterfallart(), b.typ,
                b.jahr, *b.unterfallart);
        }
        bool operator()(const ErweiterungsSchluessel& a, const Sicht& b) const {
            return vergleiche(a, b) < 0;
        }
        bool operator()(const Sicht& a, const ErweiterungsSchluessel& b) const {
            return vergleiche(b, a) > 0;
        }
    };

    // The value of a map entry.
    struct Eintrag {
        NOlTErweiterung* erweiterung;
        // The lower-cased text of a case type without a number; empty for one with a number.
        std::string kleinText;
    };
    using Map = std::map<ErweiterungsSchluessel, Eintrag, Ordnung>;

    // The value stored for a key, with the lowered text its index record points to.
    static Eintrag eintrag(const Unterfallart& unterfallart, NOlTErweiterung* erweiterung);

    // Rebuilds the index from the map, whose entries it then points into. Allocates only when the
    // map has grown beyond every earlier size; if that fails, the index stays as it was.
    void baue(const Map& map);
    void leere();

    // The extension filed under the key, or null. Allocates nothing.
    NOlTErweiterung* finde(tag_erweiterung_typ typ, std::int32_t jahr,
                           const Unterfallart& unterfallart) const;

  private:
    // The start of a lowered text as two words that compare like it: the top bit of the first is
    // set, then come bytes 0 to 6; the second holds bytes 7 to 13 and then the length, or 15 for
    // any longer text; bytes past the end are zero. Words that differ order two texts; equal words
    // mean equal texts unless both are longer than 14 bytes. Most names differ within their first
    // bytes, so a comparison rarely reads the text.
    struct Anfang {
        std::uint64_t fall;
        std::uint64_t mitte;
    };
    static constexpr std::size_t kAnfang = 14;

    struct Satz {
        // Type and year, each with its sign bit flipped, so that one unsigned comparison orders
        // both.
        std::uint64_t typUndJahr;
        // With a number: the number with its sign bit flipped, and mitte 0. Without: the start of
        // the lowered text. Numbers thus come before names, as in UnterfallartOrdnung.
        Anfang anfang;
        // Without a number: the lowered text, held by the map entry.
        const std::string* kleinText;
        NOlTErweiterung* erweiterung;
    };

    static std::uint64_t typUndJahr(std::int32_t typ, std::int32_t jahr);
    static Anfang textAnfang(const char* klein, std::size_t laenge);

    std::vector<Satz> saetze;
};

#endif
