// The probe subcommand (also list --isolated): checks every candidate of the plugin directory in
// the framework's scanner process with the given time limit, without remembered verdicts, and has
// the scanner use each service of a plugin whose check passed once, so that a plugin that
// crashes, exits or hangs in nolt_plugin_get_types, its initialisation or its load function cannot
// take the tool with it. Reports each candidate as list does: loaded (with what using its
// services gave), refused, crashed (the signal or exception code), exited (the status) or hung.
// No plugin's service code runs in the tool.
#ifndef NOLT_TOOLS_ISOLATEDPROBE_H
#define NOLT_TOOLS_ISOLATEDPROBE_H

#include <chrono>
#include <string>

#include "Answer.h"

namespace nolt {
namespace host {

class IsolatedProbe {
  public:
    IsolatedProbe(std::string directory, std::chrono::milliseconds limit);

    // Throws std::runtime_error when the directory cannot be read.
    Answer answer() const;

  private:
    std::string directory;
    std::chrono::milliseconds limit;
};

}  // namespace host
}  // namespace nolt

#endif
