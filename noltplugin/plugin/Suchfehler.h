// A failure of the walk over the plugin directory tree in the last discovery: a directory that
// could not be opened or read, or an entry that could not be handled. The plugin manager keeps
// one entry per failure (NOlTPluginManager::getSuchfehler()), so that hosts and tools can name
// every directory that discovery could not search.
#ifndef NOLTPLUGIN_PLUGIN_SUCHFEHLER_H
#define NOLTPLUGIN_PLUGIN_SUCHFEHLER_H

#include <cstdint>
#include <string>

struct Suchfehler {
    // The directory or entry that failed, as the walk named it.
    std::string pfad;
    // The system's error number (errno on POSIX, GetLastError() on Windows); 0 when the failure
    // came from no system call.
    std::int32_t fehlernummer = 0;
    // The walk's text of the failure, the system's text of the number included.
    std::string meldung;
};

#endif
