/*
 * Refuses both kinds of special file on Windows: nothing is created, and reason tells the caller
 * why.
 */
#include "testkit/SpecialFiles.h"

namespace nolt {
namespace test {

bool createFifo(const std::filesystem::path&, std::string& reason) {
    reason = "Windows has no named pipes in directory trees";
    return false;
}

bool createSocketFile(const std::filesystem::path&, std::string& reason) {
    reason = "Windows has no sockets in directory trees";
    return false;
}

}  // namespace test
}  // namespace nolt
