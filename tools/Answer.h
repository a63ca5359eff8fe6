// The complete answer of one subcommand of the host tool: its plain text, the same facts as JSON,
// and the exit code. Built in full before anything is printed, so a failure never leaves half an
// answer on standard output.
#ifndef NOLT_TOOLS_ANSWER_H
#define NOLT_TOOLS_ANSWER_H

#include <string>

#include <nlohmann/json.hpp>

namespace nolt {
namespace host {

struct Answer {
    std::string text;
    nlohmann::json json = nlohmann::json::object();
    // 0: answered; 1: the thing asked for is not there (no extension serves, no service object).
    int exitCode = 0;
};

}  // namespace host
}  // namespace nolt

#endif
