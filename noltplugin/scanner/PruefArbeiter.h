// The scanner process's side: the main function of nolt-plugin-scanner. On POSIX its first
// process is the supervisor, which runs no plugin code; the worker it forks (and on Windows the
// process itself) reads the request, greets the host with its version and word size, and checks
// each candidate in order as the in-process check would (load, nolt_plugin_get_types, the
// record's initialisation, unload), on this thread inside a registry build and with a thread
// logger set, reporting begin, stage and verdict of each on the channel. Discoveries in this
// process use no scanner.
#ifndef NOLTPLUGIN_SCANNER_PRUEFARBEITER_H
#define NOLTPLUGIN_SCANNER_PRUEFARBEITER_H

class PruefArbeiter {
  public:
    PruefArbeiter() = delete;

    static int hauptprogramm(int argc, char** argv);
};

#endif
