// The service entries of the extension registry: for each key (type, year of the period, case
// type) the extension that holds it. An open-addressing hash table keeps the entries in its slots
// and one control byte per slot (free, removed, or seven bits of the key's hash) in an array of
// its own, which a lookup reads eight at a time, so that it compares only the slots that may hold
// the key. The names of case types without a number are stored lowered, side by side in one
// buffer, so that names that share long prefixes are compared without chasing pointers. Listings
// in key order (ErweiterungsSchluessel::Ordnung) are sorted when asked for. Used only by
// NoltErweiterungsManager; its lookups allocate nothing and may run on many threads at once, its
// changes are exclusive.
#ifndef NOLTPLUGIN_REGISTRY_ERWEITERUNGSINDEX_H
#define NOLTPLUGIN_REGISTRY_ERWEITERUNGSINDEX_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/noltplugin_export.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

class NOlTErweiterung;

class ErweiterungsIndex {
  public:
    // The case type of a key as equality reads it: the number, or the lowered name, with its hash.
    // Lowers a name once (into itself up to kPuffer bytes, a longer one piece by piece whenever it
    // is read) and allocates nothing; refers to the case type, which must outlive it.
    //
    // Equality is by number when both case types have one and by lowered name otherwise. A
    // numbered case type and one without a number are never equal, so the hash may take the
    // number of the one and the name of the other: a case type with a number has a number text
    // of that value (its decimal text, or the text it was made from), while a name that is a
    // number text belongs only to the value -99, which stands for none ("-99", "-099", ...), and
    // lowering changes no byte of a number text.
    class Fall {
      public:
        explicit Fall(const Unterfallart& unterfallart)
            : unterfallart(unterfallart),
              hash(0),
              nummer(static_cast<std::uint32_t>(unterfallart.getNummer())),
              art(0),
              ganz(true) {
            if (nummer == static_cast<std::uint32_t>(Unterfallart::KEINE_NUMMER)) {
                benenne();
            } else {
                hash = zahlHash(nummer);
            }
        }
        Fall(const Fall&) = delete;
        Fall& operator=(const Fall&) = delete;

      private:
        friend class ErweiterungsIndex;
        static constexpr std::size_t kPuffer = 256;

        // Lowers and hashes the name.
        void benenne();

        const Unterfallart& unterfallart;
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
        NOlTErweiterung* erweiterung;
        bool passt;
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
        std::uint32_t pruef;
        std::int32_t typ;
        std::int32_t jahr;
        std::uint32_t fall;
        // That of the slot, with kPasst as it was.
        std::uint32_t art;
        NOlTErweiterung* erweiterung;
    };

    ErweiterungsIndex() = default;
    ErweiterungsIndex(const ErweiterungsIndex&) = delete;
    ErweiterungsIndex& operator=(const ErweiterungsIndex&) = delete;

    std::size_t size() const { return anzahl; }
    bool empty() const { return anzahl == 0; }

    // The entry under the key, else the one under the key with rueckfallJahr; both null if there
    // is none. Allocates nothing.
    Treffer finde(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                  std::int32_t rueckfallJahr) const;
    // The entry under the key; null if there is none.
    Treffer finde(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall) const;

    // Files the extension under a key that holds none (see finde). Either files it or, failing
    // for lack of memory, throws std::bad_alloc and changes nothing.
    Vermerk fuegeEin(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                     NOlTErweiterung* erweiterung, bool passt);
    // Points the entry filed under the key to another extension.
    Vermerk ersetze(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                    NOlTErweiterung* erweiterung, bool passt);
    // Removes the entry under the key if there is one and (unless nurVon is null) it points to
    // nurVon. Allocates nothing.
    void entferne(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall,
                  const NOlTErweiterung* nurVon);

    // Where the names end, taken before a series of changes; undo() goes back to it.
    std::size_t namensMarke() const { return namen.size(); }
    // Undoes the changes of the records, the last one first; none may have been made before the
    // mark, and no other change since. Allocates nothing.
    void undo(const std::vector<Vermerk>& vermerke, std::size_t marke) noexcept;
    // Gives the room of removed names back when they take more than the names still filed; keeps
    // things as they are when memory for that is lacking.
    void verdichte() noexcept;

    // The entries in key order, all of them (exported for the tests) or those of one type.
    NOLTPLUGIN_EXPORT std::vector<Eintrag> geordnet() const;
    std::vector<Eintrag> geordnet(tag_erweiterung_typ typ) const;

    void leere() noexcept;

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
    static constexpr std::size_t kGruppe = 8;
    static constexpr std::size_t kNirgends = static_cast<std::size_t>(-1);
    // Control bytes: a full slot holds seven bits of its key's hash.
    static constexpr unsigned char kFrei = 0x80;
    static constexpr unsigned char kEntfernt = 0xFE;
    static constexpr std::uint64_t kEinsen = 0x0101010101010101ULL;
    static constexpr std::uint64_t kHoch = 0x8080808080808080ULL;

