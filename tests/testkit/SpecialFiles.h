// Directory entries that are no regular files, made by tests of the plugin loader: a named pipe
// and a socket. POSIX only: on Windows such entries do not exist in a directory tree, and the
// functions say so.
#ifndef TESTS_TESTKIT_SPECIALFILES_H
#define TESTS_TESTKIT_SPECIALFILES_H

#include <filesystem>
#include <string>

namespace nolt {
namespace test {

// A named pipe (FIFO) at path; false with the reason when it cannot be made.
bool createFifo(const std::filesystem::path& path, std::string& reason);
// A socket bound at path; the socket itself is closed again, the entry stays.
bool createSocketFile(const std::filesystem::path& path, std::string& reason);

}  // namespace test
}  // namespace nolt

#endif
