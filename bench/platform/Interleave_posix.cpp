// Times commands as whole processes, taking turns run by run, so that a change of the machine's
// load while measuring reaches all of them alike (timing all runs of one and then all of another
// would put a drift into their ratio). Used by bench/run.sh for the discovery and start-up
// figures.
//
//   nolt_bench_interleave RUNS WARMUP OURS... -- OTHER... [-- OTHER...]
//
// Each round runs every command once; which goes first moves on by one from round to round, so
// that none always runs on a cache another warmed. A command may report the time of its own work
// apart from the process start (bench/platform/InnerTime.h): it writes milliseconds as a line to
// descriptor 3, which is a pipe here.
//
// Prints one line per command, in the order given, with fields separated by '|': the median wall
// time (ms), the mean user and system times (ms; means, since the kernel may account these in
// whole clock ticks), the median inner time (ms, or '-' when the command reports none), and, for
// the first command against this one: the ratio of the median wall times, the median of the
// ratios within a round, and the ratio of the median inner times ('-' without inner times). The
// commands' standard output goes to /dev/null.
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

constexpr int kInnerDescriptor = 3;

struct Lauf {
    double wand;
    double nutzer;
    double system;
    double innen;  // negative: not reported
};

double millis(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

[[noreturn]] void scheitere(const char* befehl, const char* grund) {
    std::fprintf(stderr, "%s: %s\n", befehl, grund);
    std::exit(2);
}

// Runs the command once; exits the program when it cannot be started or fails.
Lauf starte(const std::vector<char*>& befehl) {
    int rohr[2];
    if (pipe2(rohr, O_CLOEXEC) != 0) {
        scheitere(befehl[0], std::strerror(errno));
    }
    posix_spawn_file_actions_t aktionen;
    posix_spawn_file_actions_init(&aktionen);
    posix_spawn_file_actions_addopen(&aktionen, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&aktionen, rohr[1], kInnerDescriptor);
    const auto anfang = std::chrono::steady_clock::now();
    pid_t kind = 0;
    const int fehler = posix_spawnp(&kind, befehl[0], &aktionen, nullptr, befehl.data(), environ);
    posix_spawn_file_actions_destroy(&aktionen);
    close(rohr[1]);
    if (fehler != 0) {
        scheitere(befehl[0], std::strerror(fehler));
    }
    int status = 0;
    rusage verbrauch{};
    if (wait4(kind, &status, 0, &verbrauch) != kind || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        scheitere(befehl[0], "failed");
    }
    const std::chrono::duration<double, std::milli> dauer =
        std::chrono::steady_clock::now() - anfang;
    // A few bytes at most, written before the child ended: the pipe holds them.
    char text[64] = {};
    const ssize_t gelesen = read(rohr[0], text, sizeof text - 1);
    close(rohr[0]);
    const double innen = gelesen > 0 ? std::atof(text) : -1.0;
    return Lauf{dauer.count(), millis(verbrauch.ru_utime), millis(verbrauch.ru_stime), innen};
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

// The median inner time, or a negative value when any run reported none.
double innenMedian(const std::vector<Lauf>& laeufe) {
    const std::vector<double> werte = spalte(laeufe, &Lauf::innen);
    return std::any_of(werte.begin(), werte.end(), [](double w) { return w < 0; }) ? -1.0
                                                                                   : median(werte);
}

void feld(const double wert, const char* format) {
    if (wert < 0) {
        std::printf("|-");
    } else {
        std::printf(format, wert);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const auto benutzung = [&argv] {
        std::fprintf(stderr, "usage: %s RUNS WARMUP OURS... -- OTHER... [-- OTHER...]\n", argv[0]);
        return 2;
    };
    if (argc < 6) {
        return benutzung();
    }
    const int runden = std::atoi(argv[1]);
    const int aufwaermen = std::atoi(argv[2]);
    std::vector<std::vector<char*>> befehle(1);
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) {
            befehle.emplace_back();
        } else {
            befehle.back().push_back(argv[i]);
        }
    }
    const std::size_t n = befehle.size();
    if (runden < 1 || n < 2 ||
        std::any_of(befehle.begin(), befehle.end(), [](const auto& b) { return b.empty(); })) {
        return benutzung();
    }
    for (std::vector<char*>& befehl : befehle) {
        befehl.push_back(nullptr);
    }
    for (int i = 0; i < aufwaermen; ++i) {
        for (const std::vector<char*>& befehl : befehle) {
            starte(befehl);
        }
    }
    std::vector<std::vector<Lauf>> laeufe(n);
    std::vector<std::vector<double>> verhaeltnisse(n);
    for (int runde = 0; runde < runden; ++runde) {
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t welcher = (static_cast<std::size_t>(runde) + k) % n;
            laeufe[welcher].push_back(starte(befehle[welcher]));
        }
        for (std::size_t k = 0; k < n; ++k) {
            verhaeltnisse[k].push_back(laeufe[0].back().wand / laeufe[k].back().wand);
        }
    }
    const double wandErster = median(spalte(laeufe[0], &Lauf::wand));
    const double innenErster = innenMedian(laeufe[0]);
    for (std::size_t k = 0; k < n; ++k) {
        const double wand = median(spalte(laeufe[k], &Lauf::wand));
        const double innen = innenMedian(laeufe[k]);
        std::printf("%.1f|%.1f|%.1f", wand, mittel(spalte(laeufe[k], &Lauf::nutzer)),
                    mittel(spalte(laeufe[k], &Lauf::system)));
        feld(innen, "|%.3f");
        std::printf("|%.2f|%.2f", wandErster / wand, median(verhaeltnisse[k]));
        feld(innen > 0 && innenErster >= 0 ? innenErster / innen : -1.0, "|%.2f");
        std::printf("\n");
    }
    return 0;
}
