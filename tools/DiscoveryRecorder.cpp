/*
 * Rebuilds the course of a plugin search from the text of log lines. A search line starts a new
 * record, a read line adds a candidate, and the outcome lines after it complete that candidate, so
 * the result depends on the lines arriving in the order they were written. Recording and
 * forwarding are independent: a line can be recorded without being passed on, and the other way
 * round.
 */
#include "DiscoveryRecorder.h"

namespace nolt {
namespace host {

namespace {

// The plugin manager's lines, as it writes them.
constexpr const char kSearch[] = "NOlTPluginManager: Suche Plugins im Verzeichnis: ";
// The prefixes are compared byte for byte. If the manager's wording changed, its lines would go
// unrecognised without any error.
constexpr const char kRead[] = "NOlTPluginManager: Lese Bibliothek: ";
constexpr const char kLoaded[] = "NOlTPluginManager: Plugin erfolgreich geladen";
constexpr const char kNotLoaded[] = "NOlTPluginManager: Plugin nicht geladen: ";
constexpr const char kOutOfMemory[] = "NOlTPluginManager: Fehler beim Laden des Plugins. ";
constexpr const char kWalkFailed[] = "Bei der Enumerierung der Plugins trat ein Fehler auf: ";

bool startsWith(const std::string& text, const char* prefix, std::string* rest) {
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0) {
        return false;
    }
    if (rest != nullptr) {
        *rest = text.substr(head.size());
    }
    return true;
}

}  // namespace

DiscoveryRecorder::DiscoveryRecorder(nolt::tools::logging::Logger* forwardTo)
    : forward(forwardTo) {}

bool DiscoveryRecorder::toBeLogged(const nolt::tools::logging::LogCategory category,
                                   const nolt_log_level_t level) const {
    // Plugin lines from info level up are wanted even when forward declines them, since the record
    // is built from them. writeToLog therefore asks forward again before passing a line on.
    const bool recorded =
        category == nolt::tools::logging::LOG_CATEGORY_PLUGIN && level >= NOLT_LOG_INFO;
    return recorded || (forward != nullptr && forward->toBeLogged(category, level));
}

nolt_fehlercode DiscoveryRecorder::writeToLog(const std::string& text, const nolt_log_level_t level,
                                              const nolt::tools::logging::LogCategory category) {
    if (category == nolt::tools::logging::LOG_CATEGORY_PLUGIN) {
        std::string rest;
        if (startsWith(text, kSearch, &rest)) {
            directory = rest;
            found.clear();
            walkFailures.clear();
        } else if (startsWith(text, kRead, &rest)) {
            Candidate candidate;
            candidate.path = rest;
            // Replaced by the outcome; a candidate that ends without one stays with this text.
            candidate.reason = "Laden abgebrochen";
            found.push_back(candidate);
        } else if (!found.empty() && startsWith(text, kLoaded, nullptr)) {
            // The outcome line names no file, so it applies to the candidate read last; the
            // empty() test keeps back() from being called on an empty list.
            found.back().loaded = true;
            found.back().reason.clear();
        } else if (!found.empty() && startsWith(text, kNotLoaded, &rest)) {
            found.back().loaded = false;
            found.back().reason = rest;
        } else if (!found.empty() && startsWith(text, kOutOfMemory, nullptr)) {
            found.back().loaded = false;
            // The whole line is kept here, because the prefix itself holds the message.
            found.back().reason = text;
        } else if (startsWith(text, kWalkFailed, &rest)) {
            walkFailures.push_back(rest);
        }
    }
    if (forward != nullptr && forward->toBeLogged(category, level)) {
        return forward->writeToLog(text, level, category);
    }
    return NOLT_OK;
}

}  // namespace host
}  // namespace nolt
