#include <noltplugin/registry/ErweiterungsIndex.h>

#include <algorithm>
#include <cstring>
#include <new>

#include <noltplugin/domain/LowerCase.h>

namespace {

constexpr std::uint64_t kFaktor = 0x9E3779B97F4A7C15ULL;
// Names and numbers never share a key, and rarely a hash.
constexpr std::uint64_t kNamensSalz = 0x5A17C0DE5A17C0DEULL;

}  // namespace

namespace {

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
        for (std::size_t i = 0; i + 8 < n; i += 8) {
            if (wort(a + i) != wort(b + i)) {
                return false;
            }
        }
        return wort(a + n - 8) == wort(b + n - 8);
    }
    if (n >= 4) {
        return halbwort(a) == halbwort(b) && halbwort(a + n - 4) == halbwort(b + n - 4);
    }
    return n == 0 || (a[0] == b[0] && a[n / 2] == b[n / 2] && a[n - 1] == b[n - 1]);
}

// The hash of a lowered name, fed in pieces of any length: the same bytes give the same hash
// however they are cut.
class NamensHash {
  public:
    void weiter(const char* daten, std::size_t groesse) {
        laenge += groesse;
        if (offen != 0) {
            const std::size_t dazu = std::min(groesse, sizeof rest - offen);
            std::memcpy(rest + offen, daten, dazu);
            offen += dazu;
            daten += dazu;
            groesse -= dazu;
            if (offen < sizeof rest) {
                return;
            }
            nimm(wort(rest));
            offen = 0;
        }
        for (; groesse >= sizeof rest; daten += sizeof rest, groesse -= sizeof rest) {
            nimm(wort(daten));
        }
        std::memcpy(rest, daten, groesse);
        offen = groesse;
    }

    std::uint64_t ende() {
        if (offen != 0) {
            std::memset(rest + offen, 0, sizeof rest - offen);
            nimm(wort(rest));
        }
        return (h ^ (static_cast<std::uint64_t>(laenge) * kFaktor)) ^ kNamensSalz;
    }

  private:
    void nimm(const std::uint64_t w) {
        h = (h ^ w) * kFaktor;
        h ^= h >> 31;
    }

    std::uint64_t h = 0;
    std::uint64_t laenge = 0;
    char rest[8] = {};
    std::size_t offen = 0;
};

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

}  // namespace

void ErweiterungsIndex::Fall::benenne() {
    const std::string& text = unterfallart.getText();
    NamensHash namensHash;
    std::size_t laenge = 0;
    if (text.size() <= kPuffer) {
        laenge = nolt::util::lowerUtf8(text.data(), text.size(), klein);
        namensHash.weiter(klein, laenge);
    } else {
        ganz = false;
        inStuecken(text, klein, kPuffer,
                   [&namensHash, &laenge](const char* const stueck, const std::size_t n) {
                       namensHash.weiter(stueck, n);
                       laenge += n;
                   });
    }
    hash = namensHash.ende();
    // A longer name is never filed, so a length that says "longer" finds nothing.
    art = kBenannt | static_cast<std::uint32_t>(std::min<std::size_t>(laenge, kLaenge));
}

std::uint32_t ErweiterungsIndex::pruefwert(const Platz& platz) const {
    if ((platz.art & kBenannt) == 0) {
        return pruefwert(platz.typ, platz.jahr, zahlHash(platz.fall));
    }
    NamensHash namensHash;
    namensHash.weiter(namen.data() + platz.fall, platz.art & kLaenge);
    return pruefwert(platz.typ, platz.jahr, namensHash.ende());
}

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
                   gleich = gleich && gleicheBytes(gespeichert + bisher, stueck, n);
                   bisher += n;
               });
    return gleich;
}

std::size_t ErweiterungsIndex::suche(const Vermerk& vermerk) const {
    if (anzahl == 0) {
        return kNirgends;
    }
    const auto tag = static_cast<unsigned char>(vermerk.pruef & 0x7Fu);
    for (std::size_t g = ersteGruppe(vermerk.pruef);; g = (g + 1) & gruppenMaske) {
        const std::uint64_t w = gruppe(g);
        for (std::uint64_t m = moeglich(w, tag); m != 0; m &= m - 1) {
            const std::size_t stelle = g * kGruppe + erstes(m);
            const Platz& platz = plaetze[stelle];
            if (platz.typ == vermerk.typ && platz.jahr == vermerk.jahr &&
                platz.fall == vermerk.fall && ((platz.art ^ vermerk.art) & ~kPasst) == 0) {
                return stelle;
            }
        }
        if (frei(w) != 0) {
            return kNirgends;
        }
    }
}

