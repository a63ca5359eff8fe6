// reload() beside running calls: four threads fetch a check service, use it and give it back in a
// loop while a fifth calls reload() in a loop. Each reload is either done, with no use held and
// none running while it ran, or refused; a service held is never unloaded under its holder; an
// extension looked up before a done reload is retired and hands out nothing (null, with its
// level-3 line), and the fetching threads then take the one published after the reload. Runs
// under AddressSanitizer in the sanitizer leg and under ThreadSanitizer in
// scripts/reliability.sh.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "fixtures/FixtureCounters.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::noltplugin::iface::IValidierungsService;
using nolt::test::PluginFixtures;
using nolt::test::RecordingLogger;
using nolt::test::registryFixture;
using nolt::test::TempDir;
using nolt::test::zeitraum;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kFetchers = 4;
constexpr int kReloads = 200;

TEST(ConcurrentReload, ReloadsBesideRunningCallsAreDoneOrRefusedAndRetireWhatTheyRemove) {
    const TempDir tree;
    fs::copy_file(registryFixture("full"),
                  tree.path() / PluginFixtures::pluginFileName("noltcheck"));
    nolt_fixture_reset();
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(tree.text());
    ASSERT_NE(registry, nullptr);
    NOlTPluginManager& manager = registry->getPluginManager();
    const auto lookUp = [registry] {
        return registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
            Unterfallart(10), zeitraum(2022));
    };
    // The extension in force, published by the reloading thread after each done reload: lookups
    // are not made beside a reload.
    std::atomic<NOlTValidierungsServiceErweiterung*> published{lookUp()};
    ASSERT_NE(published.load(), nullptr);

    std::atomic<bool> stop{false};
    std::atomic<std::size_t> started{0};
    std::vector<int> served(kFetchers, 0);
    std::vector<int> nulls(kFetchers, 0);
    std::vector<int> broken(kFetchers, 0);
    std::vector<int> unexpected(kFetchers, 0);
    std::vector<std::thread> fetchers;
    for (std::size_t t = 0; t < kFetchers; ++t) {
        fetchers.emplace_back([&, t] {
            const RecordingLogger log(3);
            int pairs = 0;
            while (!stop.load()) {
                NOlTValidierungsServiceErweiterung* const check = published.load();
                IValidierungsService* const service = check->holeService();
                if (service == nullptr) {
                    // Only a retired extension gives none.
                    ++nulls[t];
                    unexpected[t] += check->getPlugin()->istAusgemustert() ? 0 : 1;
                    continue;
                }
                if (++served[t] == 1) {
                    started.fetch_add(1);
                }
                // The library stays loaded while the service is held: its code answers.
                broken[t] += service->getBezeichnung().empty() ? 1 : 0;
                check->release(service);
                // Now and then a pause, so that a reload finds the plugin idle.
                if (++pairs % 64 == 0) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            for (const std::string& line : log.texts(3)) {
                unexpected[t] += line.find(
                                     " wurde entfernt; die Erweiterung gibt kein "
                                     "Serviceobjekt mehr aus.") == std::string::npos;
            }
        });
    }

    // Every fetcher is at work before the first reload.
    while (started.load() != kFetchers) {
        std::this_thread::yield();
    }
    int done = 0;
    int refused = 0;
    {
        const RecordingLogger log(3);
        for (int i = 0; i < kReloads; ++i) {
            std::string reason;
            if (manager.versucheReload(&reason)) {
                ++done;
                published.store(lookUp());
                EXPECT_NE(published.load(), nullptr);
            } else {
                ++refused;
                EXPECT_NE(
                    reason.find("NOlTPluginManager: reload() abgelehnt: Plugin in Benutzung: "),
                    std::string::npos)
                    << reason;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        EXPECT_EQ(log.texts(3).size(), static_cast<std::size_t>(refused));
    }
    stop.store(true);
    for (std::thread& t : fetchers) {
        t.join();
    }

    EXPECT_EQ(done + refused, kReloads);
    for (std::size_t t = 0; t < kFetchers; ++t) {
        SCOPED_TRACE("thread " + std::to_string(t));
        EXPECT_EQ(broken[t], 0);
        EXPECT_EQ(unexpected[t], 0);
    }
    // Nothing is held or running now: the last reload is done, and everything was given back.
    EXPECT_TRUE(manager.versucheReload());
    NOlTValidierungsServiceErweiterung* const last = lookUp();
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->getPlugin()->getUseCount(), 0);
    EXPECT_EQ(nolt_fixture_calls("full", "load"), nolt_fixture_calls("full", "unload"));
    EXPECT_EQ(nolt_fixture_calls("full", "created"), nolt_fixture_calls("full", "destroyed"));

    static const TempDir empty;
    manager.setPluginSuchPfad(empty.text());
}

}  // namespace
