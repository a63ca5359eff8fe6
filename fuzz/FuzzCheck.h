// The fuzz targets' assertion: a property that fails ends the program with abort(), which
// libFuzzer reports as a crash with the input, and which the replay programs end with.
#ifndef FUZZ_FUZZCHECK_H
#define FUZZ_FUZZCHECK_H

#include <cstdlib>

namespace nolt {
namespace fuzz {

inline void check(const bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace fuzz
}  // namespace nolt

#endif
