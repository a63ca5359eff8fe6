// A candidate file of the last discovery that the plugin manager did not load: its path, the
// kind of failure, the text of the line that reported it, how a check in the scanner process
// ended when it ended abnormally, and hints that say what to do about it. The manager keeps the
// list (NOlTPluginManager::getAbgelehnteKandidaten()); hosts and tools read it to say why a
// plugin is not used without reading log lines back.
//
// Room to grow: new kinds of rejection and of hint are appended to their enumerations with new
// numbers, and a hint carries its facts as a list of names, so neither needs a new field. Readers
// treat a number they do not know as "other".
#ifndef NOLTPLUGIN_PLUGIN_ABGELEHNTERKANDIDAT_H
#define NOLTPLUGIN_PLUGIN_ABGELEHNTERKANDIDAT_H

#include <cstdint>
#include <string>
#include <vector>

// Why a candidate was not loaded. The first three values equal the loader's PluginLoaderFehler.
enum nolt_ablehnung_t : std::int32_t {
    // The library reports a plugin interface version other than 1.
    NOLT_ABLEHNUNG_PLUGINVERSION = 1,
    // The library lacks the entry point nolt_plugin_get_types.
    NOLT_ABLEHNUNG_EINSPRUNGPUNKT = 2,
    // The file cannot be loaded as a library.
    NOLT_ABLEHNUNG_BIBLIOTHEK = 3,
    // The plugin's initialisation failed (NoltPluginInitException 610001228): the
    // initialisation function is missing, returned false or threw.
    NOLT_ABLEHNUNG_INITIALISIERUNG = 4,
    // The plugin's product version differs from the core version (610001229).
    NOLT_ABLEHNUNG_PRODUKTVERSION = 5,
    // The library reports no plugin interface version at all.
    NOLT_ABLEHNUNG_KEINE_PLUGINVERSION = 6,
    // Memory ran out while the candidate was loaded; discovery ended there.
    NOLT_ABLEHNUNG_SPEICHERMANGEL = 7,
    // An observer failed when it was told of the new plugin; the plugin was taken back.
    NOLT_ABLEHNUNG_OBSERVER = 8,
    // Any other failure.
    NOLT_ABLEHNUNG_SONSTIGE = 9,
    // Its check in the scanner process ended by a signal (POSIX) or an exception code (Windows):
    // it would have crashed the host. Not loaded in the host; details in abbruch.
    NOLT_ABLEHNUNG_ABSTURZ = 10,
    // Its check in the scanner process ended the process with an exit status.
    NOLT_ABLEHNUNG_BEENDET = 11,
    // Its check in the scanner process ran over the time limit and was killed.
    NOLT_ABLEHNUNG_HAENGT = 12
};

// What a hint is about. The names of a hint are the facts it concerns; what each kind puts there
// is written beside it.
enum nolt_hinweis_t : std::int32_t {
    // The file does not export a function the framework looks up. Names: the function.
    NOLT_HINWEIS_EXPORT_FEHLT = 1,
    // The file exports the function only under a decorated or C++ name. Names: the function, the
    // name found.
    NOLT_HINWEIS_EXPORT_VERZIERT = 2,
    // The export table could not be read, so whether the function is exported is unknown. Names:
    // the function.
    NOLT_HINWEIS_EXPORTE_UNBEKANNT = 3,
    // A library the plugin depends on was not found. Names: that library.
    NOLT_HINWEIS_ABHAENGIGKEIT_FEHLT = 4,
    // The file was built for another word size (32 or 64 bit). Names: the file's word size in
    // bits, as text.
    NOLT_HINWEIS_WORTBREITE = 5,
    // nolt_plugin_get_types listed interface versions other than 1. Names: the versions listed.
    NOLT_HINWEIS_PLUGINVERSIONEN = 6,
    // nolt_plugin_initialize returned false. No names.
    NOLT_HINWEIS_INITIALISIERUNG_FALSCH = 7,
    // The plugin carries another product version. Names: the version it carries, the core
    // version.
    NOLT_HINWEIS_PRODUKTVERSION = 8,
    // The system's own explanation of a load failure. Names: that text.
    NOLT_HINWEIS_SYSTEMTEXT = 9,
    // A directory on the way to the file can be written by others than its owner: anyone who
    // can write there can run code in every host. Names: the directory.
    NOLT_HINWEIS_UNSICHERES_VERZEICHNIS = 10,
    // Any other advice; the text says it.
    NOLT_HINWEIS_SONSTIGER = 11
};

struct AbgelehnterKandidat {
    // One piece of advice about the rejection.
    struct Hinweis {
        nolt_hinweis_t art = NOLT_HINWEIS_SONSTIGER;
        std::vector<std::string> namen;
        // The advice in English words, for people; tools may print it as it is.
        std::string text;
    };

    // How the check in the scanner process ended, for the kinds ABSTURZ, BEENDET and HAENGT.
    struct Abbruch {
        // The signal number (POSIX) or the exception code (Windows) for a crash; the exit status
        // for an exit; the time limit in milliseconds for a hang. 0 for the other kinds.
        std::int64_t code = 0;
        // The stage the check was in: "laden", "nolt_plugin_get_types", "nolt_plugin_initialize"
        // or "entladen", or "dienst <type number> <factory>" when the scanner was asked to use the
        // services too (NoltPruefprozess::setzeDiensteBenutzen()); empty when unknown.
        std::string stufe;
        // "signal 11 (SIGSEGV)", "exception 0xC0000005 (access violation)", "exit status 3",
        // "time limit 10000 ms".
        std::string beschreibung;
        // The verdict was remembered from an earlier start; the candidate was not checked again.
        bool erinnert = false;
    };

    // The candidate's canonical path, as discovery read it.
    std::string pfad;
    nolt_ablehnung_t art;
    // The text of the line that reported the failure, as it was logged; empty when no line was
    // written (a failure of no standard exception type).
    std::string meldung;
    Abbruch abbruch;
    std::vector<Hinweis> hinweise;
};

#endif
