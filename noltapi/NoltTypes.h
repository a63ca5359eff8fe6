// Basic types of the core library shared by the core, the framework and plugins: the error
// code enumeration and the log levels and categories of the thread logger.
#ifndef NOLTAPI_NOLTTYPES_H
#define NOLTAPI_NOLTTYPES_H

#include <cstdint>

// Error codes of the core library. Codes pass through the framework unchanged, so values
// other than the named ones may occur.
enum nolt_fehlercode : std::int32_t {
    NOLT_OK = 0,
    NOLT_FEHLER_ALLGEMEIN = 610001001,
    NOLT_FEHLER_SYSTEMUMGEBUNG = 610001014,
    NOLT_FEHLER_DATEIZUGRIFF = 610001053,
    NOLT_FEHLER_PLUGIN_INITIALISIERUNG = 610001228,
    NOLT_FEHLER_PLUGIN_VERSION = 610001229
};

// Log levels: 1 trace and detail, 2 progress, 3 failure after which work goes on, 4 error.
enum nolt_log_level_t : std::int32_t {
    NOLT_LOG_TRACE = 1,
    NOLT_LOG_INFO = 2,
    NOLT_LOG_WARNUNG = 3,
    NOLT_LOG_FEHLER = 4
};

namespace nolt {
namespace tools {
namespace logging {

enum LogCategory : std::int32_t { LOG_CATEGORY_ALLGEMEIN = 0, LOG_CATEGORY_PLUGIN = 14 };

}  // namespace logging
}  // namespace tools
}  // namespace nolt

#endif
