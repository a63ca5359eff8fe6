// What the command line of the host tool asked for, as parsed by HostCommandLine and carried out
// by HostTool.
#ifndef NOLT_TOOLS_HOSTOPTIONS_H
#define NOLT_TOOLS_HOSTOPTIONS_H

#include <string>
#include <vector>

namespace nolt {
namespace host {

struct HostOptions {
    // The subcommand: list, probe, show, keys, find, service, states, stnr, version or forget.
    std::string command;
    // Empty: the framework library's own directory.
    std::string directory;
    // "off", a level 0 to 4 or its name, in any letter case.
    std::string logLevel = "off";
    bool json = false;
    // list: check each candidate in the scanner process anew, as probe does.
    bool isolated = false;
    // probe and list --isolated: the time limit of each candidate's check.
    double timeoutSeconds = 10.0;
    // forget: the candidate whose verdict to forget; empty: every one.
    std::string forgetPath;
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
