// The file-name suffix of shared libraries on the platform the tests run on, for test programs
// that name plugin and fixture files: the framework's own value. Header only, so that programs
// which do not link the test kit can use it.
#ifndef TESTS_TESTKIT_LIBRARYSUFFIX_H
#define TESTS_TESTKIT_LIBRARYSUFFIX_H

#include <noltplugin/support/platform/LibrarySuffix.h>

namespace nolt {
namespace test {

using nolt::util::platform::kLibrarySuffix;

}  // namespace test
}  // namespace nolt

#endif
