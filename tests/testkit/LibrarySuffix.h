// The file-name suffix of shared libraries on the platform the tests run on, for test programs
// that name plugin and fixture files. Header only, so that programs which do not link the test kit
// can use it.
#ifndef TESTS_TESTKIT_LIBRARYSUFFIX_H
#define TESTS_TESTKIT_LIBRARYSUFFIX_H

namespace nolt {
namespace test {

#if defined(_WIN32)
inline constexpr char kLibrarySuffix[] = ".dll";
#else
inline constexpr char kLibrarySuffix[] = ".so";
#endif

}  // namespace test
}  // namespace nolt

#endif