ErweiterungsIndex::Treffer ErweiterungsIndex::finde(const tag_erweiterung_typ typ,
                                                    const std::int32_t jahr,
                                                    const Fall& fall) const {
    const std::size_t stelle = suche(typ, jahr, fall);
    if (stelle == kNirgends) {
        return Treffer{nullptr, false};
    }
    return Treffer{plaetze[stelle].erweiterung, (plaetze[stelle].art & kPasst) != 0};
}

std::size_t ErweiterungsIndex::freierPlatz(const std::uint32_t pruef) const {
    for (std::size_t g = ersteGruppe(pruef);; g = (g + 1) & gruppenMaske) {
        const std::uint64_t m = freiOderEntfernt(gruppe(g));
        if (m != 0) {
            return g * kGruppe + erstes(m);
        }
    }
}

void ErweiterungsIndex::belege(const std::size_t stelle, const std::uint32_t pruef,
                               const Platz& platz) {
    if (kontrolle[stelle] == kEntfernt) {
        --entfernt;
    }
    kontrolle[stelle] = static_cast<unsigned char>(pruef & 0x7Fu);
    plaetze[stelle] = platz;
    ++anzahl;
}

void ErweiterungsIndex::wachse() {
    // Removed slots count as taken for the load: a search goes on past them.
    unsigned neueBits = bits == 0 ? 4 : bits;
    if (bits != 0 && (anzahl + 1) * 8 > plaetze.size() * 3) {
        ++neueBits;
    }
    if (neueBits > 31 || (std::size_t{1} << neueBits) > std::vector<Platz>().max_size()) {
        throw std::bad_alloc();
    }
    std::vector<Platz> altePlaetze(std::size_t{1} << neueBits);
    std::vector<unsigned char> alteKontrolle(std::size_t{1} << neueBits, kFrei);
    // Nothing below fails.
    altePlaetze.swap(plaetze);
    alteKontrolle.swap(kontrolle);
    bits = neueBits;
    gruppenMaske = plaetze.size() / kGruppe - 1;
    anzahl = 0;
    entfernt = 0;
    for (std::size_t i = 0; i < alteKontrolle.size(); ++i) {
        if (alteKontrolle[i] < kFrei) {
            const std::uint32_t pruef = pruefwert(altePlaetze[i]);
            belege(freierPlatz(pruef), pruef, altePlaetze[i]);
        }
    }
}

ErweiterungsIndex::Vermerk ErweiterungsIndex::fuegeEin(const tag_erweiterung_typ typ,
                                                       const std::int32_t jahr, const Fall& fall,
                                                       NOlTErweiterung* const erweiterung,
                                                       const bool passt) {
    if ((anzahl + entfernt + 1) * 4 > plaetze.size() * 3) {
        wachse();
    }
    const std::uint32_t pruef = pruefwert(typ, jahr, fall.hash);
    Platz platz{erweiterung, typ, jahr, fall.nummer, fall.art | (passt ? kPasst : 0u)};
    if (fall.art != 0) {
        const std::size_t laenge = fall.art & kLaenge;
        const std::size_t ort = namen.size();
        if (laenge >= kLaenge || laenge > 0xFFFFFFFFu - ort) {
            throw std::bad_alloc();
        }
        if (fall.ganz) {
            namen.insert(namen.end(), fall.klein, fall.klein + laenge);
        } else {
            const std::string& text = fall.unterfallart.getText();
            namen.resize(ort + text.size());
            namen.resize(ort + nolt::util::lowerUtf8(text.data(), text.size(), namen.data() + ort));
        }
        platz.fall = static_cast<std::uint32_t>(ort);
    }
    belege(freierPlatz(pruef), pruef, platz);
    Vermerk vermerk;
    vermerk.pruef = pruef;
    vermerk.typ = typ;
    vermerk.jahr = jahr;
    vermerk.fall = platz.fall;
    vermerk.art = platz.art;
    vermerk.erweiterung = nullptr;
    return vermerk;
}

ErweiterungsIndex::Vermerk ErweiterungsIndex::ersetze(const tag_erweiterung_typ typ,
                                                      const std::int32_t jahr, const Fall& fall,
                                                      NOlTErweiterung* const erweiterung,
                                                      const bool passt) {
    Platz& platz = plaetze[suche(typ, jahr, fall)];
    Vermerk vermerk;
    vermerk.pruef = pruefwert(typ, jahr, fall.hash);
    vermerk.typ = platz.typ;
    vermerk.jahr = platz.jahr;
    vermerk.fall = platz.fall;
    vermerk.art = platz.art;
    vermerk.erweiterung = platz.erweiterung;
    platz.erweiterung = erweiterung;
    platz.art = (platz.art & ~kPasst) | (passt ? kPasst : 0u);
    return vermerk;
}

