#include "testkit/watchdog/ImmediateEnd.h"

#include <unistd.h>

namespace nolt {
namespace test {

void endProgramNow(const int status) { _exit(status); }

}  // namespace test
}  // namespace nolt
