/*
 * Never calls the work on Windows; the result carries only the reason.
 */
#include "testkit/ConstrainedRun.h"

namespace nolt {
namespace test {

ConstrainedRun ConstrainedRun::of(std::size_t, std::size_t, const std::function<void()>&) {
    ConstrainedRun run;
    run.failure = "Windows has no limit of open handles to lower";
    return run;
}

}  // namespace test
}  // namespace nolt
