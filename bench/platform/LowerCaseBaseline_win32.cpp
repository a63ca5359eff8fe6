// The Windows baseline of the case-blind comparison benchmark: the C runtime's _stricmp.
#include <string.h>

#include "../LowerCaseTiming.h"

namespace nolt {
namespace bench {

double timeBaseline(const std::vector<TextPair>& pairs, const int repetitions, long& sum) {
    return timeCompare(pairs, repetitions, sum, [](const TextPair& pair) {
        return _stricmp(pair.a.c_str(), pair.b.c_str());
    });
}

const char* baselineName() { return "_stricmp"; }

}  // namespace bench
}  // namespace nolt
