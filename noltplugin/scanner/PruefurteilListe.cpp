/*
 * Converts a list of verdicts to text and back, and thins such a list out. schreibe puts the line
 * from kopf first, then one line of eleven space-separated fields per entry; lies builds the same
 * header again, compares it and reads the fields in the same order. The two are tied by position
 * alone, so a change to the fields has to be made in both. begrenze works on the list without any
 * text.
 */
#include <noltplugin/scanner/PruefurteilListe.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <type_traits>

#include <noltplugin/scanner/PruefKanal.h>

namespace {

constexpr char kFormat[] = "noltplugin-pruefurteile 1";
// A description longer than this is cut: an entry stays small.
constexpr std::size_t kLaengsteBeschreibung = 64;

struct ArtWort {
    Pruefurteil::Art art;
    const char* wort;
};
// Read in both directions, by schreibe from art to word and by lies from word to art. The words go
// into the line unescaped, so they must stay free of spaces and line breaks.
constexpr ArtWort kArten[] = {{Pruefurteil::Art::unauffaellig, "gut"},
                              {Pruefurteil::Art::absturz, "absturz"},
                              {Pruefurteil::Art::beendet, "beendet"},
                              {Pruefurteil::Art::haengt, "haengt"}};

// Takes the whole text as one decimal number or gives nothing: a plus sign, a blank or a lone
// minus is refused. With an unsigned Zahl the minus is not stripped, so "-5" fails at the digit
// check. The bounds are those of 64-bit types.
template <typename Zahl>
std::optional<Zahl> zahl(std::string_view text) {
    bool negativ = false;
    if (!text.empty() && text[0] == '-' && std::is_signed<Zahl>::value) {
        negativ = true;
        text.remove_prefix(1);
    }
    // UINT64_MAX, 18446744073709551615, has 20 digits; a longer text is refused even if it only
    // has leading zeros.
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t wert = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const std::uint64_t ziffer = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, because a wrapped result would look valid. After
        // 1844674407370955161 the digit 5 still passes, as (UINT64_MAX - 5) / 10 is that same
        // number; for 6 the bound is one lower and the text is refused.
        if (wert > (UINT64_MAX - ziffer) / 10) {
            return std::nullopt;
        }
        wert = wert * 10 + ziffer;
    }
    if (std::is_signed<Zahl>::value) {
        // With the magnitude at most INT64_MAX, neither the cast nor the negation can overflow.
        if (wert > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        const auto vorzeichenbehaftet = static_cast<std::int64_t>(wert);
        return static_cast<Zahl>(negativ ? -vorzeichenbehaftet : vorzeichenbehaftet);
    }
    return static_cast<Zahl>(wert);
}

// "-" for an empty text, so that no field is empty.
std::string feld(const std::string& text) {
    return text.empty() ? std::string("-") : PruefKanal::maskiere(text);
}

std::optional<std::string> leseFeld(const std::string_view text) {
    if (text == "-") {
        return std::string();
    }
    return PruefKanal::demaskiere(text);
}

}  // namespace

std::string PruefurteilListe::kopf(const std::string& version, const int bits) {
    return std::string(kFormat) + " " + PruefKanal::maskiere(version) + " " + std::to_string(bits);
}

std::string PruefurteilListe::schreibe(const std::string& version, const int bits,
                                       const std::vector<Eintrag>& eintraege) {
    std::string text = kopf(version, bits) + "\n";
    for (const Eintrag& e : eintraege) {
        const char* wort = "gut";
        for (const ArtWort& a : kArten) {
            if (a.art == e.urteil.art) {
                wort = a.wort;
            }
        }
        // The description is cut before it is escaped, so the cut cannot split an escape sequence;
        // the escaped field may be longer than the limit.
        text += PruefKanal::maskiere(e.pfad) + " " + std::to_string(e.datei.volume) + " " +
                std::to_string(e.datei.file) + " " + std::to_string(e.datei.size) + " " +
                std::to_string(e.datei.modified) + " " + std::to_string(e.datei.changed) + " " +
                std::to_string(e.zeit) + " " + wort + " " + std::to_string(e.urteil.code) + " " +
                feld(e.urteil.stufe) + " " +
                feld(e.urteil.beschreibung.substr(0, kLaengsteBeschreibung)) + "\n";
    }
    return text;
}

