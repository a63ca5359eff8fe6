// How the check of one candidate in the scanner process ended: without anything abnormal (the
// candidate then goes through the in-process check, which decides), or by a crash, an exit or a
// hang, for which the candidate is not loaded in the host. Made by the host side of the scanner
// (KandidatenPruefung) and kept by the cache of verdicts (PruefurteilSpeicher).
#ifndef NOLTPLUGIN_SCANNER_PRUEFURTEIL_H
#define NOLTPLUGIN_SCANNER_PRUEFURTEIL_H

#include <cstdint>
#include <string>

struct Pruefurteil {
    enum class Art {
        // The check ended as checks do, loaded or refused: the in-process check decides.
        unauffaellig,
        // Ended by a signal or an exception code.
        absturz,
        // The process ended with an exit status before the check had ended.
        beendet,
        // The check did not end within the time limit (or flooded the report channel) and was
        // stopped.
        haengt
    };
    Art art = Art::unauffaellig;
    // The signal number or exception code, the exit status, or the time limit in milliseconds
    // it was judged with.
    std::int64_t code = 0;
    // The stage the check was in: "laden", "nolt_plugin_get_types", "nolt_plugin_initialize",
    // "entladen", "dienst <type number> <factory>"; empty when unknown.
    std::string stufe;
    // "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)", "exit status 3",
    // "time limit 10000 ms".
    std::string beschreibung;

    bool abgebrochen() const { return art != Art::unauffaellig; }
};

#endif
