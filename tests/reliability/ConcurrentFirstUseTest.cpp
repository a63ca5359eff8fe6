// Concurrent first use of the process-wide one-time state: the core version that the version
// check builds once, the registry's list of dependents (also changed from many threads once it
// exists), and the registry itself, whose creation first fails and then succeeds with a plugin
// that asks for the registry while it is being made.
// Many threads make their first call at the same moment; each must see the one fully built state.
// ThreadSanitizer runs this program in scripts/reliability.sh, so it must stay the first use of
// that state in its process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <noltplugin/registry/INotificationObject.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "fixtures/FixtureCounters.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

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

// The dependents list from eight threads at once, once it exists: each adds 2,000 objects and
// removes them again, and every removal finds its object.
TEST(ConcurrentFirstUse, dependentsAddedAndRemovedFromEightThreadsAreAllFound) {
    constexpr int kObjects = 2000;
    std::vector<std::vector<NeverTold>> objects(kThreads, std::vector<NeverTold>(kObjects));
    std::vector<int> found(kThreads, 0);
    runTogether([&](const std::size_t i) {
        for (NeverTold& object : objects[i]) {
            NoltErweiterungsManager::addDependingObject(&object);
        }
        for (const NeverTold& object : objects[i]) {
            found[i] += NoltErweiterungsManager::removeDependingObject(&object) ? 1 : 0;
        }
    });
    for (std::size_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(found[i], kObjects) << "thread " << i;
    }
    EXPECT_FALSE(NoltErweiterungsManager::removeDependingObject(&objects[0][0]));
}

// Racing first calls whose creation fails: each waiting caller tries again in its turn, so every
// one of them runs the failing plugin's initialisation once and gets the failure, and no registry
// is left.
TEST(ConcurrentFirstUse, racingFirstCallsWhoseCreationFailsEachTryAgain) {
    const nolt::test::TempDir tree;
    std::filesystem::copy_file(
        std::filesystem::path(NOLT_FIXTURE_DIR) / (std::string("fixture_init_out_of_memory") +
                                                   nolt::test::PluginFixtures::librarySuffix()),
        tree.path() / nolt::test::PluginFixtures::pluginFileName("noltcheck"));
    nolt_fixture_reset();
    std::vector<int> failed(kThreads, 0);
    runTogether([&](const std::size_t i) {
        try {
            NoltErweiterungsManager::getInstanz(tree.text());
        } catch (const std::bad_alloc&) {
            failed[i] = 1;
        }
    });
    for (std::size_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(failed[i], 1) << "thread " << i;
    }
    EXPECT_EQ(nolt_fixture_calls("init_out_of_memory", "initialize"), static_cast<int>(kThreads));
}

// Racing first calls make one registry, which every caller gets. A plugin that asks for the
// registry from its initialisation, on the thread that creates it, gets null at once and one
// level-4 line, and the creation goes on.
TEST(ConcurrentFirstUse, racingFirstCallsMakeOneRegistryAndItsOwnCreationGetsNull) {
    const nolt::test::TempDir tree;
    const std::string suffix = nolt::test::PluginFixtures::librarySuffix();
    std::filesystem::copy_file(
        std::filesystem::path(NOLT_HOSTILE_FIXTURE_DIR) /
            ("reentrant_init_asks_for_registry" + suffix),
        tree.path() / nolt::test::PluginFixtures::pluginFileName("noltcheck"));
    std::filesystem::copy_file(
        std::filesystem::path(NOLT_FIXTURE_DIR) / ("fixture_good" + suffix),
        tree.path() / nolt::test::PluginFixtures::pluginFileName("noltdruck"));
    nolt_fixture_reset();
    std::vector<NoltErweiterungsManager*> registries(kThreads, nullptr);
    std::vector<std::vector<std::string>> errors(kThreads);
    runTogether([&](const std::size_t i) {
        const nolt::test::RecordingLogger log(4);
        registries[i] = NoltErweiterungsManager::getInstanz(tree.text());
        errors[i] = log.texts(4);
    });
    ASSERT_NE(registries[0], nullptr);
    std::size_t withLine = 0;
    for (std::size_t i = 0; i < kThreads; ++i) {
        EXPECT_EQ(registries[i], registries[0]) << "thread " << i;
        if (!errors[i].empty()) {
            ++withLine;
            EXPECT_EQ(errors[i], std::vector<std::string>{
                                     "NoltErweiterungsManager: getInstanz() waehrend der "
                                     "Erzeugung der Instanz auf demselben Thread aufgerufen, "
                                     "gebe null zurueck."});
        }
    }
    EXPECT_EQ(withLine, 1u);
    EXPECT_EQ(nolt_fixture_calls("init_asks_for_registry", "initialize"), 1);
    EXPECT_EQ(nolt_fixture_calls("init_asks_for_registry", "registry_null"), 1);
    EXPECT_EQ(nolt_fixture_calls("init_asks_for_registry", "registry_set"), 0);
    EXPECT_EQ(nolt_fixture_calls("good", "initialize"), 1);
    EXPECT_EQ(registries[0]->getPluginManager().getRegistriertePlugins().size(), 2u);
    EXPECT_EQ(NoltErweiterungsManager::getInstanz(), registries[0]);
}

}  // namespace
