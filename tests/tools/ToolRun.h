// Runs a program as a child process with the given arguments and collects its standard output,
// standard error and exit code. Used by the tests that drive the built host tool.
#ifndef TESTS_TOOLS_TOOLRUN_H
#define TESTS_TOOLS_TOOLRUN_H

#include <string>
#include <vector>

namespace nolt {
namespace test {

struct ToolResult {
    // -1 when the program did not exit normally (killed by a signal).
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Throws std::runtime_error when the process cannot be started.
ToolResult runTool(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace test
}  // namespace nolt

#endif
