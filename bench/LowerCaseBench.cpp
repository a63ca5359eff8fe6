// Lower-casing and case-blind comparison of case-type names against a plain byte loop with
// std::tolower: an ASCII name and a name with Latin letters with diacritics (which the byte loop
// leaves as they are, so there it is no equal, only a floor). Lower-casing is measured in place
// on a buffer refilled each time, so that neither side allocates.
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstddef>
#include <string>

#include <noltplugin/domain/LowerCase.h>

namespace {

const std::string kAscii = "ESt_Anlage_KIND_Hauptvordruck_2023";
const std::string kAsciiAnders = "est_anlage_kind_hauptvordruck_2023";
const std::string kLatein = u8"\u00dcbergangsgeld_\u00c4rztekammer_\u00d6stliche_Stra\u00dfe";
const std::string kLateinAnders = u8"\u00fcbergangsgeld_\u00e4rztekammer_\u00f6stliche_stra\u00dfe";

void tolowerSchleife(std::string& text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
}

int tolowerVergleich(const std::string& a, const std::string& b) {
    const std::size_t n = a.size() < b.size() ? a.size() : b.size();
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

void lower(benchmark::State& state, const std::string& text, const bool unsere) {
    std::string puffer;
    puffer.reserve(text.size());
    for (auto _ : state) {
        puffer.assign(text);
        if (unsere) {
            nolt::util::lowerUtf8InPlace(puffer);
        } else {
            tolowerSchleife(puffer);
        }
        benchmark::DoNotOptimize(puffer.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

void vergleich(benchmark::State& state, const std::string& a, const std::string& b,
               const bool unsere) {
    for (auto _ : state) {
        const int ergebnis = unsere ? nolt::util::compareLowerUtf8(a, b) : tolowerVergleich(a, b);
        benchmark::DoNotOptimize(ergebnis);
    }
}

void BM_Lower_Ascii_Basis(benchmark::State& s) { lower(s, kAscii, false); }
void BM_Lower_Ascii_Unsere(benchmark::State& s) { lower(s, kAscii, true); }
void BM_Lower_Latein_Basis(benchmark::State& s) { lower(s, kLatein, false); }
void BM_Lower_Latein_Unsere(benchmark::State& s) { lower(s, kLatein, true); }
void BM_Vergleich_Ascii_Basis(benchmark::State& s) { vergleich(s, kAscii, kAsciiAnders, false); }
void BM_Vergleich_Ascii_Unsere(benchmark::State& s) { vergleich(s, kAscii, kAsciiAnders, true); }
void BM_Vergleich_Latein_Basis(benchmark::State& s) { vergleich(s, kLatein, kLateinAnders, false); }
void BM_Vergleich_Latein_Unsere(benchmark::State& s) { vergleich(s, kLatein, kLateinAnders, true); }

}  // namespace

BENCHMARK(BM_Lower_Ascii_Basis);
BENCHMARK(BM_Lower_Ascii_Unsere);
BENCHMARK(BM_Lower_Latein_Basis);
BENCHMARK(BM_Lower_Latein_Unsere);
BENCHMARK(BM_Vergleich_Ascii_Basis);
BENCHMARK(BM_Vergleich_Ascii_Unsere);
BENCHMARK(BM_Vergleich_Latein_Basis);
BENCHMARK(BM_Vergleich_Latein_Unsere);
BENCHMARK_MAIN();
