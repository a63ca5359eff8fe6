// The service entries of the extension registry: for each key (type, year of the period, case
// type) the extension that holds it, numbered and named case types in one open-addressing table
// (OpenAddressingTable). A slot holds the extension, the type, the year, the number or where the
// lowered name lies, its length and whether the extension is of the class its type stands for;
// the names of case types without a number are stored lowered, side by side in one buffer, so
// that names that share long prefixes are compared without chasing pointers. Keys are hashed with
// seeds drawn once per process, through products folded to 64 bits, so that neither a plugin nor
// a file can choose case types that fall into one group. Listings in key order
// (ErweiterungsSchluessel::Ordnung) are sorted when asked for. Used only by
// NoltErweiterungsManager (and its tests); private to the framework. Its lookups allocate nothing
// and may run on many threads at once, its changes are exclusive.
#ifndef NOLTPLUGIN_REGISTRY_ERWEITERUNGSINDEX_H
#define NOLTPLUGIN_REGISTRY_ERWEITERUNGSINDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/registry/OpenAddressingTable.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>
#include <noltplugin/support/Bits.h>

class NOlTErweiterung;

class NOLTPLUGIN_EXPORT ErweiterungsIndex {
  public:
    // The seeds of the hash. Each index takes the process's own (drawn from the system's source
    // of randomness once), or, in tests, those given.
    struct Saat {
        std::uint64_t wort[6];
    };
    static const Saat& prozessSaat();

    // The number of a case type, read in place: Unterfallart is standard-layout with the number
    // as its first field (an order shared with plugins), and getNummer() would be a call through
    // the procedure linkage table on every lookup.
    static std::int32_t nummerVon(const Unterfallart& unterfallart) {
        static_assert(std::is_standard_layout<Unterfallart>::value,
                      "the number is read through the case type's address");
        return *reinterpret_cast<const std::int32_t*>(&unterfallart);
    }

    // The case type of a key as equality reads it: the number, or the lowered name, with its hash
    // under the index's seeds. Lowers a name once (into itself up to kPuffer bytes, a longer one
    // piece by piece whenever it is read) and allocates nothing; refers to the case type, which
    // must outlive it, and is good for the index it was made for.
    //
    // Equality is by number when both case types have one and by lowered name otherwise. A
    // numbered case type and one without a number are never equal: a case type with a number has
    // a number text of that value (its decimal text, or the text it was made from), while a name
    // that is a number text belongs only to the value -99, which stands for none ("-99", "-099",
    // ...), and lowering changes no byte of a number text.
    class NOLTPLUGIN_EXPORT Fall {
      public:
        Fall(const ErweiterungsIndex& index, const Unterfallart& unterfallart)
            : unterfallart(unterfallart),
              hash(0),
              nummer(static_cast<std::uint32_t>(nummerVon(unterfallart))),
              art(0),
              ganz(true) {
            if (nummer == static_cast<std::uint32_t>(Unterfallart::KEINE_NUMMER)) {
                benenne(index.saat);
            } else {
                hash = nummer;
            }
        }
        Fall(const Fall&) = delete;
        Fall& operator=(const Fall&) = delete;

      private:
        friend class ErweiterungsIndex;
        static constexpr std::size_t kPuffer = 256;

        // Lowers and hashes the name.
        void benenne(const Saat& saat);

        const Unterfallart& unterfallart;
        // The number, or the hash of the lowered name.
        std::uint64_t hash;
        std::uint32_t nummer;
        // kBenannt and the lowered name's length, or 0 for a number.
        std::uint32_t art;
        // Whether the lowered name is in klein; a longer one is lowered again where it is read.
        bool ganz;
        char klein[kPuffer];
    };

    // A lookup's answer: the extension, and whether it is of the class its type stands for.
    struct Treffer {
        NOlTErweiterung* erweiterung = nullptr;
        bool passt = false;
    };

    // A filed entry as a listing shows it.
    struct Eintrag {
        tag_erweiterung_typ typ;
        std::int32_t jahr;
        bool benannt;
        std::int32_t nummer;
        // The lowered name of a case type without a number.
        const char* name;
        std::size_t nameLaenge;
        NOlTErweiterung* erweiterung;
        bool passt;
    };

    // What one change did, for undoing it: the key, and the extension it pointed to before (null
    // when the change made the entry).
    class Vermerk {
      private:
        friend class ErweiterungsIndex;
        std::uint64_t hash;
        std::int32_t typ;
        std::int32_t jahr;
        std::uint32_t fall;
        // That of the slot, with kPasst as it was.
        std::uint32_t art;
        NOlTErweiterung* erweiterung;
    };

