#include <noltplugin/registry/ErweiterungsIndex.h>

#include <algorithm>
#include <cstring>

#include <noltplugin/domain/LowerCase.h>

namespace {

// Names of case types are short; a longer one asked for is compared without a lowered copy.
constexpr std::size_t kPuffer = 128;

std::uint64_t vorzeichenGekippt(const std::int32_t wert) {
    return static_cast<std::uint32_t>(wert) ^ 0x80000000u;
}

// Two lowered byte ranges as unsigned bytes, a proper prefix being smaller.
int vergleicheKlein(const char* const a, const std::size_t laengeA, const char* const b,
                    const std::size_t laengeB) {
    const std::size_t gemeinsam = std::min(laengeA, laengeB);
    const int ergebnis = gemeinsam == 0 ? 0 : std::memcmp(a, b, gemeinsam);
    if (ergebnis != 0) {
        return ergebnis;
    }
    return laengeA == laengeB ? 0 : (laengeA < laengeB ? -1 : 1);
}

}  // namespace

ErweiterungsIndex::Eintrag ErweiterungsIndex::eintrag(const Unterfallart& unterfallart,
                                                      NOlTErweiterung* const erweiterung) {
    if (unterfallart.getNummer() != Unterfallart::KEINE_NUMMER) {
        return Eintrag{erweiterung, std::string()};
    }
    return Eintrag{erweiterung, nolt::util::toLowerUtf8(unterfallart.getText())};
}

std::uint64_t ErweiterungsIndex::typUndJahr(const std::int32_t typ, const std::int32_t jahr) {
    return (vorzeichenGekippt(typ) << 32) | vorzeichenGekippt(jahr);
}

ErweiterungsIndex::Anfang ErweiterungsIndex::textAnfang(const char* const klein,
                                                        const std::size_t laenge) {
    const auto byte = [klein, laenge](const std::size_t i) -> std::uint64_t {
        return i < laenge ? static_cast<unsigned char>(klein[i]) : 0u;
    };
    Anfang anfang{std::uint64_t{1} << 63, 0};
    for (std::size_t i = 0; i < 7; ++i) {
        anfang.fall |= byte(i) << (8 * (6 - i));
    }
    for (std::size_t i = 7; i < kAnfang; ++i) {
        anfang.mitte |= byte(i) << (8 * (kAnfang - i));
    }
    anfang.mitte |= std::min<std::size_t>(laenge, kAnfang + 1);
    return anfang;
}

void ErweiterungsIndex::baue(const Map& map) {
    if (saetze.capacity() < map.size()) {
        std::vector<Satz> groesser;
        groesser.reserve(map.size());
        saetze.swap(groesser);
    }
    saetze.clear();
    for (const auto& eintrag : map) {
        const ErweiterungsSchluessel& schluessel = eintrag.first;
        const Unterfallart& unterfallart = schluessel.getUnterfallart();
        Satz satz{typUndJahr(schluessel.getTyp(), schluessel.getVeranlagungszeitraum().getJahr()),
                  Anfang{0, 0}, nullptr, eintrag.second.erweiterung};
        if (unterfallart.getNummer() != Unterfallart::KEINE_NUMMER) {
            satz.anfang.fall = vorzeichenGekippt(unterfallart.getNummer());
        } else {
            satz.kleinText = &eintrag.second.kleinText;
            satz.anfang = textAnfang(satz.kleinText->data(), satz.kleinText->size());
        }
        saetze.push_back(satz);
    }
}

void ErweiterungsIndex::leere() { saetze.clear(); }

NOlTErweiterung* ErweiterungsIndex::finde(const tag_erweiterung_typ typ, const std::int32_t jahr,
                                          const Unterfallart& unterfallart) const {
    if (saetze.empty()) {
        return nullptr;
    }
    const std::uint64_t gesucht = typUndJahr(typ, jahr);
    const std::int32_t nummer = unterfallart.getNummer();
    const std::string& text = unterfallart.getText();
    char klein[kPuffer];
    const bool ganz = text.size() <= kPuffer;
    std::size_t laenge = 0;
    Anfang anfang{vorzeichenGekippt(nummer), 0};
    if (nummer == Unterfallart::KEINE_NUMMER) {
        // Cut off, the lowered start still has well over kAnfang bytes that do not depend on the
        // rest.
        laenge = nolt::util::lowerUtf8(text.data(), ganz ? text.size() : kPuffer, klein);
        anfang = textAnfang(klein, ganz ? laenge : text.size());
    }
    // Sign of record minus the key asked for. Equal starts of two names longer than kAnfang are
    // the only case that reads a text, and then only past the start.
    const auto vergleiche = [&](const Satz& satz) {
        const int woerter = satz.typUndJahr != gesucht
                                ? (satz.typUndJahr < gesucht ? -1 : 1)
                                : (satz.anfang.fall != anfang.fall
                                       ? (satz.anfang.fall < anfang.fall ? -1 : 1)
                                       : (satz.anfang.mitte != anfang.mitte
                                              ? (satz.anfang.mitte < anfang.mitte ? -1 : 1)
                                              : 0));
        if (woerter != 0 || (satz.anfang.mitte & 0xFFu) <= kAnfang) {
            return woerter;
        }
        if (!ganz) {
            return -nolt::util::compareLowerUtf8(text, *satz.kleinText);
        }
        const std::string& gespeichert = *satz.kleinText;
        return -vergleicheKlein(klein + kAnfang, laenge - kAnfang, gespeichert.data() + kAnfang,
                                gespeichert.size() - kAnfang);
    };
    // Lower bound without a branch on the comparison, which the processor cannot predict here.
    const Satz* basis = saetze.data();
    std::size_t anzahl = saetze.size();
    while (anzahl > 1) {
        const std::size_t haelfte = anzahl / 2;
        basis = vergleiche(basis[haelfte - 1]) < 0 ? basis + haelfte : basis;
        anzahl -= haelfte;
    }
    return vergleiche(*basis) == 0 ? basis->erweiterung : nullptr;
}
