// What the command line of the host tool asked for, as parsed by HostCommandLine and carried out
// by HostTool.
#ifndef NOLT_TOOLS_HOSTOPTIONS_H
#define NOLT_TOOLS_HOSTOPTIONS_H

#include <string>
#include <vector>

namespace nolt {
namespace host {

struct HostOptions {
    // The subcommand: list, show, keys, find, service, states, stnr or version.
    std::string command;
    // Empty: the framework library's own directory.
    std::string directory;
    // "off", a level 1 to 4 or its name.
    std::string logLevel = "off";
    bool json = false;
    // find and service: the extension type, case type and year as given.
    std::string type;
    std::string caseType;
    std::string year;
    // find and service of processing information: procedure and data type.
    std::string verfahren;
    std::string datenart;
    // stnr: the tax numbers in the uniform 13-digit form.
    std::vector<std::string> numbers;
};

}  // namespace host
}  // namespace nolt

#endif
