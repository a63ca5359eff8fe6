// Runs test work on a thread of its own with a small stack while the process may hold only a few
// open descriptors, so that a test shows that the work needs neither a deep native stack nor a
// descriptor per level of a tree. POSIX only: on Windows the run reports that it is not
// supported.
#ifndef TESTS_TESTKIT_CONSTRAINEDRUN_H
#define TESTS_TESTKIT_CONSTRAINEDRUN_H

#include <cstddef>
#include <functional>
#include <string>

namespace nolt {
namespace test {

struct ConstrainedRun {
    bool supported = false;
    // The work ran to its end; false with the reason in failure when the run could not be set
    // up or the work threw.
    bool completed = false;
    std::string failure;

    // Lowers the process's limit of open descriptors to maxDescriptors (RLIMIT_NOFILE) for the
    // time of the run, runs the work on a new thread with a stack of stackBytes and waits for it;
    // the limit is restored afterwards. The work must not use GoogleTest assertions.
    static ConstrainedRun of(std::size_t stackBytes, std::size_t maxDescriptors,
                             const std::function<void()>& work);
};

}  // namespace test
}  // namespace nolt

#endif
