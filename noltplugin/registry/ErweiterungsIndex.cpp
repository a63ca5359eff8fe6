/*
 * Files, finds, replaces and removes extensions in a hash table whose slots refer to lowered names
 * in one shared byte buffer. A key goes through Fall, which lowers and hashes a name;
 * schluesselHash() then mixes in type and year, and suche() confirms a candidate by its fields
 * and, for a name, by its bytes. Slots are hashed again from the stored bytes, so the two ways of
 * hashing a name, in pieces and whole, must agree. fuegeEin() and ersetze() return records that
 * undo() can take back as long as neither entferne() nor verdichte() ran in between.
 */
#include <noltplugin/registry/ErweiterungsIndex.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

#include <noltplugin/domain/LowerCase.h>

using nolt::util::bits::loadLittle32;
using nolt::util::bits::loadLittle64;
using nolt::util::bits::multiplyFold;

namespace {

// memcpy allows any alignment. The value depends on the machine's byte order, which is enough for
// a test of equality but not for the hash; that uses loadLittle64().
std::uint64_t wort(const char* const acht) {
    std::uint64_t w = 0;
    std::memcpy(&w, acht, sizeof w);
    return w;
}

std::uint32_t halbwort(const char* const vier) {
    std::uint32_t w = 0;
    std::memcpy(&w, vier, sizeof w);
    return w;
}

// Byte ranges of equal length; short names are the rule, so this is done here rather than by a
// call of memcmp.
bool gleicheBytes(const char* const a, const char* const b, const std::size_t n) {
    if (n >= 8) {
        // Stops before the last one to eight bytes, which the load ending at the last byte covers,
        // overlapping if need be: for n = 20 the words begin at 0, 8 and 12, for n = 8 only at 0.
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (wort(a + i) != wort(b + i)) {
                return false;
            }
        }
        return wort(a + n - 8) == wort(b + n - 8);
    }
    // The two loads overlap below eight bytes: n = 5 compares bytes 0 to 3 and 1 to 4.
    if (n >= 4) {
        return halbwort(a) == halbwort(b) && halbwort(a + n - 4) == halbwort(b + n - 4);
    }
    // First, middle and last cover one to three bytes: n = 2 reads 0, 1, 1 and n = 3 reads 0, 1,
    // 2.
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// The seeded hash of a lowered name, fed in pieces of any length: the same bytes give the same
// hash however they are cut. Sixteen bytes at a time go through one folded product with the
// state, the rest padded with zeros, then the length; every step uses seeds that an outsider does
// not know.
class NamensHash {
  public:
    explicit NamensHash(const ErweiterungsIndex::Saat& saat) : saat(saat), zustand(saat.wort[0]) {}

    // Between calls, rest holds the offen bytes (fewer than 16) that are not yet mixed into the
    // state. They are topped up first, so that the blocks lie at the same offsets however the name
    // was cut.
    void weiter(const char* daten, std::size_t groesse) {
        laenge += groesse;
        if (offen != 0) {
            const std::size_t dazu = std::min(groesse, sizeof rest - offen);
            std::memcpy(rest + offen, daten, dazu);
            offen += dazu;
            daten += dazu;
            groesse -= dazu;
            // The piece is used up here. Going on would mix in an unfinished block and then set
            // offen to 0, losing the bytes gathered so far.
            if (offen < sizeof rest) {
                return;
            }
            nimm(rest);
            offen = 0;
        }
        for (; groesse >= sizeof rest; daten += sizeof rest, groesse -= sizeof rest) {
            nimm(daten);
        }
        std::memcpy(rest, daten, groesse);
        offen = groesse;
    }

    // Call once, after the last piece: padding and mixing the rest changes the state, so a second
    // call could give another hash. The length keeps a name apart from the same name followed by
    // zero bytes, which pads to the same block.
    std::uint64_t ende() {
        if (offen != 0) {
            std::memset(rest + offen, 0, sizeof rest - offen);
            nimm(rest);
        }
        return multiplyFold(zustand ^ saat.wort[2], laenge ^ saat.wort[3]);
    }

