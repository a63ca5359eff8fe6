// Thread logger of the host tool. It reads the plugin manager's discovery lines to learn every
// candidate file and, for each, whether it was loaded or the exact reason why not; every line the
// user asked for with --log goes on to the logger given. The latest search of a directory
// replaces what earlier searches recorded.
#ifndef NOLT_TOOLS_DISCOVERYRECORDER_H
#define NOLT_TOOLS_DISCOVERYRECORDER_H

#include <string>
#include <vector>

#include <noltapi/Logger.h>
#include <noltapi/NoltTypes.h>

namespace nolt {
namespace host {

class DiscoveryRecorder : public nolt::tools::logging::Logger {
  public:
    struct Candidate {
        std::string path;
        bool loaded = false;
        // Why the candidate was not loaded; empty for a loaded one.
        std::string reason;
    };

    // forward may be null: nothing is passed on then. Not owned.
    explicit DiscoveryRecorder(nolt::tools::logging::Logger* forward);

    bool toBeLogged(nolt::tools::logging::LogCategory category,
                    nolt_log_level_t level) const override;
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                               nolt::tools::logging::LogCategory category) override;

    // The directory of the latest search; empty before the first.
    const std::string& searchedDirectory() const { return directory; }
    // The candidates of the latest search in the order they were read.
    const std::vector<Candidate>& candidates() const { return found; }
    // The failures the walk of the latest search reported.
    const std::vector<std::string>& walkErrors() const { return walkFailures; }

  private:
    nolt::tools::logging::Logger* forward;
    std::string directory;
    std::vector<Candidate> found;
    std::vector<std::string> walkFailures;
};

}  // namespace host
}  // namespace nolt

#endif