    ErweiterungsIndex() : ErweiterungsIndex(prozessSaat()) {}
    explicit ErweiterungsIndex(const Saat& saat) : saat(saat) {}
    ErweiterungsIndex(const ErweiterungsIndex&) = delete;
    ErweiterungsIndex& operator=(const ErweiterungsIndex&) = delete;

    std::size_t size() const { return tabelle.size(); }
    bool empty() const { return tabelle.empty(); }

    // The entry under the key, else the one under the key with rueckfallJahr; both null if there
    // is none. Allocates nothing.
    Treffer finde(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                  std::int32_t rueckfallJahr) const;
    // The entry under the key; null if there is none.
    Treffer finde(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall) const;
    // The same as finde(typ, jahr, Fall(*this, unterfallart), rueckfallJahr): inline for a case
    // type with a number, which needs no Fall, out of line for a name.
    Treffer finde(const tag_erweiterung_typ typ, const std::int32_t jahr,
                  const Unterfallart& unterfallart, const std::int32_t rueckfallJahr) const {
        const std::int32_t nummer = nummerVon(unterfallart);
        if (nummer == Unterfallart::KEINE_NUMMER) {
            return findeName(typ, jahr, unterfallart, rueckfallJahr);
        }
        const std::size_t stelle = sucheNummer(typ, jahr, nummer);
        if (stelle != tabelle.npos) {
            return treffer(stelle);
        }
        return jahr != rueckfallJahr ? findeNummer(typ, rueckfallJahr, nummer) : Treffer{};
    }

    // Files the extension under a key that holds none (see finde). Either files it or, failing
    // for lack of memory, throws std::bad_alloc and changes nothing.
    Vermerk fuegeEin(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                     NOlTErweiterung* erweiterung, bool passt);
    // Makes room for this many more entries at once, as far as memory allows; changes no entry.
    void reserviere(std::size_t weitere) noexcept;
    // Points the entry filed under the key to another extension.
    Vermerk ersetze(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                    NOlTErweiterung* erweiterung, bool passt);
    // Removes the entry under the key if there is one and (unless nurVon is null) it points to
    // nurVon; true when it removed one. Allocates nothing.
    bool entferne(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                  const NOlTErweiterung* nurVon);

    // Where the names end, taken before a series of changes; undo() goes back to it.
    std::size_t namensMarke() const { return namen.size(); }
    // Undoes the changes of the records, the last one first; none may have been made before the
    // mark, and no other change since. Allocates nothing.
    void undo(const std::vector<Vermerk>& vermerke, std::size_t marke) noexcept;
    // Gives the room of removed names back when they take more than the names still filed; keeps
    // things as they are when memory for that is lacking.
    void verdichte() noexcept;

    // The entries in key order, all of them or those of one type.
    std::vector<Eintrag> geordnet() const;
    std::vector<Eintrag> geordnet(tag_erweiterung_typ typ) const;

    void leere() noexcept;

    // For the tests: the slots and the slots of removed entries; the bytes the names take and
    // how many of them belong to no entry; the groups that a search for the key reads when the
    // key is not filed; and the key's hash.
    std::size_t plaetze() const { return tabelle.capacity(); }
    std::size_t entferntePlaetze() const { return tabelle.removedSlots(); }
    std::size_t namensBytes() const { return namen.size(); }
    std::size_t freieNamensBytes() const { return namenFrei; }
    std::size_t suchlaenge(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall) const;
    std::uint64_t hashVon(const tag_erweiterung_typ typ, const std::int32_t jahr,
                          const Fall& fall) const {
        return schluesselHash(typ, jahr, fall.hash);
    }

  private:
    struct Platz {
        NOlTErweiterung* erweiterung;
        std::int32_t typ;
        std::int32_t jahr;
        // The number, or where the lowered name begins in namen.
        std::uint32_t fall;
        // kBenannt and the lowered name's length (0 for a number), and kPasst.
        std::uint32_t art;
    };
    static constexpr std::uint32_t kBenannt = 0x80000000u;
    static constexpr std::uint32_t kPasst = 0x40000000u;
    // The bits of art that hold the length; a name of kLaenge bytes or more is never filed.
    static constexpr std::uint32_t kLaenge = 0x3FFFFFFFu;

    // Two 32-bit fields as one word, in the order they lie in a slot.
    static std::uint64_t paar(const std::int32_t erstes, const std::uint32_t zweites) {
        const std::uint32_t teile[2] = {static_cast<std::uint32_t>(erstes), zweites};
        std::uint64_t wort = 0;
        std::memcpy(&wort, teile, sizeof wort);
        return wort;
    }
    // The slot's word of two fields from offset on.
    static std::uint64_t paarAb(const Platz& platz, const std::size_t offset) {
        std::uint64_t wort = 0;
        std::memcpy(&wort, reinterpret_cast<const unsigned char*>(&platz) + offset, sizeof wort);
        return wort;
    }

