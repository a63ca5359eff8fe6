// The first getInstanz(path) from sixteen threads at once, half with directory A and half with B:
// the calls must behave as if they came one after another. One registry is made; every call gets
// it with its own directory read, and its thread's log says so (the build's search of the
// directory, or the path line of the change); no line of a refusal, since no service is held. The
// registry ends with the plugins of the directory in force, A or B. Runs under ThreadSanitizer in
// scripts/reliability.sh; it must stay the first use of the registry in its process.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/FileSystemPath.h>

#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::test::PluginFixtures;
using nolt::test::RecordingLogger;
using nolt::test::TempDir;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kThreads = 16;

std::string canonicalText(const fs::path& path) {
    return nolt::util::FileSystemPath(path.string()).getCanonicalPath().getString();
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    for (const std::string& l : lines) {
        if (l == line) {
            return true;
        }
    }
    return false;
}

TEST(ConcurrentDirectories, FirstCallsWithTwoDirectoriesBehaveAsIfOneCameAfterTheOther) {
    const PluginFixtures fixtures(NOLT_FIXTURE_DIR);
    const TempDir trees[2];
    // A holds two plugins, B one, so that the plugins in force tell the directory.
    fixtures.install(trees[0], "good", PluginFixtures::pluginFileName("noltcheck"));
    fixtures.install(trees[0], "other", "sub/" + PluginFixtures::pluginFileName("noltdruck"));
    fixtures.install(trees[1], "good", PluginFixtures::pluginFileName("noltlohn"));
    const std::string paths[2] = {canonicalText(trees[0].path()), canonicalText(trees[1].path())};

    std::vector<NoltErweiterungsManager*> registries(kThreads, nullptr);
    std::vector<int> read(kThreads, 0);
    std::vector<std::vector<std::string>> lines(kThreads);
    std::vector<std::vector<std::string>> refusals(kThreads);
    std::atomic<std::size_t> ready{0};
    std::atomic<bool> open{false};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const RecordingLogger log(2);
            ready.fetch_add(1);
            while (!open.load()) {
                std::this_thread::yield();
            }
            bool gelesen = false;
            registries[t] = NoltErweiterungsManager::getInstanz(trees[t % 2].text(), gelesen);
            read[t] = gelesen ? 1 : 0;
            lines[t] = log.texts(2);
            refusals[t] = log.texts(3);
        });
    }
    while (ready.load() != kThreads) {
        std::this_thread::yield();
    }
    open.store(true);
    for (std::thread& t : threads) {
        t.join();
    }

    ASSERT_NE(registries[0], nullptr);
    std::size_t builders = 0;
    for (std::size_t t = 0; t < kThreads; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(registries[t], registries[0]);
        EXPECT_EQ(read[t], 1);
        EXPECT_TRUE(refusals[t].empty());
        const std::string& own = paths[t % 2];
        const bool built =
            contains(lines[t], "NOlTPluginManager: Suche Plugins im Verzeichnis: " + own) &&
            contains(lines[t], "Starte NOlTPluginManager");
        builders += built ? 1 : 0;
        EXPECT_TRUE(built ||
                    contains(lines[t], "NOlTPluginManager: Pluginsuchpfad: \"" + own + "\""));
    }
    EXPECT_EQ(builders, 1u);
    const NOlTPluginManager& manager = registries[0]->getPluginManager();
    const std::string& inForce = manager.getPluginSuchPfad();
    ASSERT_TRUE(inForce == paths[0] || inForce == paths[1]) << inForce;
    EXPECT_EQ(manager.getRegistriertePlugins().size(), inForce == paths[0] ? 2u : 1u);

    static const TempDir empty;
    registries[0]->getPluginManager().setPluginSuchPfad(empty.text());
}

}  // namespace