    // The same for bytes given whole, without copying them: the last block is read in place
    // with loads that stay within the bytes.
    static std::uint64_t ganz(const ErweiterungsIndex::Saat& saat, const char* const daten,
                              const std::size_t laenge) {
        std::uint64_t zustand = saat.wort[0];
        std::size_t i = 0;
        // Whole blocks only; up to 15 bytes remain, and they must give the same two words as the
        // zero-padded block in ende().
        for (; laenge - i >= 16; i += 16) {
            zustand = block(saat, zustand, loadLittle64(daten + i), loadLittle64(daten + i + 8));
        }
        const std::size_t rest = laenge - i;
        if (rest != 0) {
            const char* const p = daten + i;
            std::uint64_t tief = 0;
            std::uint64_t hoch = 0;
            // The bytes past the first eight (or four) are the top ones of a load that ends
            // with the last byte.
            if (rest >= 8) {
                tief = loadLittle64(p);
                // For rest = 11 the load covers bytes 3 to 10, and the shift by 40 bits drops
                // bytes 3 to 7, leaving 8 to 10 at the bottom. Eight bytes are a case of their own
                // because a shift by 64 bits is undefined.
                hoch = rest > 8 ? loadLittle64(p + rest - 8) >> (8 * (16 - rest)) : 0;
            } else if (rest >= 4) {
                tief = loadLittle32(p);
                // For rest = 6 the load covers bytes 2 to 5, and the shift by 16 leaves bytes 4
                // and 5, which go above the first four. With exactly four bytes the shift would be
                // by 32, undefined for a 32-bit value.
                if (rest > 4) {
                    tief |=
                        static_cast<std::uint64_t>(loadLittle32(p + rest - 4) >> (8 * (8 - rest)))
                        << 32;
                }
            } else {
                // One to three bytes, each put at its own position. For rest = 1 or 2 some indexes
                // coincide, and the same byte is then combined with itself at the same place,
                // which changes nothing.
                tief = static_cast<std::uint64_t>(static_cast<unsigned char>(p[0])) |
                       static_cast<std::uint64_t>(static_cast<unsigned char>(p[rest / 2]))
                           << (8 * (rest / 2)) |
                       static_cast<std::uint64_t>(static_cast<unsigned char>(p[rest - 1]))
                           << (8 * (rest - 1));
            }
            zustand = block(saat, zustand, tief, hoch);
        }
        return multiplyFold(zustand ^ saat.wort[2], laenge ^ saat.wort[3]);
    }

  private:
    static std::uint64_t block(const ErweiterungsIndex::Saat& saat, const std::uint64_t zustand,
                               const std::uint64_t tief, const std::uint64_t hoch) {
        return multiplyFold(tief ^ saat.wort[1], hoch ^ zustand);
    }
    void nimm(const char* const sechzehn) {
        zustand = block(saat, zustand, loadLittle64(sechzehn), loadLittle64(sechzehn + 8));
    }