    // The hash of a key from its type, year and the hash of its case type.
    std::uint64_t schluesselHash(const std::int32_t typ, const std::int32_t jahr,
                                 const std::uint64_t fallHash) const {
        const std::uint64_t typUndJahr =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(typ)) << 32) |
            static_cast<std::uint32_t>(jahr);
        return nolt::util::bits::multiplyFold(typUndJahr ^ saat.wort[4], fallHash ^ saat.wort[5]);
    }
    std::uint64_t schluesselHash(const Platz& platz) const;
    bool gleicherName(const Platz& platz, const Fall& fall) const;
    Treffer treffer(const std::size_t stelle) const {
        if (stelle == tabelle.npos) {
            return Treffer{nullptr, false};
        }
        const Platz& platz = tabelle.at(stelle);
        return Treffer{platz.erweiterung, (platz.art & kPasst) != 0};
    }
    // The slot of a numbered key, or npos.
    std::size_t sucheNummer(const tag_erweiterung_typ typ, const std::int32_t jahr,
                            const std::int32_t nummer) const {
        const std::uint64_t typUndJahr = paar(typ, static_cast<std::uint32_t>(jahr));
        const std::uint64_t fallUndArt = paar(nummer, 0);
        const std::uint64_t maske = ~paar(0, kPasst);
        return tabelle.find(schluesselHash(typ, jahr, static_cast<std::uint32_t>(nummer)),
                            [=](const Platz& platz) {
                                return paarAb(platz, offsetof(Platz, typ)) == typUndJahr &&
                                       (paarAb(platz, offsetof(Platz, fall)) & maske) == fallUndArt;
                            });
    }
    // Out of line: the fallback of a numbered lookup, and every named one.
    [[gnu::noinline]] Treffer findeNummer(tag_erweiterung_typ typ, std::int32_t jahr,
                                          std::int32_t nummer) const;
    [[gnu::noinline]] Treffer findeName(tag_erweiterung_typ typ, std::int32_t jahr,
                                        const Unterfallart& unterfallart,
                                        std::int32_t rueckfallJahr) const;
    // The slot of the key, or npos.
    std::size_t suche(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall) const;
    std::size_t suche(const Vermerk& vermerk) const;
    void raeume(std::size_t stelle) noexcept;
    std::vector<Eintrag> geordnet(bool alle, tag_erweiterung_typ typ) const;

    Saat saat;
    OpenAddressingTable<Platz> tabelle;
    // The lowered names, each once per entry, and how many of their bytes belong to no entry.
    std::vector<char> namen;
    std::size_t namenFrei = 0;
};

// Inline: the lookups of the registry's queries.

inline std::size_t ErweiterungsIndex::suche(const tag_erweiterung_typ typ, const std::int32_t jahr,
                                            const Fall& fall) const {
    // Type and year, then the number (or the name's place, not compared) and the kind with the
    // name's length, each pair as one word.
    static_assert(std::is_standard_layout<Platz>::value &&
                      offsetof(Platz, jahr) == offsetof(Platz, typ) + 4 &&
                      offsetof(Platz, art) == offsetof(Platz, fall) + 4,
                  "pairs of a slot's fields are read as one word");
    const std::uint64_t typUndJahr = paar(typ, static_cast<std::uint32_t>(jahr));
    const bool benannt = fall.art != 0;
    const std::uint64_t fallUndArt =
        benannt ? paar(0, fall.art) : paar(static_cast<std::int32_t>(fall.nummer), 0);
    const std::uint64_t maske = ~paar(benannt ? -1 : 0, kPasst);
    return tabelle.find(schluesselHash(typ, jahr, fall.hash), [&](const Platz& platz) {
        return paarAb(platz, offsetof(Platz, typ)) == typUndJahr &&
               (paarAb(platz, offsetof(Platz, fall)) & maske) == fallUndArt &&
               (!benannt || gleicherName(platz, fall));
    });
}

inline ErweiterungsIndex::Treffer ErweiterungsIndex::finde(const tag_erweiterung_typ typ,
                                                           const std::int32_t jahr,
                                                           const Fall& fall,
                                                           const std::int32_t rueckfallJahr) const {
    std::size_t stelle = suche(typ, jahr, fall);
    if (stelle == tabelle.npos && jahr != rueckfallJahr) {
        stelle = suche(typ, rueckfallJahr, fall);
    }
    return treffer(stelle);
}

#endif
