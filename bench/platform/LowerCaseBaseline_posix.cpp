// The POSIX baseline of the case-blind comparison benchmark: glibc's strcasecmp, in the form the
// C library chose for this processor.
#include <strings.h>

#include "../LowerCaseTiming.h"

namespace nolt {
namespace bench {

double timeBaseline(const std::vector<TextPair>& pairs, const int repetitions, long& sum) {
    return timeCompare(pairs, repetitions, sum, [](const TextPair& pair) {
        return strcasecmp(pair.a.c_str(), pair.b.c_str());
    });
}

const char* baselineName() { return "strcasecmp"; }

}  // namespace bench
}  // namespace nolt