    // Held by reference, so the seeds must outlive the hash object.
    const ErweiterungsIndex::Saat& saat;
    std::uint64_t zustand;
    std::uint64_t laenge = 0;
    char rest[16] = {};
    std::size_t offen = 0;
};

// UTF-8 continuation bytes have the form 10xxxxxx.
bool istFortsetzung(const char byte) { return (static_cast<unsigned char>(byte) & 0xC0u) == 0x80u; }

// Lowers the text piece by piece into puffer (of groesse bytes) and hands each lowered piece to
// nimm. A piece ends only before a byte that begins no character of up to three bytes ending
// beyond it, so the pieces lowered one by one give the text lowered whole.
template <typename Nimm>
void inStuecken(const std::string& text, char* const puffer, const std::size_t groesse,
                Nimm&& nimm) {
    const char* const daten = text.data();
    std::size_t von = 0;
    while (von < text.size()) {
        std::size_t bis = text.size();
        if (bis - von > groesse) {
            bis = von + groesse;
            // The cut would fall inside a character, so it moves back to the lead byte if that is
            // one of the last two bytes. With groesse = 256 and a three-byte character starting at
            // 255, the piece ends at 255. If neither is a lead byte the cut stays, so a long run
            // of continuation bytes still makes progress. groesse must be more than 2, or a piece
            // could be empty and the loop would not end.
            if (istFortsetzung(daten[bis])) {
                if (!istFortsetzung(daten[bis - 1])) {
                    bis -= 1;
                } else if (!istFortsetzung(daten[bis - 2])) {
                    bis -= 2;
                }
            }
        }
        nimm(puffer, nolt::util::lowerUtf8(daten + von, bis - von, puffer));
        von = bis;
    }
}

// Seeds from the system's source of randomness; where it fails, from what differs between
// processes (the addresses the loader chose, the time).
ErweiterungsIndex::Saat zieheSaat() {
    ErweiterungsIndex::Saat saat{};
    bool gezogen = false;
    try {
        std::random_device zufall;
        for (std::uint64_t& w : saat.wort) {
            // Each draw of std::random_device gives an unsigned int, so two of them fill the upper
            // and lower half of a word.
            w = (static_cast<std::uint64_t>(zufall()) << 32) ^ zufall();
        }
        // Set only after all words are drawn: if a later draw throws, the fallback below
        // overwrites the words already filled too.
        gezogen = true;
    } catch (...) {
        // Below.
    }
    if (!gezogen) {
        static const int anker = 0;
        std::uint64_t x = static_cast<std::uint64_t>(
                              std::chrono::steady_clock::now().time_since_epoch().count()) ^
                          static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(&anker));
        for (std::uint64_t& w : saat.wort) {
            // splitmix64
            x += 0x9E3779B97F4A7C15ULL;
            std::uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
            z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
            w = z ^ (z >> 31);
        }
    }
    return saat;
}

}  // namespace

const ErweiterungsIndex::Saat& ErweiterungsIndex::prozessSaat() {
    // The language initialises a local static once even when several threads arrive together, so
    // indexes using the process's seeds hash alike.
    static const Saat saat = zieheSaat();
    return saat;
}

void ErweiterungsIndex::Fall::benenne(const Saat& saat) {
    const std::string& text = unterfallart.getText();
    std::size_t laenge = 0;
    // Relies on lowering never making the text longer than it was, since klein has room for just
    // kPuffer bytes.
    if (text.size() <= kPuffer) {
        laenge = nolt::util::lowerUtf8(text.data(), text.size(), klein);
        hash = NamensHash::ganz(saat, klein, laenge);
    } else {
        // klein serves as scratch space here and ends up holding only the last piece, so
        // gleicherName() must lower the text again.
        ganz = false;
        NamensHash namensHash(saat);
        inStuecken(text, klein, kPuffer,
                   [&namensHash, &laenge](const char* const stueck, const std::size_t n) {
                       namensHash.weiter(stueck, n);
                       laenge += n;
                   });
        hash = namensHash.ende();
    }
    // A longer name is never filed, so a length that says "longer" finds nothing.
    art = kBenannt | static_cast<std::uint32_t>(std::min<std::size_t>(laenge, kLaenge));
}

// Works out a filed slot's hash again when the table has to place it anew. It must equal the hash
// the key was filed with: a number stands for itself, as in Fall, and a name is hashed from its
// stored bytes, even if Fall hashed it in pieces.
std::uint64_t ErweiterungsIndex::schluesselHash(const Platz& platz) const {
    if ((platz.art & kBenannt) == 0) {
        return schluesselHash(platz.typ, platz.jahr, platz.fall);
    }
    return schluesselHash(platz.typ, platz.jahr,
                          NamensHash::ganz(saat, namen.data() + platz.fall, platz.art & kLaenge));
}

// The caller has already found the lengths equal, so reading that many bytes from the stored name
// stays within it.
bool ErweiterungsIndex::gleicherName(const Platz& platz, const Fall& fall) const {
    const char* const gespeichert = namen.data() + platz.fall;
    const std::size_t laenge = fall.art & kLaenge;
    if (fall.ganz) {
        return gleicheBytes(gespeichert, fall.klein, laenge);
    }
    char puffer[Fall::kPuffer];
    std::size_t bisher = 0;
    bool gleich = true;
    inStuecken(fall.unterfallart.getText(), puffer, sizeof puffer,
               [&](const char* const stueck, const std::size_t n) {
                   // inStuecken() cannot be stopped early; after the first difference the
                   // remaining pieces are still lowered but no longer compared.
                   gleich = gleich && gleicheBytes(gespeichert + bisher, stueck, n);
                   bisher += n;
               });
    return gleich;
}

