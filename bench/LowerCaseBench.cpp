// Case-blind comparison and lower-casing, timed by the program itself, ours and the baselines in
// turn round by round (which one goes first moves on each round).
//
// Comparison: at every length from 8 to 256 bytes, pairs of ASCII texts (letters, digits,
// underscores) that are equal when lowered (every letter of the second in the other case) and
// pairs that differ only in their last byte; compareLowerUtf8 as the loader chose it for this
// processor, called like any function of the library, and each form the build has and the
// processor runs through a pointer to it. Baselines: the platform's own comparison of
// zero-terminated texts (glibc's strcasecmp, the Windows C runtime's _stricmp; see
// platform/LowerCaseBaseline_*.cpp) and a byte loop that lowers each byte of both. Besides, the
// framework's well-known case-type names against their upper-case copies and against the next
// name, and a name with umlauts and sharp s, which neither baseline maps.
//
// Lower-casing in place: the same names and the umlaut name against a byte loop that maps 'A' to
// 'Z' without a branch, which the compiler vectorizes.
//
//   nolt_LowerCaseBench [FROM TO]     (default: 8 256)
//
// Prints one line per figure: what|length|kind|candidate|ours ns|baseline ns|ratio, with what
// "length" (the length sweep), "names" or "lower"; the times are medians over 9 rounds, the ratio
// the median of the rounds' ratios. The first line names the forms and the baseline.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/NoltKonstanten.h>

#include "LowerCaseTiming.h"

