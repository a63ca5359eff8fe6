// The probe subcommand (also list --isolated): checks every candidate of the plugin directory in
// a child process of its own, with a time limit, so that a plugin that crashes, exits or hangs in
// nolt_plugin_get_types, its initialisation or its load function cannot take the tool with it.
// The child loads the one candidate, uses each of its services once and reports as list would;
// the parent never loads a plugin and reports for each candidate: loaded, refused, crashed (the
// signal or exception code), exited (the status) or hung (killed after the limit).
#ifndef NOLT_TOOLS_ISOLATEDPROBE_H
#define NOLT_TOOLS_ISOLATEDPROBE_H

#include <chrono>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <noltapi/Logger.h>

#include "Answer.h"

namespace nolt {
namespace host {

class IsolatedProbe {
  public:
    // logLevel goes to each child as its --log.
    IsolatedProbe(std::string directory, std::chrono::milliseconds limit, std::string logLevel);

    // Throws std::runtime_error when the directory cannot be read or a child cannot be started.
    Answer answer() const;

    // The child's side, run by the hidden subcommand: checks the candidate and sends the report
    // to the parent. logger, which may be null, gets the framework's lines once the candidate is
    // being loaded. Returns the exit code.
    static int runChild(const std::string& candidate, nolt::tools::logging::Logger* logger);

    // The name of the hidden subcommand.
    static const char* childCommand();

  private:
    // The entry of one candidate, from its child's report or from how the child ended.
    nlohmann::json probeOne(const std::string& candidate) const;
    // The entries in the order of the candidates; a few children run at a time.
    std::vector<nlohmann::json> probeAll(const std::vector<std::string>& candidates) const;

    std::string directory;
    std::chrono::milliseconds limit;
    std::string logLevel;
};

}  // namespace host
}  // namespace nolt

#endif
