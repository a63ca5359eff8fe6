// Test helpers for expectations that differ between the Windows and the POSIX path style.
#ifndef TESTS_TESTKIT_NATIVESTYLE_H
#define TESTS_TESTKIT_NATIVESTYLE_H

#include <string>

#include <noltplugin/support/PathAlgebra.h>

namespace nolt {
namespace test {

constexpr bool kWindows = nolt::util::kNativePathStyle == nolt::util::PathStyle::windows;

// The expectation of the platform the test runs on.
inline std::string native(const std::string& windows, const std::string& posix) {
    return kWindows ? windows : posix;
}

}  // namespace test
}  // namespace nolt

#endif