// Finds a recorded entry by the place of its name rather than by the name's bytes, so the record
// is good only while verdichte() has not moved the names. kPasst is left out because ersetze() may
// have changed it since.
std::size_t ErweiterungsIndex::suche(const Vermerk& vermerk) const {
    return tabelle.find(vermerk.hash, [&vermerk](const Platz& platz) {
        return platz.typ == vermerk.typ && platz.jahr == vermerk.jahr &&
               platz.fall == vermerk.fall && ((platz.art ^ vermerk.art) & ~kPasst) == 0;
    });
}

ErweiterungsIndex::Treffer ErweiterungsIndex::finde(const tag_erweiterung_typ typ,
                                                    const std::int32_t jahr,
                                                    const Fall& fall) const {
    const std::size_t stelle = suche(typ, jahr, fall);
    if (stelle == tabelle.npos) {
        return Treffer{nullptr, false};
    }
    const Platz& platz = tabelle.at(stelle);
    return Treffer{platz.erweiterung, (platz.art & kPasst) != 0};
}

ErweiterungsIndex::Treffer ErweiterungsIndex::findeNummer(const tag_erweiterung_typ typ,
                                                          const std::int32_t jahr,
                                                          const std::int32_t nummer) const {
    return treffer(sucheNummer(typ, jahr, nummer));
}

ErweiterungsIndex::Treffer ErweiterungsIndex::findeName(const tag_erweiterung_typ typ,
                                                        const std::int32_t jahr,
                                                        const Unterfallart& unterfallart,
                                                        const std::int32_t rueckfallJahr) const {
    // Lowered and hashed once here, then used for both years.
    const Fall fall(*this, unterfallart);
    return finde(typ, jahr, fall, rueckfallJahr);
}

std::size_t ErweiterungsIndex::suchlaenge(const tag_erweiterung_typ typ, const std::int32_t jahr,
                                          const Fall& fall) const {
    return tabelle.probeLength(schluesselHash(typ, jahr, fall.hash));
}

ErweiterungsIndex::Vermerk ErweiterungsIndex::fuegeEin(const tag_erweiterung_typ typ,
                                                       const std::int32_t jahr, const Fall& fall,
                                                       NOlTErweiterung* const erweiterung,
                                                       const bool passt) {
    const std::uint64_t hash = schluesselHash(typ, jahr, fall.hash);
    Platz platz{erweiterung, typ, jahr, fall.nummer, fall.art | (passt ? kPasst : 0u)};
    const std::size_t ort = namen.size();
    // An empty name also comes this way, because kBenannt is set in art even when the length is 0.
    if (fall.art != 0) {
        const std::size_t laenge = fall.art & kLaenge;
        // The name must end within 32 bits. As this holds after each filing, ort itself fits, the
        // subtraction cannot wrap and the cast of ort below loses nothing.
        if (laenge >= kLaenge || laenge > 0xFFFFFFFFu - ort) {
            throw std::bad_alloc();
        }
        if (fall.ganz) {
            namen.insert(namen.end(), fall.klein, fall.klein + laenge);
        } else {
            const std::string& text = fall.unterfallart.getText();
            // Makes room for the unlowered length, lowers straight into the buffer and cuts off
            // what was not needed; the second resize only shrinks.
            namen.resize(ort + text.size());
            namen.resize(ort + nolt::util::lowerUtf8(text.data(), text.size(), namen.data() + ort));
        }
        platz.fall = static_cast<std::uint32_t>(ort);
    }
    try {
        // The name is stored before the slot, because the callback may read names from the buffer
        // while the table makes room. If the insertion throws, the name is cut off again.
        tabelle.insert(hash, platz, [this](const Platz& p) { return schluesselHash(p); });
    } catch (...) {
        namen.resize(ort);
        throw;
    }
    Vermerk vermerk;
    vermerk.hash = hash;
    vermerk.typ = typ;
    vermerk.jahr = jahr;
    vermerk.fall = platz.fall;
    vermerk.art = platz.art;
    // Null tells undo() that this change made the entry and that it has to be removed.
    vermerk.erweiterung = nullptr;
    return vermerk;
}