namespace {

using nolt::bench::TextPair;

constexpr int kRunden = 9;
// Calls per timed pass.
constexpr long kAufrufe = 60000;

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

// A byte loop over zero-terminated texts, as one would write it by hand.
int byteLoop(const char* a, const char* b) {
    for (;; ++a, ++b) {
        const auto x = static_cast<unsigned char>(*a);
        const auto y = static_cast<unsigned char>(*b);
        const unsigned lx = static_cast<unsigned>(x - 'A') < 26u ? x + 32u : x;
        const unsigned ly = static_cast<unsigned>(y - 'A') < 26u ? y + 32u : y;
        if (lx != ly || lx == 0) {
            return static_cast<int>(lx) - static_cast<int>(ly);
        }
    }
}

// Texts of the given length: letters in mixed case, digits and underscores.
std::vector<TextPair> paare(const std::size_t laenge, const bool letztesAnders,
                            std::uint64_t& zufall) {
    static const char kZeichen[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::vector<TextPair> ergebnis(16);
    for (TextPair& paar : ergebnis) {
        paar.a.resize(laenge);
        for (char& c : paar.a) {
            zufall = zufall * 6364136223846793005ULL + 1442695040888963407ULL;
            c = kZeichen[(zufall >> 33) % (sizeof kZeichen - 1)];
        }
        paar.b = paar.a;
        for (char& c : paar.b) {
            if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
                c = static_cast<char>(c ^ 0x20);
            }
        }
        if (letztesAnders) {
            char& letztes = paar.b.back();
            letztes = letztes == 'q' || letztes == 'Q' ? 'r' : 'q';
        }
    }
    return ergebnis;
}

struct Kandidat {
    std::string name;
    // Nanoseconds per call over the pairs.
    double (*zeit)(const std::vector<TextPair>&, int, long&);
};

std::vector<int (*)(const std::string&, const std::string&)> gFormen;

template <std::size_t I>
double formZeit(const std::vector<TextPair>& p, const int r, long& s) {
    const auto form = gFormen[I];
    return nolt::bench::timeCompare(p, r, s, [form](const TextPair& x) { return form(x.a, x.b); });
}

double gewaehltZeit(const std::vector<TextPair>& p, const int r, long& s) {
    return nolt::bench::timeCompare(
        p, r, s, [](const TextPair& x) { return nolt::util::compareLowerUtf8(x.a, x.b); });
}

double byteZeit(const std::vector<TextPair>& p, const int r, long& s) {
    return nolt::bench::timeCompare(
        p, r, s, [](const TextPair& x) { return byteLoop(x.a.c_str(), x.b.c_str()); });
}

std::vector<Kandidat> kandidaten() {
    static double (*const kFormZeiten[])(const std::vector<TextPair>&, int, long&) = {
        &formZeit<0>, &formZeit<1>, &formZeit<2>, &formZeit<3>, &formZeit<4>};
    std::vector<Kandidat> ergebnis{{"chosen", &gewaehltZeit}};
    const std::vector<std::string> namen = nolt::util::testCompareLowerFormNames();
    for (std::size_t i = 0; i < namen.size() && i < 5; ++i) {
        ergebnis.push_back({namen[i], kFormZeiten[i]});
    }
    ergebnis.push_back({"bytes", &byteZeit});
    return ergebnis;
}

// Times every candidate and the baseline over the pairs, in turn; prints a line per candidate.
void vergleiche(const char* const was, const std::string& laenge, const char* const art,
                const std::vector<TextPair>& paare, const std::vector<Kandidat>& liste) {
    const int wiederholungen =
        static_cast<int>(std::max<long>(1, kAufrufe / static_cast<long>(paare.size())));
    std::vector<std::vector<double>> zeiten(liste.size());
    std::vector<std::vector<double>> verhaeltnisse(liste.size());
    std::vector<double> basis;
    long summe = 0;
    for (int runde = 0; runde < kRunden; ++runde) {
        std::vector<double> diese(liste.size());
        double basisZeit = 0;
        // The baseline takes its turn among the candidates, at another place each round.
        const std::size_t anzahl = liste.size() + 1;
        for (std::size_t k = 0; k < anzahl; ++k) {
            const std::size_t wer = (k + static_cast<std::size_t>(runde)) % anzahl;
            if (wer == liste.size()) {
                basisZeit = nolt::bench::timeBaseline(paare, wiederholungen, summe);
            } else {
                diese[wer] = liste[wer].zeit(paare, wiederholungen, summe);
            }
        }
        basis.push_back(basisZeit);
        for (std::size_t i = 0; i < liste.size(); ++i) {
            zeiten[i].push_back(diese[i]);
            verhaeltnisse[i].push_back(diese[i] / basisZeit);
        }
    }
    for (std::size_t i = 0; i < liste.size(); ++i) {
        std::printf("%s|%s|%s|%s|%.2f|%.2f|%.2f\n", was, laenge.c_str(), art, liste[i].name.c_str(),
                    median(zeiten[i]), median(basis), median(verhaeltnisse[i]));
    }
    std::fflush(stdout);
    if (summe == 42) {
        std::printf("\n");
    }
}

std::vector<std::string> bekannteNamen() {
    std::vector<std::string> ergebnis;
    for (const Unterfallart* const art : {&UFA_ANTRAEGE_RECHTE_LOESCHEN,
                                          &UFA_ANTRAEGE_UND_RECHTE,
                                          &UFA_BILANZ_5_0,
                                          &UFA_SPEZ_RECHT_ANTRAG,
                                          &UFA_SPEZ_RECHT_FREISCHALTUNG,
                                          &UFA_SPEZ_RECHT_LISTE,
                                          &UFA_SPEZ_RECHT_STORNO,
                                          &UFA_MIRVAK_VA_ST_DATEN,
                                          &UFA_DUE_ABMELDEN,
                                          &UFA_DUE_ANMELDEN,
                                          &UFA_MIRVAK_LOHN2_DATEN,
                                          &UFA_MIRVAK_ERKLAERUNG_DATEN,
                                          &UFA_MIRVAK_KMV_DATEN,
                                          &UFA_ABRUFCODE_ANTRAG,
                                          &UFA_ABRUFCODE_STORNO,
                                          &UFA_ZUWENDUNGSBESTAETIGUNG,
                                          &UFA_KAP_EST_A,
                                          &UFA_KAP_EST_INV_STG,
                                          &UFA_KONTOABFRAGE,
                                          &UFA_LOHNERSATZLEISTUNG,
                                          &UFA_LSTB,
                                          &UFA_PROTOKOLL_ANFORDERUNG,
                                          &UFA_REGISTRIERUNG,
                                          &UFA_ZMDO}) {
        ergebnis.push_back(art->getText());
    }
    return ergebnis;
}

std::string grossgeschrieben(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return text;
}

const char kUmlautName[] =
    "\xC3\x9C"
    "bergangsgeld_\xC3\x84"
    "rztekammer_\xC3\x96"
    "stliche_Stra\xC3\x9F"
    "e";
const char kUmlautNameKlein[] =
    "\xC3\xBC"
    "bergangsgeld_\xC3\xA4"
    "rztekammer_\xC3\xB6"
    "stliche_stra\xC3\x9F"
    "e";

void asciiSchleife(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(static_cast<unsigned>(byte - 'A') < 26u ? byte + 32 : byte);
    }
}

