// Lower-casing and case-blind comparison of case-type names. The names are the well-known case
// types of the framework (NoltKonstanten), each compared with a copy in another letter case (equal
// when lowered: the whole name is read) and with the next name of the list (a difference early or
// late). Baselines: glibc's strcasecmp on the same names for the comparison, the fairest one for
// ASCII there is; for lowering in place a byte loop that maps 'A' to 'Z' without a branch, which
// the compiler vectorizes, on the same names refilled into a buffer each time, so that neither
// side allocates. A name with Latin letters with diacritics is measured too; strcasecmp and the
// byte loop leave those letters as they are, so there they are only a floor. An iteration goes
// over all pairs; the counter "names" says how many. compareLowerUtf8 is the form that the loader
// chose for this processor (the counter "wide" is 1 for the form with masked 32-byte loads); the
// portable form, which a processor without those instructions runs, is measured beside it through
// a pointer to it.
#include <benchmark/benchmark.h>
#include <strings.h>

#include <cctype>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/NoltKonstanten.h>

namespace {

using Paar = std::pair<std::string, std::string>;

std::vector<std::string> namen() {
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
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// Each name with its upper-case copy.
std::vector<Paar> gleichePaare() {
    std::vector<Paar> paare;
    for (const std::string& name : namen()) {
        paare.emplace_back(name, grossgeschrieben(name));
    }
    return paare;
}

// Each name with the next one, upper-cased.
std::vector<Paar> verschiedenePaare() {
    const std::vector<std::string> liste = namen();
    std::vector<Paar> paare;
    for (std::size_t i = 0; i < liste.size(); ++i) {
        paare.emplace_back(liste[i], grossgeschrieben(liste[(i + 1) % liste.size()]));
    }
    return paare;
}

const std::vector<Paar> kGleich = gleichePaare();
const std::vector<Paar> kVerschieden = verschiedenePaare();
const std::vector<Paar> kLatein = {
    {u8"\u00dcbergangsgeld_\u00c4rztekammer_\u00d6stliche_Stra\u00dfe",
     u8"\u00fcbergangsgeld_\u00e4rztekammer_\u00f6stliche_stra\u00dfe"}};

void asciiSchleife(std::string& text) {
    for (char& c : text) {
        const auto byte = static_cast<unsigned char>(c);
        c = static_cast<char>(static_cast<unsigned>(byte - 'A') < 26u ? byte + 32 : byte);
    }
}

int strcasecmpVergleich(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str());
}

const auto kFormen = nolt::util::testCompareLowerForms();

void vergleich(benchmark::State& state, const std::vector<Paar>& paare, const bool unsere) {
    for (auto _ : state) {
        for (const Paar& paar : paare) {
            const int ergebnis = unsere ? nolt::util::compareLowerUtf8(paar.first, paar.second)
                                        : strcasecmpVergleich(paar.first, paar.second);
            benchmark::DoNotOptimize(ergebnis);
        }
    }
    state.counters["names"] = static_cast<double>(paare.size());
    state.counters["wide"] = unsere && kFormen.size() > 1 ? 1 : 0;
}

void vergleichPortabel(benchmark::State& state, const std::vector<Paar>& paare) {
    const auto form = kFormen.front();
    benchmark::DoNotOptimize(form);
    for (auto _ : state) {
        for (const Paar& paar : paare) {
            const int ergebnis = form(paar.first, paar.second);
            benchmark::DoNotOptimize(ergebnis);
        }
    }
    state.counters["names"] = static_cast<double>(paare.size());
}

void lower(benchmark::State& state, const std::vector<Paar>& paare, const bool unsere) {
    std::string puffer;
    puffer.reserve(256);
    for (auto _ : state) {
        for (const Paar& paar : paare) {
            puffer.assign(paar.second);
            if (unsere) {
                nolt::util::lowerUtf8InPlace(puffer);
            } else {
                asciiSchleife(puffer);
            }
            benchmark::DoNotOptimize(puffer.data());
            benchmark::ClobberMemory();
        }
    }
    state.counters["names"] = static_cast<double>(paare.size());
}

void BM_Vergleich_Gleich_Unsere(benchmark::State& s) { vergleich(s, kGleich, true); }
void BM_Vergleich_Gleich_Basis(benchmark::State& s) { vergleich(s, kGleich, false); }
void BM_Vergleich_Verschieden_Unsere(benchmark::State& s) { vergleich(s, kVerschieden, true); }
void BM_Vergleich_Verschieden_Basis(benchmark::State& s) { vergleich(s, kVerschieden, false); }
void BM_Vergleich_Gleich_Portabel(benchmark::State& s) { vergleichPortabel(s, kGleich); }
void BM_Vergleich_Verschieden_Portabel(benchmark::State& s) { vergleichPortabel(s, kVerschieden); }
void BM_Vergleich_Latein_Unsere(benchmark::State& s) { vergleich(s, kLatein, true); }
void BM_Vergleich_Latein_Basis(benchmark::State& s) { vergleich(s, kLatein, false); }
void BM_Lower_Gleich_Unsere(benchmark::State& s) { lower(s, kGleich, true); }
void BM_Lower_Gleich_Basis(benchmark::State& s) { lower(s, kGleich, false); }
void BM_Lower_Latein_Unsere(benchmark::State& s) { lower(s, kLatein, true); }
void BM_Lower_Latein_Basis(benchmark::State& s) { lower(s, kLatein, false); }

}  // namespace

BENCHMARK(BM_Vergleich_Gleich_Unsere);
BENCHMARK(BM_Vergleich_Gleich_Basis);
BENCHMARK(BM_Vergleich_Verschieden_Unsere);
BENCHMARK(BM_Vergleich_Verschieden_Basis);
BENCHMARK(BM_Vergleich_Gleich_Portabel);
BENCHMARK(BM_Vergleich_Verschieden_Portabel);
BENCHMARK(BM_Vergleich_Latein_Unsere);
BENCHMARK(BM_Vergleich_Latein_Basis);
BENCHMARK(BM_Lower_Gleich_Unsere);
BENCHMARK(BM_Lower_Gleich_Basis);
BENCHMARK(BM_Lower_Latein_Unsere);
BENCHMARK(BM_Lower_Latein_Basis);
BENCHMARK_MAIN();
