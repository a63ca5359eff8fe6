/*
 * Declines on Windows: the work is never called, the returned run carries a failure text, and
 * setting a library search directory reports false.
 */
#include "testkit/UnprivilegedRun.h"

namespace nolt {
namespace test {

UnprivilegedRun UnprivilegedRun::of(const std::function<std::string()>&,
                                    const std::vector<std::filesystem::path>&) {
    UnprivilegedRun run;
    run.failure = "no unprivileged child process on Windows (and Wine enforces no access rights)";
    return run;
}

bool UnprivilegedRun::searchLibrariesIn(const std::filesystem::path&) { return false; }

}  // namespace test
}  // namespace nolt
