// Asks the operating system whether a library file is mapped into the process right now, without
// loading it: dlopen with RTLD_NOLOAD on POSIX, GetModuleHandleW on Windows. Tests use it to show
// that the framework unloaded a plugin.
#ifndef TESTS_TESTKIT_LIBRARYPROBE_H
#define TESTS_TESTKIT_LIBRARYPROBE_H

#include <filesystem>

namespace nolt {
namespace test {

bool isLibraryMapped(const std::filesystem::path& file);

}  // namespace test
}  // namespace nolt

#endif
