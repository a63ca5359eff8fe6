// Flags of an extension. The framework reads only the first: a service object that is given back
// is destroyed by the framework. The other four are kept for the plugin and the core library.
#ifndef NOLTPLUGIN_EXTENSIONS_NOLT_ERWEITERUNG_FLAG_T_H
#define NOLTPLUGIN_EXTENSIONS_NOLT_ERWEITERUNG_FLAG_T_H

#include <cstdint>

enum nolt_erweiterung_flag_t : std::int32_t {
    NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN = 0,
    NOLT_ERWEITERUNG_FLAG_1 = 1,
    NOLT_ERWEITERUNG_FLAG_2 = 2,
    NOLT_ERWEITERUNG_FLAG_3 = 3,
    NOLT_ERWEITERUNG_FLAG_4 = 4
};

#endif