void ErweiterungsIndex::entferne(const tag_erweiterung_typ typ, const std::int32_t jahr,
                                 const Fall& fall, const NOlTErweiterung* const nurVon) {
    const std::size_t stelle = suche(typ, jahr, fall);
    if (stelle != kNirgends && (nurVon == nullptr || plaetze[stelle].erweiterung == nurVon)) {
        raeume(stelle);
    }
}

void ErweiterungsIndex::raeume(const std::size_t stelle) noexcept {
    if ((plaetze[stelle].art & kBenannt) != 0) {
        namenFrei += plaetze[stelle].art & kLaenge;
    }
    // A search went on past this group only while it had no free slot; if it has one, none
    // will, and the slot may be free again.
    if (frei(gruppe(stelle / kGruppe)) != 0) {
        kontrolle[stelle] = kFrei;
    } else {
        kontrolle[stelle] = kEntfernt;
        ++entfernt;
    }
    plaetze[stelle].erweiterung = nullptr;
    if (--anzahl == 0) {
        leere();
    }
}

void ErweiterungsIndex::undo(const std::vector<Vermerk>& vermerke,
                             const std::size_t marke) noexcept {
    for (auto it = vermerke.rbegin(); it != vermerke.rend(); ++it) {
        const std::size_t stelle = suche(*it);
        if (stelle == kNirgends) {
            continue;
        }
        if (it->erweiterung == nullptr) {
            raeume(stelle);
        } else {
            plaetze[stelle].erweiterung = it->erweiterung;
            plaetze[stelle].art = it->art;
        }
    }
    // Every name after the mark belonged to an entry just removed.
    if (namen.size() > marke) {
        namenFrei -= namen.size() - marke;
        namen.resize(marke);
    }
}

void ErweiterungsIndex::verdichte() noexcept {
    if (namenFrei < 4096 || namenFrei * 2 < namen.size()) {
        return;
    }
    std::vector<char> neu;
    try {
        neu.reserve(namen.size() - namenFrei);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (std::size_t i = 0; i < kontrolle.size(); ++i) {
        Platz& platz = plaetze[i];
        if (kontrolle[i] < kFrei && (platz.art & kBenannt) != 0) {
            const std::size_t ort = neu.size();
            const char* const von = namen.data() + platz.fall;
            neu.insert(neu.end(), von, von + (platz.art & kLaenge));
            platz.fall = static_cast<std::uint32_t>(ort);
        }
    }
    namen.swap(neu);
    namenFrei = 0;
}

std::vector<ErweiterungsIndex::Eintrag> ErweiterungsIndex::geordnet() const {
    return geordnet(true, tag_erweiterung_typ());
}

std::vector<ErweiterungsIndex::Eintrag> ErweiterungsIndex::geordnet(
    const tag_erweiterung_typ typ) const {
    return geordnet(false, typ);
}

std::vector<ErweiterungsIndex::Eintrag> ErweiterungsIndex::geordnet(
    const bool alle, const tag_erweiterung_typ typ) const {
    std::vector<Eintrag> ergebnis;
    for (std::size_t i = 0; i < kontrolle.size(); ++i) {
        const Platz& platz = plaetze[i];
        if (kontrolle[i] >= kFrei || (!alle && platz.typ != typ)) {
            continue;
        }
        const bool benannt = (platz.art & kBenannt) != 0;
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
            return b.benannt;
        }
        if (!a.benannt) {
            return a.nummer < b.nummer;
        }
        const std::size_t gemeinsam = std::min(a.nameLaenge, b.nameLaenge);
        const int vergleich = gemeinsam == 0 ? 0 : std::memcmp(a.name, b.name, gemeinsam);
        return vergleich != 0 ? vergleich < 0 : a.nameLaenge < b.nameLaenge;
    });
    return ergebnis;
}

void ErweiterungsIndex::leere() noexcept {
    std::vector<Platz>().swap(plaetze);
    std::vector<unsigned char>().swap(kontrolle);
    std::vector<char>().swap(namen);
    bits = 0;
    gruppenMaske = 0;
    anzahl = 0;
    entfernt = 0;
    namenFrei = 0;
}
