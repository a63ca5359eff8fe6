// The switches of the scanner process, for hosts and the host tool. Before the in-process check,
// discovery hands its candidates to the scanner (the program nolt-plugin-scanner beside the
// framework library), which loads and checks each as the in-process check would in a process of
// its own: a candidate whose check there crashes, exits or hangs is not loaded in the host and is
// listed as rejected (NOLT_ABLEHNUNG_ABSTURZ, _BEENDET, _HAENGT); every other candidate goes
// through the in-process check unchanged. Verdicts are remembered in a small cache file per user,
// keyed by the file's path and identity, so that a start with known candidates starts no scanner.
//
// On by default. Each setting holds for the discoveries that follow (the first getInstanz(),
// reload(), a new search path); set them before the first getInstanz(). A setting made here wins
// over the environment variables, which are read at each discovery:
//   NOLTPLUGIN_SCANNER        off (or 0, false, no), on (or 1, true, yes), or the scanner
//                             program's path
//   NOLTPLUGIN_SCAN_TIMEOUT   the time limit of one candidate's check in milliseconds
//   NOLTPLUGIN_CACHE_DIR      the directory of the cache file
//   NOLTPLUGIN_DEBUG_PLUGINS  1: one line per candidate on standard error, saying what became of
//                             it (found, checked or remembered, loaded or refused, and why)
// All calls are safe from any thread.
#ifndef NOLTPLUGIN_SCANNER_NOLTPRUEFPROZESS_H
#define NOLTPLUGIN_SCANNER_NOLTPRUEFPROZESS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/noltplugin_export.h>
#include <noltplugin/scanner/Pruefurteil.h>

class NOLTPLUGIN_EXPORT NoltPruefprozess {
  public:
    NoltPruefprozess() = delete;

    // The time limit of one candidate's check when nothing else is set.
    static constexpr std::chrono::milliseconds kStandardZeitlimit{10000};

    // Off: discovery checks every candidate in-process only, as without the scanner.
    static void setzeAktiv(bool aktiv);
    // Whether the next discovery uses the scanner (false inside the scanner itself).
    static bool istAktiv();

    // A limit of 0 or less restores the default (or NOLTPLUGIN_SCAN_TIMEOUT).
    static void setzeZeitlimit(std::chrono::milliseconds zeitlimit);
    static std::chrono::milliseconds getZeitlimit();

    // The scanner program; empty restores the default: NOLTPLUGIN_SCANNER when it names a path,
    // else nolt-plugin-scanner (nolt-plugin-scanner.exe) beside the framework library.
    static void setzeProgramm(const std::string& pfad);
    static std::string getProgramm();

    // With true the scanner also uses each service of a plugin whose check passed once, as the
    // first use in a host would (its load function, the factory, its unload function), so that a
    // plugin that crashes there is caught too. Off by default: a host's start-up does not run
    // the plugins' load functions.
    static void setzeDiensteBenutzen(bool benutzen);
    static bool getDiensteBenutzen();

    // With false, verdicts are neither taken from the cache nor written to it: every candidate
    // is checked anew (the host tool's probe). On by default.
    static void setzeUrteileMerken(bool merken);
    static bool getUrteileMerken();

    // The cache file: in NOLTPLUGIN_CACHE_DIR, else in noltplugin/ below $XDG_CACHE_HOME or
    // ~/.cache (POSIX) or %LOCALAPPDATA% (Windows); one file per word size. Empty when no
    // directory is known; verdicts then live in memory only.
    static std::string getUrteilsdatei();

    // Forgets the remembered verdict of a candidate (its path as discovery reads it: canonical),
    // in memory and in the cache file, so that the next discovery checks it anew; for a plugin
    // fixed without changing its file (a missing library installed, say). True when there was
    // one.
    static bool vergiss(const std::string& pfad);
    // Forgets every verdict and removes the cache file; the number of verdicts forgotten.
    static std::size_t vergissAlle();

    // One service of a plugin that the scanner used (setzeDiensteBenutzen(true)).
    struct Dienstnutzung {
        // The extension's type (tag_erweiterung_typ).
        std::int32_t typ = 0;
        std::string fabrik;
        // The factory made an object, which was given back.
        bool objekt = false;
        // The text of the exception the use failed with; empty when it did not fail.
        std::string fehler;
    };
    // What the scanner did with one candidate of the last discovery in this process.
    struct Bericht {
        enum class Stand {
            // Checked by a scanner in that discovery.
            geprueft,
            // Its verdict was remembered from an earlier check.
            erinnert,
            // Not checked by a scanner: it was off or could not start, or the file was missing.
            ungeprueft
        };
        std::string pfad;
        Stand stand = Stand::ungeprueft;
        Pruefurteil urteil;
        // The services used, in the order of the plugin's extensions.
        std::vector<Dienstnutzung> dienste;
    };
    // The candidates of the last discovery that used the scanner settings, in walk order.
    static std::vector<Bericht> getLetzteBerichte();

    // The main function of the nolt-plugin-scanner program; hosts do not call it.
    static int starteAlsPruefprozess(int argc, char** argv);
};

#endif
