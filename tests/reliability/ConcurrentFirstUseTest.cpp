// Concurrent first use of the process-wide one-time state: the core version that the version
// check builds once, and the registry's list of dependents. Many threads make their first call at
// the same moment; each must see the one fully built state. ThreadSanitizer runs this program in
// scripts/reliability.sh, so it must stay the first use of that state in its process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <noltplugin/registry/INotificationObject.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "registry/RegistryTestSupport.h"

namespace {

constexpr std::size_t kThreads = 8;

// Starts every thread, lets them all wait at one gate and opens it at once, so that the first
// calls overlap as far as the machine allows.
template <typename Work>
void runTogether(const Work& work) {
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> open{false};
    std::vector<std::thread> threads;
    threads.reserve(kThreads);
    for (std::size_t i = 0; i < kThreads; ++i) {
        threads.emplace_back([&ready, &open, &work, i] {
            ready.fetch_add(1);
            while (!open.load()) {
                std::this_thread::yield();
            }
            work(i);
        });
    }
    while (ready.load() != kThreads) {
        std::this_thread::yield();
    }
    open.store(true);
    for (std::thread& t : threads) {
        t.join();
    }
}

class NeverTold : public nolt::noltplugin::INotificationObject {
  public:
    std::int32_t benachrichtige(std::int32_t) override { return 0; }
};

TEST(ConcurrentFirstUse, everyThreadComparesWithTheOneCoreVersion) {
    // Half of the records carry the core version, half differ in the last component; each thread
    // checks its own record, so only the core version is shared.
    std::vector<std::unique_ptr<nolt::test::TestRecord>> records;
    for (std::size_t i = 0; i < kThreads; ++i) {
        records.push_back(std::make_unique<nolt::test::TestRecord>(
            "nicht-da-" + std::to_string(i), i % 2 == 0 ? "38, 4, 2, 0" : "38, 4, 2, 1"));
    }
    std::vector<int> results(kThreads, -1);
    runTogether([&](const std::size_t i) { results[i] = records[i]->checkVersion() ? 1 : 0; });
    for (std::size_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], i % 2 == 0 ? 1 : 0) << "thread " << i;
    }
}

TEST(ConcurrentFirstUse, everyThreadFindsTheOneEmptyListOfDependents) {
    // Asking to remove an object that was never added only reads the list, so concurrent calls
    // are allowed; the first of them creates the process-wide state.
    std::vector<NeverTold> objects(kThreads);
    std::vector<int> results(kThreads, -1);
    runTogether([&](const std::size_t i) {
        results[i] = NoltErweiterungsManager::removeDependingObject(&objects[i]) ? 1 : 0;
    });
    for (std::size_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i], 0) << "thread " << i;
    }
    // The state is whole: an object added afterwards is found and removed once.
    NoltErweiterungsManager::addDependingObject(&objects[0]);
    EXPECT_TRUE(NoltErweiterungsManager::removeDependingObject(&objects[0]));
    EXPECT_FALSE(NoltErweiterungsManager::removeDependingObject(&objects[0]));
}

}  // namespace
