// The settings that one discovery uses the scanner with: what the host set through
// NoltPruefprozess, else what the environment variables say, else the defaults. Read by the
// host side of the scanner (KandidatenPruefung) once per discovery.
#ifndef NOLTPLUGIN_SCANNER_PRUEFEINSTELLUNGEN_H
#define NOLTPLUGIN_SCANNER_PRUEFEINSTELLUNGEN_H

#include <chrono>
#include <string>
#include <vector>

#include <noltplugin/scanner/NoltPruefprozess.h>

struct PruefEinstellungen {
    bool aktiv = true;
    std::string programm;
    std::chrono::milliseconds zeitlimit{0};
    bool dienste = false;
    bool merken = true;
    // Empty: no cache file.
    std::string urteilsdatei;
    // NOLTPLUGIN_DEBUG_PLUGINS: a line per candidate on standard error.
    bool bericht = false;
    // Environment values that could not be used, each the text of a level-3 line.
    std::vector<std::string> warnungen;

    static PruefEinstellungen jetzt();
    // Called by the scanner's worker: no discovery in this process uses a scanner.
    static void imPruefprozess();
    // What NoltPruefprozess::getLetzteBerichte() answers from now on.
    static void merkeBerichte(std::vector<NoltPruefprozess::Bericht> berichte);
};

#endif
