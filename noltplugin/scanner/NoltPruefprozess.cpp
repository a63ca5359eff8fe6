/*
 * Works out the settings the scanner process is used with and keeps the last list of reports
 * handed in. The host's setters write into one process-wide set of values under a mutex; jetzt()
 * copies that set, fills what the host left open from the environment and then from defaults, and
 * returns the result as a snapshot. The getters for single settings read such a snapshot too, so
 * they give the value in effect, not merely the one last set. A later change shows only in the
 * next snapshot.
 */
#include <noltplugin/scanner/NoltPruefprozess.h>

#include <atomic>
#include <mutex>
#include <optional>

#include <noltplugin/scanner/PruefArbeiter.h>
#include <noltplugin/scanner/PruefEinstellungen.h>
#include <noltplugin/scanner/PruefKanal.h>
#include <noltplugin/scanner/PruefurteilSpeicher.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/platform/ChildProcess.h>
#include <noltplugin/support/platform/Environment.h>

namespace {

// What the host set; nothing: the environment or the default decides.
struct Vorgaben {
    std::mutex sperre;
    std::optional<bool> aktiv;
    std::optional<std::chrono::milliseconds> zeitlimit;
    // Empty stands for not set, so setzeProgramm() with an empty path hands the choice back to the
    // environment or the default.
    std::string programm;
    // This and merken have no environment variable behind them; the initial values here are the
    // defaults.
    bool dienste = false;
    bool merken = true;
};

// Created on the first call, so that a setter called during static initialisation of another unit
// already finds it constructed.
Vorgaben& vorgaben() {
    static Vorgaben werte;
    return werte;
}

// Once set it stays set. It outranks the host and the environment in jetzt(), which keeps a
// scanner process from starting scanners of its own.
std::atomic<bool> imPruefprozessFlag{false};

struct LetzteBerichte {
    std::mutex sperre;
    std::vector<NoltPruefprozess::Bericht> berichte;
};

LetzteBerichte& letzteBerichte() {
    static LetzteBerichte werte;
    return werte;
}

// Changes ASCII letters only, independent of the locale; bytes of other characters pass unchanged.
std::string kleingeschrieben(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// No value means the text is not a switch word, which jetzt() needs to tell a switch from a
// program path: "Off" gives false, "/opt/scan" gives nothing.
std::optional<bool> schalter(const std::string& wert) {
    const std::string klein = kleingeschrieben(wert);
    for (const char* aus : {"off", "0", "false", "no", "aus"}) {
        if (klein == aus) {
            return false;
        }
    }
    for (const char* an : {"on", "1", "true", "yes", "an"}) {
        if (klein == an) {
            return true;
        }
    }
    return std::nullopt;
}

std::string standardProgramm() {
    nolt::util::FileSystemPath verzeichnis = nolt::util::FileSystemPath::getModuleDirectory();
    try {
        verzeichnis = verzeichnis.getCanonicalPath();
    } catch (const std::exception&) {
        // Started by its path as found.
    }
    return (verzeichnis /
            (std::string("nolt-plugin-scanner") + nolt::util::platform::kProgramSuffix).c_str())
        .getString();
}

// An empty result means there is no place for the verdicts: no user cache directory, an empty
// NOLTPLUGIN_CACHE_DIR (which does not fall back to the user's directory) or a path that cannot be
// made canonical. The word width in the name keeps builds of different widths from sharing a file.
std::string urteilsdatei() {
    std::string verzeichnis;
    if (const std::optional<std::string> gesetzt =
            nolt::util::platform::environmentValue("NOLTPLUGIN_CACHE_DIR")) {
        verzeichnis = *gesetzt;
    } else {
        const std::string benutzer = nolt::util::platform::userCacheDirectory();
        if (benutzer.empty()) {
            return std::string();
        }
        verzeichnis = (nolt::util::FileSystemPath(benutzer) / "noltplugin").getString();
    }
    if (verzeichnis.empty()) {
        return std::string();
    }
    try {
        return (nolt::util::FileSystemPath(verzeichnis).getCanonicalPath() /
                ("pruefurteile-" + std::to_string(PruefKanal::wortbreite()) + ".txt").c_str())
            .getString();
    } catch (const std::exception&) {
        return std::string();
    }
}

}  // namespace

PruefEinstellungen PruefEinstellungen::jetzt() {
    PruefEinstellungen e;
    std::optional<bool> aktiv;
    std::optional<std::chrono::milliseconds> zeitlimit;
    {
        // The lock covers only the copying. It is not recursive, so jetzt() and the getters built
        // on it must not be called while it is held.
        Vorgaben& v = vorgaben();
        const std::lock_guard<std::mutex> sperre(v.sperre);
        aktiv = v.aktiv;
        zeitlimit = v.zeitlimit;
        e.programm = v.programm;
        e.dienste = v.dienste;
        e.merken = v.merken;
    }
    const std::optional<std::string> scanner =
        nolt::util::platform::environmentValue("NOLTPLUGIN_SCANNER");
    // One variable serves as switch or path, and the host wins either way. With "off" and no host
    // setting, aktiv becomes false; after setzeAktiv(true) it stays true, and "off" is still not
    // taken for a path. A path leaves aktiv open, so the default, on, applies.
    if (scanner && !scanner->empty()) {
        const std::optional<bool> wert = schalter(*scanner);
        if (!aktiv && wert) {
            aktiv = wert;
        }
        if (!wert && e.programm.empty()) {
            e.programm = *scanner;
        }
    }
    e.aktiv = aktiv.value_or(true) && !imPruefprozessFlag.load();
    if (!zeitlimit) {
        // Read only when the host set no limit, so a bad value then causes no warning either.
        // "1500" builds up as 1, 15, 150, 1500; "0", "2s" and an empty value keep the default and
        // add a warning.
        if (const std::optional<std::string> text =
                nolt::util::platform::environmentValue("NOLTPLUGIN_SCAN_TIMEOUT")) {
            long long millisekunden = 0;
            bool ok = !text->empty() && text->size() <= 9;
            for (const char c : *text) {
                ok = ok && c >= '0' && c <= '9';
                millisekunden = millisekunden * 10 + (c - '0');
            }
            if (ok && millisekunden > 0) {
                zeitlimit = std::chrono::milliseconds(millisekunden);
            } else {
                e.warnungen.push_back("NOLTPLUGIN_SCAN_TIMEOUT=" + *text +
                                      " ist keine Zahl von Millisekunden ueber 0, das Zeitlimit "
                                      "bleibt bei " +
                                      std::to_string(NoltPruefprozess::kStandardZeitlimit.count()) +
                                      " ms");
            }
        }
    }
    e.zeitlimit = zeitlimit.value_or(NoltPruefprozess::kStandardZeitlimit);
    if (e.programm.empty()) {
        e.programm = standardProgramm();
    }
    if (e.merken) {
        // The leading :: is needed: within this class the plain name would find the data member,
        // not the function.
        e.urteilsdatei = ::urteilsdatei();
    }
    const std::optional<std::string> bericht =
        nolt::util::platform::environmentValue("NOLTPLUGIN_DEBUG_PLUGINS");
    // An unrecognised word counts as off here.
    e.bericht = bericht && schalter(*bericht).value_or(false);
    return e;
}

void PruefEinstellungen::imPruefprozess() { imPruefprozessFlag.store(true); }

void PruefEinstellungen::merkeBerichte(std::vector<NoltPruefprozess::Bericht> berichte) {
    LetzteBerichte& letzte = letzteBerichte();
    const std::lock_guard<std::mutex> sperre(letzte.sperre);
    letzte.berichte = std::move(berichte);
}

std::vector<NoltPruefprozess::Bericht> NoltPruefprozess::getLetzteBerichte() {
    LetzteBerichte& letzte = letzteBerichte();
    const std::lock_guard<std::mutex> sperre(letzte.sperre);
    return letzte.berichte;
}

void NoltPruefprozess::setzeAktiv(const bool aktiv) {
    Vorgaben& v = vorgaben();
    const std::lock_guard<std::mutex> sperre(v.sperre);
    v.aktiv = aktiv;
}

bool NoltPruefprozess::istAktiv() { return PruefEinstellungen::jetzt().aktiv; }

void NoltPruefprozess::setzeZeitlimit(const std::chrono::milliseconds zeitlimit) {
    Vorgaben& v = vorgaben();
    const std::lock_guard<std::mutex> sperre(v.sperre);
    // Zero or less withdraws the host's limit, so the environment or the default decides again.
    if (zeitlimit.count() > 0) {
        v.zeitlimit = zeitlimit;
    } else {
        v.zeitlimit.reset();
    }
}

std::chrono::milliseconds NoltPruefprozess::getZeitlimit() {
    return PruefEinstellungen::jetzt().zeitlimit;
}

void NoltPruefprozess::setzeProgramm(const std::string& pfad) {
    Vorgaben& v = vorgaben();
    const std::lock_guard<std::mutex> sperre(v.sperre);
    v.programm = pfad;
}

std::string NoltPruefprozess::getProgramm() { return PruefEinstellungen::jetzt().programm; }

void NoltPruefprozess::setzeDiensteBenutzen(const bool benutzen) {
    Vorgaben& v = vorgaben();
    const std::lock_guard<std::mutex> sperre(v.sperre);
    v.dienste = benutzen;
}

bool NoltPruefprozess::getDiensteBenutzen() { return PruefEinstellungen::jetzt().dienste; }

void NoltPruefprozess::setzeUrteileMerken(const bool merken) {
    Vorgaben& v = vorgaben();
    const std::lock_guard<std::mutex> sperre(v.sperre);
    v.merken = merken;
}

bool NoltPruefprozess::getUrteileMerken() { return PruefEinstellungen::jetzt().merken; }

// Gives the path even while remembering is switched off; vergiss() and vergissAlle() likewise do
// not look at that setting.
std::string NoltPruefprozess::getUrteilsdatei() { return urteilsdatei(); }

bool NoltPruefprozess::vergiss(const std::string& pfad) {
    std::string kanonisch = pfad;
    try {
        kanonisch = nolt::util::FileSystemPath(pfad).getCanonicalPath().getString();
    } catch (const std::exception&) {
        // A path that cannot be made canonical is looked for as it is.
    }
    return PruefurteilSpeicher::prozessweit().vergiss(urteilsdatei(), kanonisch);
}

std::size_t NoltPruefprozess::vergissAlle() {
    return PruefurteilSpeicher::prozessweit().vergissAlle(urteilsdatei());
}

int NoltPruefprozess::starteAlsPruefprozess(const int argc, char** argv) {
    return PruefArbeiter::hauptprogramm(argc, argv);
}