// eintraege is emptied at the start and again on a bad line, so a caller gets no partial list. A
// header with nothing after it is a valid empty list.
bool PruefurteilListe::lies(std::string_view text, const std::string& version, const int bits,
                            std::vector<Eintrag>& eintraege, std::string& fehler) {
    eintraege.clear();
    const std::size_t kopfEnde = text.find('\n');
    if (kopfEnde == std::string_view::npos) {
        fehler = "keine Kopfzeile";
        return false;
    }
    const std::string_view kopfZeile = text.substr(0, kopfEnde);
    if (kopfZeile.substr(0, sizeof kFormat - 1) != kFormat) {
        fehler = "unbekanntes Format";
        return false;
    }
    if (kopfZeile != kopf(version, bits)) {
        fehler = "andere Version oder Wortbreite";
        return false;
    }
    text.remove_prefix(kopfEnde + 1);
    std::size_t nummer = 1;
    while (!text.empty()) {
        ++nummer;
        const std::size_t ende = text.find('\n');
        if (ende == std::string_view::npos) {
            fehler = "Zeile " + std::to_string(nummer) + " unvollstaendig";
            eintraege.clear();
            return false;
        }
        const std::vector<std::string_view> f = PruefKanal::felder(text.substr(0, ende));
        text.remove_prefix(ende + 1);
        Eintrag e;
        // Each access is guarded by the field count, so a line with too few or too many fields
        // leaves these values empty and fails in the one check below.
        const std::optional<std::string> pfad =
            f.size() == 11 ? PruefKanal::demaskiere(f[0]) : std::nullopt;
        const auto volume = f.size() == 11 ? zahl<std::uint64_t>(f[1]) : std::nullopt;
        const auto datei = f.size() == 11 ? zahl<std::uint64_t>(f[2]) : std::nullopt;
        const auto groesse = f.size() == 11 ? zahl<std::uint64_t>(f[3]) : std::nullopt;
        const auto geaendert = f.size() == 11 ? zahl<std::int64_t>(f[4]) : std::nullopt;
        const auto gewechselt = f.size() == 11 ? zahl<std::int64_t>(f[5]) : std::nullopt;
        const auto zeit = f.size() == 11 ? zahl<std::int64_t>(f[6]) : std::nullopt;
        const auto code = f.size() == 11 ? zahl<std::int64_t>(f[8]) : std::nullopt;
        const std::optional<std::string> stufe = f.size() == 11 ? leseFeld(f[9]) : std::nullopt;
        const std::optional<std::string> beschreibung =
            f.size() == 11 ? leseFeld(f[10]) : std::nullopt;
        bool artBekannt = false;
        if (f.size() == 11) {
            for (const ArtWort& a : kArten) {
                if (f[7] == a.wort) {
                    e.urteil.art = a.art;
                    artBekannt = true;
                }
            }
        }
        // An empty stufe or beschreibung is accepted, since only their presence is tested; an
        // empty path is not.
        if (!pfad || pfad->empty() || !volume || !datei || !groesse || !geaendert || !gewechselt ||
            !zeit || !code || !stufe || !beschreibung || !artBekannt) {
            fehler = "Zeile " + std::to_string(nummer) + " nicht lesbar";
            eintraege.clear();
            return false;
        }
        e.pfad = *pfad;
        e.datei.volume = *volume;
        e.datei.file = *datei;
        e.datei.size = *groesse;
        e.datei.modified = *geaendert;
        e.datei.changed = *gewechselt;
        e.zeit = *zeit;
        e.urteil.code = *code;
        e.urteil.stufe = *stufe;
        e.urteil.beschreibung = *beschreibung;
        eintraege.push_back(std::move(e));
    }
    return true;
}

void PruefurteilListe::begrenze(std::vector<Eintrag>& eintraege) {
    // The newest first; of equal times the later in the list, which was learnt last.
    std::vector<std::size_t> folge(eintraege.size());
    for (std::size_t i = 0; i < folge.size(); ++i) {
        folge[i] = i;
    }
    // Sorts positions instead of entries, which keeps each entry's place in the list for the tie.
    // Times 5, 7, 5 give the order 1, 2, 0.
    std::stable_sort(folge.begin(), folge.end(), [&](const std::size_t a, const std::size_t b) {
        return eintraege[a].zeit != eintraege[b].zeit ? eintraege[a].zeit > eintraege[b].zeit
                                                      : a > b;
    });
    std::map<std::string, bool> gesehen;
    std::vector<Eintrag> behalten;
    for (const std::size_t i : folge) {
        if (behalten.size() >= kHoechstens) {
            break;
        }
        // The first hit on a path is its newest entry; emplace fails for the older ones.
        if (gesehen.emplace(eintraege[i].pfad, true).second) {
            behalten.push_back(std::move(eintraege[i]));
        }
    }
    // Oldest first in the file, as they were learnt.
    std::reverse(behalten.begin(), behalten.end());
    eintraege = std::move(behalten);
}