// Lower-casing in place, each text copied into a reused buffer first on both sides.
void lowering(const char* const art, const std::vector<std::string>& texte) {
    const long wiederholungen = std::max<long>(1, kAufrufe / static_cast<long>(texte.size()));
    std::vector<double> wir;
    std::vector<double> sie;
    std::vector<double> verhaeltnisse;
    std::string puffer;
    puffer.reserve(256);
    std::size_t summe = 0;
    for (int runde = 0; runde < kRunden; ++runde) {
        double zeit[2] = {0, 0};
        for (int k = 0; k < 2; ++k) {
            const int seite = (k + runde) % 2;
            const auto start = std::chrono::steady_clock::now();
            for (long r = 0; r < wiederholungen; ++r) {
                for (const std::string& text : texte) {
                    puffer.assign(text);
                    if (seite == 0) {
                        nolt::util::lowerUtf8InPlace(puffer);
                    } else {
                        asciiSchleife(puffer);
                    }
                    summe += static_cast<unsigned char>(puffer[puffer.size() / 2]);
                }
            }
            const std::chrono::duration<double, std::nano> dauer =
                std::chrono::steady_clock::now() - start;
            zeit[seite] = dauer.count() / (static_cast<double>(wiederholungen) * texte.size());
        }
        wir.push_back(zeit[0]);
        sie.push_back(zeit[1]);
        verhaeltnisse.push_back(zeit[0] / zeit[1]);
    }
    std::printf("lower|-|%s|lowerUtf8InPlace|%.2f|%.2f|%.2f\n", art, median(wir), median(sie),
                median(verhaeltnisse));
    std::fflush(stdout);
    if (summe == 42) {
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::size_t von = 8;
    std::size_t bis = 256;
    if (argc == 3) {
        von = static_cast<std::size_t>(std::atol(argv[1]));
        bis = static_cast<std::size_t>(std::atol(argv[2]));
    }
    gFormen = nolt::util::testCompareLowerForms();
    const std::vector<Kandidat> liste = kandidaten();
    std::printf("forms|");
    for (const Kandidat& kandidat : liste) {
        std::printf("%s ", kandidat.name.c_str());
    }
    std::printf("|baseline %s\n", nolt::bench::baselineName());

    std::uint64_t zufall = 0x853C49E6748FEA9BULL;
    for (std::size_t laenge = von; laenge <= bis; ++laenge) {
        vergleiche("length", std::to_string(laenge), "equal", paare(laenge, false, zufall), liste);
        vergleiche("length", std::to_string(laenge), "last", paare(laenge, true, zufall), liste);
    }

    const std::vector<std::string> namen = bekannteNamen();
    std::vector<TextPair> gleich;
    std::vector<TextPair> verschieden;
    std::vector<std::string> gross;
    for (std::size_t i = 0; i < namen.size(); ++i) {
        gleich.push_back({namen[i], grossgeschrieben(namen[i])});
        verschieden.push_back({namen[i], grossgeschrieben(namen[(i + 1) % namen.size()])});
        gross.push_back(grossgeschrieben(namen[i]));
    }
    vergleiche("names", "-", "equal", gleich, liste);
    vergleiche("names", "-", "different", verschieden, liste);
    vergleiche("names", "-", "umlauts", {{kUmlautName, kUmlautNameKlein}}, liste);
    lowering("names", gross);
    lowering("umlauts", {kUmlautName});
    return 0;
}
