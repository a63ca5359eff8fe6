// What the case-blind comparison benchmark (LowerCaseBench.cpp) and its platform's baseline
// (platform/LowerCaseBaseline_*.cpp) share: the pairs of texts and the timed loop, so that ours and
// the baseline are called the same way, each directly from a loop of its own.
#ifndef BENCH_LOWERCASETIMING_H
#define BENCH_LOWERCASETIMING_H

#include <chrono>
#include <string>
#include <vector>

namespace nolt {
namespace bench {

struct TextPair {
    std::string a;
    std::string b;
};

// Nanoseconds per call of compare over the pairs, repeated; the results are summed into sum so
// that no call can be left out.
template <typename Compare>
double timeCompare(const std::vector<TextPair>& pairs, const int repetitions, long& sum,
                   Compare&& compare) {
    long total = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < repetitions; ++r) {
        for (const TextPair& pair : pairs) {
            total += compare(pair);
        }
    }
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    sum += total;
    return elapsed.count() / (static_cast<double>(repetitions) * pairs.size());
}

// The platform's own case-blind comparison of zero-terminated texts (strcasecmp, _stricmp) in the
// same loop, and its name.
double timeBaseline(const std::vector<TextPair>& pairs, int repetitions, long& sum);
const char* baselineName();

}  // namespace bench
}  // namespace nolt

#endif
