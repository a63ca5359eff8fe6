// How the host tool ends when code it runs (a plugin's, as a rule) crashes it. On Windows an
// unhandled exception would start the debugger, which under Wine writes its dump to standard
// output, so that --json would print no JSON: instead the process ends at once with the
// exception's code as its exit status, after one line on standard error and, with --json, the
// error object on standard output. On POSIX a crash ends the process by its signal, which
// writes nothing to standard output; there is nothing to do.
#ifndef NOLT_TOOLS_PLATFORM_CRASHEND_H
#define NOLT_TOOLS_PLATFORM_CRASHEND_H

namespace nolt {
namespace host {
namespace platform {

// Called first in main().
void endCrashesQuietly();
// From now on a crash prints the JSON error object {"error", "exitCode"} on standard output.
void answerCrashesInJson();

}  // namespace platform
}  // namespace host
}  // namespace nolt

#endif