    // The slots of a group whose control byte may be the tag: every one that is, and now and then
    // one more full slot (the borrow of the test); never a free or removed one.
    static std::uint64_t moeglich(const std::uint64_t gruppe, const unsigned char tag) {
        const std::uint64_t x = gruppe ^ (kEinsen * tag);
        return (x - kEinsen) & ~x & kHoch;
    }
    static std::uint64_t frei(const std::uint64_t gruppe) {
        return gruppe & ~(gruppe << 6) & kHoch;
    }
    static std::uint64_t freiOderEntfernt(const std::uint64_t gruppe) {
        return gruppe & ~(gruppe << 7) & kHoch;
    }
    // The slot within its group of the lowest flagged control byte.
    static std::size_t erstes(const std::uint64_t maske) {
        return static_cast<std::size_t>(__builtin_ctzll(maske)) >> 3;
    }

    // The upper half of a key's hash: its top bits choose the group where the key's search starts,
    // its low seven bits are the control byte of the key's slot.
    static std::uint32_t pruefwert(const std::int32_t typ, const std::int32_t jahr,
                                   const std::uint64_t fallHash) {
        const std::uint64_t typUndJahr =
            (static_cast<std::uint64_t>(static_cast<std::uint32_t>(typ)) << 32) |
            static_cast<std::uint32_t>(jahr);
        // The top bits of a product depend on every bit of its factors.
        return static_cast<std::uint32_t>(
            ((fallHash ^ (typUndJahr * 0xD6E8FEB86659FD93ULL)) * 0xFF51AFD7ED558CCDULL) >> 32);
    }
    static std::uint64_t zahlHash(std::uint32_t nummer) { return nummer * 0x9E3779B97F4A7C15ULL; }
    std::uint32_t pruefwert(const Platz& platz) const;
    std::size_t ersteGruppe(const std::uint32_t pruef) const {
        return static_cast<std::size_t>(pruef >> (35 - bits));
    }
    std::uint64_t gruppe(const std::size_t nummer) const {
        // Byte i of the group is byte i of the word, whatever the machine's byte order.
        std::uint64_t w = 0;
        std::memcpy(&w, kontrolle.data() + nummer * kGruppe, sizeof w);
        return __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? w : __builtin_bswap64(w);
    }
    bool gleicherName(const Platz& platz, const Fall& fall) const;
    // The slot of the key, or npos.
    std::size_t suche(tag_erweiterung_typ typ, std::int32_t jahr, const Fall& fall) const;
    std::size_t suche(const Vermerk& vermerk) const;
    // A slot for a new key with this hash: the first free or removed one of its search.
    std::size_t freierPlatz(std::uint32_t pruef) const;
    void belege(std::size_t stelle, std::uint32_t pruef, const Platz& platz);
    // Makes room for one more entry: a table twice as large, or the same size without removed
    // slots.
    void wachse();
    void raeume(std::size_t stelle) noexcept;
    std::vector<Eintrag> geordnet(bool alle, tag_erweiterung_typ typ) const;

    std::vector<Platz> plaetze;
    std::vector<unsigned char> kontrolle;
    // log2 of plaetze.size() (0 while there are no slots, else at least 4).
    unsigned bits = 0;
    std::size_t gruppenMaske = 0;
    std::size_t anzahl = 0;
    std::size_t entfernt = 0;
    // The lowered names, each once per entry, and how many of their bytes belong to no entry.
    std::vector<char> namen;
    std::size_t namenFrei = 0;
};

// Inline: the lookups of the registry's queries.

inline std::size_t ErweiterungsIndex::suche(const tag_erweiterung_typ typ, const std::int32_t jahr,
                                            const Fall& fall) const {
    if (anzahl == 0) {
        return kNirgends;
    }
    const std::uint32_t pruef = pruefwert(typ, jahr, fall.hash);
    const auto tag = static_cast<unsigned char>(pruef & 0x7Fu);
    for (std::size_t g = ersteGruppe(pruef);; g = (g + 1) & gruppenMaske) {
        const std::uint64_t w = gruppe(g);
        for (std::uint64_t m = moeglich(w, tag); m != 0; m &= m - 1) {
            const std::size_t stelle = g * kGruppe + erstes(m);
            const Platz& platz = plaetze[stelle];
            if (platz.typ == typ && platz.jahr == jahr && (platz.art & ~kPasst) == fall.art &&
                (fall.art == 0 ? platz.fall == fall.nummer : gleicherName(platz, fall))) {
                return stelle;
            }
        }
        if (frei(w) != 0) {
            return kNirgends;
        }
    }
}

inline ErweiterungsIndex::Treffer ErweiterungsIndex::finde(const tag_erweiterung_typ typ,
                                                           const std::int32_t jahr,
                                                           const Fall& fall,
                                                           const std::int32_t rueckfallJahr) const {
    std::size_t stelle = suche(typ, jahr, fall);
    if (stelle == kNirgends && jahr != rueckfallJahr) {
        stelle = suche(typ, rueckfallJahr, fall);
    }
    if (stelle == kNirgends) {
        return Treffer{nullptr, false};
    }
    return Treffer{plaetze[stelle].erweiterung, (plaetze[stelle].art & kPasst) != 0};
}

#endif
