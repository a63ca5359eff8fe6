// Cost of tracing on the service path: a holeService()/release() pair of the sample check service
// (case type 10, 2023) with no thread logger, with a logger that wants no line, and with a logger
// that wants every line and throws it away. One object of the service is held throughout, so the
// plugin's library stays loaded and the pair measures the framework's own work. Reports the heap
// allocations per pair.
//
// The floor of the logger that wants nothing: every trace scope and line must ask the logger, in
// their order, so a pair cannot cost less than that many virtual calls to it. BM_Fragen_Virtuell
// makes as many calls as a pair asks questions, each through a pointer the compiler cannot see
// through, to the same logger class.
//
// BM_Verhaeltnis_b_zu_a gives the ratio of (b) to (a) on its own: the two take turns in rounds of
// kPaareProRunde pairs each (which one goes first changes every round), and the median of the
// rounds' ratios is reported. A change of the machine's load meets both sides of a round alike, so
// the figure holds still from run to run where the difference of two separate medians does not.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <noltapi/Logger.h>
#include <noltapi/NoltTypes.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "BenchAllocations.h"

namespace {

using nolt::tools::logging::LogCategory;
using nolt::tools::logging::Logger;

class StummerLogger : public Logger {
  public:
    bool toBeLogged(LogCategory, nolt_log_level_t) const override { return false; }
    nolt_fehlercode writeToLog(const std::string&, nolt_log_level_t, LogCategory) override {
        return nolt_fehlercode{};
    }
};

// Counts the questions, outside the timed loop: a counter in the timed logger would add a
// dependent memory update to every question.
class ZaehlenderLogger : public StummerLogger {
  public:
    bool toBeLogged(LogCategory, nolt_log_level_t) const override {
        ++m_fragen;
        return false;
    }
    long fragen() const { return m_fragen; }

  private:
    mutable long m_fragen = 0;
};

class VerwerfenderLogger : public Logger {
  public:
    bool toBeLogged(LogCategory, nolt_log_level_t) const override { return true; }
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t, LogCategory) override {
        benchmark::DoNotOptimize(text.data());
        return nolt_fehlercode{};
    }
};

NOlTValidierungsServiceErweiterung& pruefErweiterung() {
    static NOlTValidierungsServiceErweiterung* const erweiterung = [] {
        NOlTValidierungsServiceErweiterung* const gefunden =
            NoltErweiterungsManager::getInstanz()
                ->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                    Unterfallart(10), Veranlagungszeitraum(0, 2023, 0, 0, 0, "2023", 0));
        if (gefunden == nullptr || gefunden->holeService() == nullptr) {
            std::fprintf(stderr, "the sample check service for case type 10, 2023 is missing\n");
            std::exit(1);
        }
        return gefunden;
    }();
    return *erweiterung;
}

void paar(benchmark::State& state, Logger* const logger) {
    NOlTValidierungsServiceErweiterung& erweiterung = pruefErweiterung();
    Logger::setThreadLogger(logger);
    long paare = 0;
    const long vorher = nolt::bench::allocationCount();
    for (auto _ : state) {
        nolt::noltplugin::iface::IService* const dienst = erweiterung.holeService();
        benchmark::DoNotOptimize(dienst);
        erweiterung.release(dienst);
        ++paare;
    }
    const long allokationen = nolt::bench::allocationCount() - vorher;
    Logger::setThreadLogger(nullptr);
    state.counters["allocs_per_pair"] =
        paare == 0 ? 0.0 : static_cast<double>(allokationen) / static_cast<double>(paare);
}

void BM_Paar_a_OhneLogger(benchmark::State& state) { paar(state, nullptr); }

// The logger questions of one pair, counted over many.
long fragenProPaar() {
    constexpr long kPaare = 1000;
    ZaehlenderLogger zaehler;
    NOlTValidierungsServiceErweiterung& erweiterung = pruefErweiterung();
    Logger::setThreadLogger(&zaehler);
    for (long i = 0; i < kPaare; ++i) {
        erweiterung.release(erweiterung.holeService());
    }
    Logger::setThreadLogger(nullptr);
    return zaehler.fragen() / kPaare;
}

void BM_Paar_b_LoggerWillNichts(benchmark::State& state) {
    StummerLogger logger;
    paar(state, &logger);
    state.counters["asks_per_pair"] = static_cast<double>(fragenProPaar());
}

// Per iteration as many questions as one pair asks.
void BM_Fragen_Virtuell(benchmark::State& state) {
    const long fragen = fragenProPaar();
    StummerLogger logger;
    Logger* ziel = &logger;
    // From here on the compiler does not know which logger it calls.
    benchmark::DoNotOptimize(ziel);
    for (auto _ : state) {
        long gewollt = 0;
        for (long i = 0; i < fragen; ++i) {
            gewollt +=
                ziel->toBeLogged(nolt::tools::logging::LOG_CATEGORY_PLUGIN, NOLT_LOG_TRACE) ? 1 : 0;
        }
        benchmark::DoNotOptimize(gewollt);
    }
    state.counters["asks_per_pair"] = static_cast<double>(fragen);
}

constexpr int kRunden = 41;
constexpr long kPaareProRunde = 20000;

// Nanoseconds per pair over one round with the logger (null: none).
double runde(NOlTValidierungsServiceErweiterung& erweiterung, Logger* const logger) {
    Logger::setThreadLogger(logger);
    const auto beginn = std::chrono::steady_clock::now();
    for (long i = 0; i < kPaareProRunde; ++i) {
        nolt::noltplugin::iface::IService* const dienst = erweiterung.holeService();
        benchmark::DoNotOptimize(dienst);
        erweiterung.release(dienst);
    }
    const auto ende = std::chrono::steady_clock::now();
    Logger::setThreadLogger(nullptr);
    return std::chrono::duration<double, std::nano>(ende - beginn).count() /
           static_cast<double>(kPaareProRunde);
}

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    return werte[werte.size() / 2];
}

void BM_Verhaeltnis_b_zu_a(benchmark::State& state) {
    NOlTValidierungsServiceErweiterung& erweiterung = pruefErweiterung();
    StummerLogger logger;
    std::vector<double> ohne;
    std::vector<double> mit;
    std::vector<double> verhaeltnisse;
    for (auto _ : state) {
        runde(erweiterung, nullptr);
        runde(erweiterung, &logger);
        for (int r = 0; r < kRunden; ++r) {
            double a = 0;
            double b = 0;
            if (r % 2 == 0) {
                a = runde(erweiterung, nullptr);
                b = runde(erweiterung, &logger);
            } else {
                b = runde(erweiterung, &logger);
                a = runde(erweiterung, nullptr);
            }
            ohne.push_back(a);
            mit.push_back(b);
            verhaeltnisse.push_back(b / a);
        }
    }
    state.counters["ratio_b_a"] = median(verhaeltnisse);
    state.counters["a_ns"] = median(ohne);
    state.counters["b_ns"] = median(mit);
}

void BM_Paar_c_LoggerVerwirftAlles(benchmark::State& state) {
    VerwerfenderLogger logger;
    paar(state, &logger);
}

}  // namespace

BENCHMARK(BM_Paar_a_OhneLogger);
BENCHMARK(BM_Paar_b_LoggerWillNichts);
BENCHMARK(BM_Paar_c_LoggerVerwirftAlles);
BENCHMARK(BM_Fragen_Virtuell);
BENCHMARK(BM_Verhaeltnis_b_zu_a)->Iterations(1);
BENCHMARK_MAIN();
