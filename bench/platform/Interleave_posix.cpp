// Times two commands as whole processes, alternating them run by run, so that a change of the
// machine's load while measuring reaches both alike (timing all runs of one and then all of the
// other would put a drift into the ratio). Used by bench/run.sh for the discovery and start-up
// figures.
//
//   nolt_bench_interleave RUNS WARMUP OURS... -- BASELINE...
//
// Prints one line: the median wall time of each (ms), the ratio of the medians, the median of the
// ratios of neighbouring runs, and the mean user and system time of each (ms; means, since the
// kernel may account these in whole clock ticks), separated by '|'. The commands' standard output
// goes to /dev/null.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct Lauf {
    double wand;
    double nutzer;
    double system;
};

double millis(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs the command once; exits the program when it cannot be started or fails.
Lauf starte(const std::vector<char*>& befehl) {
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const auto anfang = std::chrono::steady_clock::now();
    pid_t kind = 0;
    const int fehler = posix_spawnp(&kind, befehl[0], &aktionen, nullptr, befehl.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    if (fehler != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", befehl[0], std::strerror(fehler));
        std::exit(2);
    }
    int status = 0;
    rusage verbrauch{};
    if (wait4(kind, &status, 0, &verbrauch) != kind || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", befehl[0]);
        std::exit(2);
    }
    const std::chrono::duration<double, std::milli> dauer =
        std::chrono::steady_clock::now() - anfang;
    return Lauf{dauer.count(), millis(verbrauch.ru_utime), millis(verbrauch.ru_stime)};
}

double median(std::vector<double> werte) {
    std::sort(werte.begin(), werte.end());
    const std::size_t n = werte.size();
    return n % 2 == 1 ? werte[n / 2] : (werte[n / 2 - 1] + werte[n / 2]) / 2;
}

double mittel(const std::vector<double>& werte) {
    double summe = 0;
    for (const double wert : werte) {
        summe += wert;
    }
    return summe / static_cast<double>(werte.size());
}

template <typename Feld>
std::vector<double> spalte(const std::vector<Lauf>& laeufe, Feld feld) {
    std::vector<double> werte;
    for (const Lauf& lauf : laeufe) {
        werte.push_back(lauf.*feld);
    }
    return werte;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s RUNS WARMUP OURS... -- BASELINE...\n", argv[0]);
        return 2;
    }
    const int laeufe = std::atoi(argv[1]);
    const int aufwaermen = std::atoi(argv[2]);
    std::vector<char*> unsere;
    std::vector<char*> basis;
    bool trenner = false;
    for (int i = 3; i < argc; ++i) {
        if (!trenner && std::strcmp(argv[i], "--") == 0) {
            trenner = true;
        } else {
            (trenner ? basis : unsere).push_back(argv[i]);
        }
    }
    if (laeufe < 1 || unsere.empty() || basis.empty()) {
        std::fprintf(stderr, "usage: %s RUNS WARMUP OURS... -- BASELINE...\n", argv[0]);
        return 2;
    }
    unsere.push_back(nullptr);
    basis.push_back(nullptr);
    for (int i = 0; i < aufwaermen; ++i) {
        starte(unsere);
        starte(basis);
    }
    std::vector<Lauf> a;
    std::vector<Lauf> b;
    std::vector<double> verhaeltnisse;
    for (int i = 0; i < laeufe; ++i) {
        // Which goes first alternates too, so that neither always runs on a cache the other
        // warmed.
        if (i % 2 == 0) {
            a.push_back(starte(unsere));
            b.push_back(starte(basis));
        } else {
            b.push_back(starte(basis));
            a.push_back(starte(unsere));
        }
        verhaeltnisse.push_back(a.back().wand / b.back().wand);
    }
    const double ma = median(spalte(a, &Lauf::wand));
    const double mb = median(spalte(b, &Lauf::wand));
    std::printf("%.1f ms|%.1f ms|%.2f|%.2f|%.1f|%.1f|%.1f|%.1f\n", ma, mb, ma / mb,
                median(verhaeltnisse), mittel(spalte(a, &Lauf::nutzer)),
                mittel(spalte(b, &Lauf::nutzer)), mittel(spalte(a, &Lauf::system)),
                mittel(spalte(b, &Lauf::system)));
    return 0;
}