void ErweiterungsIndex::reserviere(const std::size_t weitere) noexcept {
    try {
        tabelle.reserve(tabelle.size() + weitere,
                        [this](const Platz& p) { return schluesselHash(p); });
    } catch (const std::bad_alloc&) {
        // Filing makes room one by one then, and fails only when that fails.
    }
}

ErweiterungsIndex::Vermerk ErweiterungsIndex::ersetze(const tag_erweiterung_typ typ,
                                                      const std::int32_t jahr, const Fall& fall,
                                                      NOlTErweiterung* const erweiterung,
                                                      const bool passt) {
    // The key must be filed already, since the slot is used without checking for npos. The entry
    // keeps its stored name, so nothing is allocated.
    Platz& platz = tabelle.at(suche(typ, jahr, fall));
    Vermerk vermerk;
    vermerk.hash = schluesselHash(typ, jahr, fall.hash);
    vermerk.typ = platz.typ;
    vermerk.jahr = platz.jahr;
    vermerk.fall = platz.fall;
    vermerk.art = platz.art;
    // The old extension and the old art are recorded before the slot is overwritten; undo() puts
    // both back.
    vermerk.erweiterung = platz.erweiterung;
    platz.erweiterung = erweiterung;
    platz.art = (platz.art & ~kPasst) | (passt ? kPasst : 0u);
    return vermerk;
}

// Leaves no record, so undo() cannot bring the entry back. With nurVon set, an entry that
// meanwhile points to another extension stays and the result is false.
bool ErweiterungsIndex::entferne(const tag_erweiterung_typ typ, const std::int32_t jahr,
                                 const Fall& fall, const NOlTErweiterung* const nurVon) {
    const std::size_t stelle = suche(typ, jahr, fall);
    if (stelle == tabelle.npos || (nurVon != nullptr && tabelle.at(stelle).erweiterung != nurVon)) {
        return false;
    }
    raeume(stelle);
    return true;
}

void ErweiterungsIndex::raeume(const std::size_t stelle) noexcept {
    Platz& platz = tabelle.at(stelle);
    if ((platz.art & kBenannt) != 0) {
        // The name's bytes stay in the buffer and are only counted as free, until undo(),
        // verdichte() or leere() drops them.
        namenFrei += platz.art & kLaenge;
    }
    platz.erweiterung = nullptr;
    tabelle.erase(stelle);
    // With no entry left, the whole name buffer can go as well.
    if (tabelle.empty()) {
        leere();
    }
}

void ErweiterungsIndex::undo(const std::vector<Vermerk>& vermerke,
                             const std::size_t marke) noexcept {
    // The order matters when one key changed twice: after A was replaced by B and B by C, going
    // backwards restores B and then A, while going forwards would end with B.
    for (auto it = vermerke.rbegin(); it != vermerke.rend(); ++it) {
        const std::size_t stelle = suche(*it);
        if (stelle == tabelle.npos) {
            continue;
        }
        if (it->erweiterung == nullptr) {
            raeume(stelle);
        } else {
            tabelle.at(stelle).erweiterung = it->erweiterung;
            // Brings back kPasst; the kind and the name's length are the same in both values.
            tabelle.at(stelle).art = it->art;
        }
    }
    // Every name after the mark belonged to an entry just removed.
    if (namen.size() > marke) {
        // raeume() counted these bytes as free, so they leave the count together with the buffer.
        // With the mark at 100 and new names of 10 and 20 bytes, 30 is taken off and the size
        // returns to 100. If the table became empty, leere() has already dropped the buffer and
        // nothing is left to do.
        namenFrei -= namen.size() - marke;
        namen.resize(marke);
    }
}

