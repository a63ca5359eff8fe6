// The host program nolt-plugins: parses the command line, installs the thread logger on standard
// error, points the registry at the plugin directory and prints the answer of the subcommand,
// as text or as JSON. Exit codes: 0 answered, 1 not found or failed, 2 bad arguments.
#ifndef NOLT_TOOLS_HOSTTOOL_H
#define NOLT_TOOLS_HOSTTOOL_H

#include <iosfwd>
#include <string>

namespace nolt {
namespace host {

class HostTool {
  public:
    HostTool(std::ostream& out, std::ostream& err);
    int run(int argc, const char* const* argv);

  private:
    // The one line on standard error, and with --json an object {"error", "exitCode"} on
    // standard output; returns the exit code.
    int fail(const std::string& reason, int exitCode, bool json);

    std::ostream& out;
    std::ostream& err;
};

}  // namespace host
}  // namespace nolt

#endif
