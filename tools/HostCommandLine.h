// The command line of nolt-plugins: global options, the subcommands with their arguments, and
// --help for the tool and for each subcommand. Parsing fills HostOptions; HostTool carries them
// out.
#ifndef NOLT_TOOLS_HOSTCOMMANDLINE_H
#define NOLT_TOOLS_HOSTCOMMANDLINE_H

#include <iosfwd>
#include <memory>

#include "HostOptions.h"

namespace CLI {
class App;
}

namespace nolt {
namespace host {

class HostCommandLine {
  public:
    HostCommandLine();
    ~HostCommandLine();
    HostCommandLine(const HostCommandLine&) = delete;
    HostCommandLine& operator=(const HostCommandLine&) = delete;

    // True when the options are to be carried out. False when help was asked for: the help text
    // is then written to out. Throws UsageError for a command line that does not parse.
    bool parse(int argc, const char* const* argv, std::ostream& out);
    const HostOptions& options() const { return parsed; }

  private:
    HostOptions parsed;
    std::unique_ptr<CLI::App> app;
};

}  // namespace host
}  // namespace nolt

#endif