void ErweiterungsIndex::verdichte() noexcept {
    // Copies only when at least 4096 bytes and at least half of the buffer are free: of 10000
    // bytes, 4500 free ones stay and 5000 are cleared out.
    if (namenFrei < 4096 || namenFrei * 2 < namen.size()) {
        return;
    }
    std::vector<char> neu;
    try {
        // Filed names and free bytes add up to the buffer's size, so this is exactly the room
        // needed. The insertions below then never allocate, which they must not do in a noexcept
        // function.
        neu.reserve(namen.size() - namenFrei);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::size_t i = 0; i < tabelle.capacity(); ++i) {
        Platz& platz = tabelle.at(i);
        if (tabelle.filled(i) && (platz.art & kBenannt) != 0) {
            const std::size_t ort = neu.size();
            const char* const von = namen.data() + platz.fall;
            neu.insert(neu.end(), von, von + (platz.art & kLaenge));
            // Only the place changes. The slot's hash comes from the name's bytes, so the slot can
            // stay where it is in the table.
            platz.fall = static_cast<std::uint32_t>(ort);
        }
    }
    // Swapped only after the loop, because the names are copied out of the old buffer until then.
    namen.swap(neu);
    namenFrei = 0;
}

std::vector<ErweiterungsIndex::Eintrag> ErweiterungsIndex::geordnet() const {
    // The type is a mere filler here; it is not read when all entries are wanted.
    return geordnet(true, tag_erweiterung_typ());
}

std::vector<ErweiterungsIndex::Eintrag> ErweiterungsIndex::geordnet(
    const tag_erweiterung_typ typ) const {
    return geordnet(false, typ);
}

std::vector<ErweiterungsIndex::Eintrag> ErweiterungsIndex::geordnet(
    const bool alle, const tag_erweiterung_typ typ) const {
    std::vector<Eintrag> ergebnis;
    for (std::size_t i = 0; i < tabelle.capacity(); ++i) {
        const Platz& platz = tabelle.at(i);
        if (!tabelle.filled(i) || (!alle && platz.typ != typ)) {
            continue;
        }
        const bool benannt = (platz.art & kBenannt) != 0;
        // The name points into the shared buffer without a terminating zero, so a listing must be
        // used before the next change to the index, which may move or drop the buffer.
        ergebnis.push_back(Eintrag{static_cast<tag_erweiterung_typ>(platz.typ), platz.jahr, benannt,
                                   benannt ? static_cast<std::int32_t>(Unterfallart::KEINE_NUMMER)
                                           : static_cast<std::int32_t>(platz.fall),
                                   benannt ? namen.data() + platz.fall : nullptr,
                                   benannt ? platz.art & kLaenge : 0, platz.erweiterung,
                                   (platz.art & kPasst) != 0});
    }
    // ErweiterungsSchluessel::Ordnung: type, year, numbers before names, numbers by value, names
    // by their lowered bytes, a proper prefix first.
    std::sort(ergebnis.begin(), ergebnis.end(), [](const Eintrag& a, const Eintrag& b) {
        if (a.typ != b.typ) {
            return static_cast<std::int32_t>(a.typ) < static_cast<std::int32_t>(b.typ);
        }
        if (a.jahr != b.jahr) {
            return a.jahr < b.jahr;
        }
        if (a.benannt != b.benannt) {
            // Exactly one of the two is named; a comes first if that is b.
            return b.benannt;
        }
        if (!a.benannt) {
            return a.nummer < b.nummer;
        }
        const std::size_t gemeinsam = std::min(a.nameLaenge, b.nameLaenge);
        // memcmp compares bytes as unsigned values and is skipped when one name is empty. If the
        // common part is equal, the length decides: "ab" comes before "abc".
        const int vergleich = gemeinsam == 0 ? 0 : std::memcmp(a.name, b.name, gemeinsam);
        return vergleich != 0 ? vergleich < 0 : a.nameLaenge < b.nameLaenge;
    });
    return ergebnis;
}

void ErweiterungsIndex::leere() noexcept {
    tabelle.clear();
    // Swapping with an empty vector gives the memory back, whereas clear() would keep the
    // capacity.
    std::vector<char>().swap(namen);
    namenFrei = 0;
}
