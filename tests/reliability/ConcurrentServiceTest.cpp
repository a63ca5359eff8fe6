// Services fetched and given back from eight threads at once, with registry lookups in between:
// three threads share one extension, two more use other extensions of the same plugin, and three
// use plugins of their own (one of them hands the same object to every caller). Afterwards every
// use is given back, every library unloaded, and no call was answered with null. Then objects
// fetched on one thread and given back on others. Runs under ThreadSanitizer in
// scripts/reliability.sh, and plainly in both test legs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/FileSystemPath.h>

#include "fixtures/FixtureCounters.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::test::isLibraryMapped;
using nolt::test::PluginFixtures;
using nolt::test::registryFixture;
using nolt::test::TempDir;
using nolt::test::zeitraum;

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kThreads = 8;
constexpr int kPairs = 1000;

struct Plugin {
    const char* variant;
    const char* relative;
};

// Three copies of a plugin with check, field-info, print-template and processing-information
// services, and one whose check service hands out one shared object.
const Plugin kPlugins[] = {{"full", "noltcheck"},
                           {"full", "a/noltfeldinfo"},
                           {"full", "b/noltdruck"},
                           {"shared", "c/noltlohn"}};

// Which plugin (index into kPlugins) and which of its extensions (in adoption order: check,
// field info, print templates) each thread uses.
struct Use {
    std::size_t plugin;
    std::size_t extension;
};
const Use kUses[kThreads] = {{0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 2}, {1, 0}, {2, 2}, {3, 0}};

NOlTServiceErweiterung* extensionOf(NoltPlugin* plugin, const std::size_t index) {
    const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
    if (v1 == nullptr || index >= v1->listeErweiterungen().size()) {
        return nullptr;
    }
    return dynamic_cast<NOlTServiceErweiterung*>(v1->listeErweiterungen()[index]);
}

TEST(ConcurrentServices, EightThreadsFetchAndGiveBackWhileLookingUp) {
    const TempDir tree;
    std::vector<fs::path> files;
    for (const Plugin& p : kPlugins) {
        files.push_back(tree.path() / (std::string(p.relative) + PluginFixtures::librarySuffix()));
        fs::create_directories(files.back().parent_path());
        fs::copy_file(registryFixture(p.variant), files.back());
    }
    nolt_fixture_reset();
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(tree.text());
    ASSERT_NE(registry, nullptr);
    std::vector<NoltPlugin*> plugins;
    for (const fs::path& file : files) {
        const std::string name =
            nolt::util::FileSystemPath(file.string()).getCanonicalPath().getString();
        for (NoltPlugin* const p : registry->getPluginManager().getRegistriertePlugins()) {
            if (p->getSharedLib()->getName().getString() == name) {
                plugins.push_back(p);
            }
        }
    }
    ASSERT_EQ(plugins.size(), files.size());
    std::vector<NOlTServiceErweiterung*> extensions;
    for (const Use& use : kUses) {
        extensions.push_back(extensionOf(plugins[use.plugin], use.extension));
        ASSERT_NE(extensions.back(), nullptr);
    }

    std::atomic<std::size_t> ready{0};
    std::atomic<bool> open{false};
    std::vector<int> nulls(kThreads, 0);
    std::vector<int> missed(kThreads, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            NOlTServiceErweiterung* const extension = extensions[t];
            ready.fetch_add(1);
            while (!open.load()) {
                std::this_thread::yield();
            }
            for (int i = 0; i < kPairs; ++i) {
                const std::int32_t jahr = 2021 + i % 4;
                missed[t] +=
                    registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        Unterfallart(10), zeitraum(jahr)) == nullptr;
                missed[t] += !registry->istUnterfallartUndJahrUnterstuetzt(
                    NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, Unterfallart(10), zeitraum(jahr));
                nolt::noltplugin::iface::IService* const service = extension->holeService();
                if (service == nullptr) {
                    ++nulls[t];
                    continue;
                }
                missed[t] +=
                    registry->findeVerarbeitungsinformationserweiterung(
                        "NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2023)) == nullptr;
                missed[t] += service->getBezeichnung().empty();
                extension->release(service);
            }
        });
    }
    while (ready.load() != kThreads) {
        std::this_thread::yield();
    }
    open.store(true);
    for (std::thread& t : threads) {
        t.join();
    }

    for (std::size_t t = 0; t < kThreads; ++t) {
        EXPECT_EQ(nulls[t], 0) << "thread " << t;
        EXPECT_EQ(missed[t], 0) << "thread " << t;
        EXPECT_EQ(extensions[t]->getInstanzenAnzahl(), 0u) << "thread " << t;
        EXPECT_EQ(extensions[t]->getAusgegeben(), 0) << "thread " << t;
    }
    for (std::size_t p = 0; p < plugins.size(); ++p) {
        EXPECT_EQ(plugins[p]->getUseCount(), 0) << files[p];
        EXPECT_NE(plugins[p]->getStatus(), NOLT_PLUGIN_STATUS_GELADEN) << files[p];
        EXPECT_FALSE(isLibraryMapped(files[p])) << files[p];
    }
    EXPECT_GT(nolt_fixture_calls("full", "load"), 0);
    EXPECT_EQ(nolt_fixture_calls("full", "load"), nolt_fixture_calls("full", "unload"));
    EXPECT_EQ(nolt_fixture_calls("shared", "load"), nolt_fixture_calls("shared", "unload"));
    EXPECT_EQ(nolt_fixture_calls("full", "created"), nolt_fixture_calls("full", "destroyed"));

    static const TempDir empty;
    registry->getPluginManager().setPluginSuchPfad(empty.text());
}

// Objects fetched on one thread and given back on others: more at once than one thread's slot
// of the list holds, and one shared object out three times. Every count is exact whenever no
// thread is busy, every object is found when it comes back, and the last one unloads the library.
TEST(ConcurrentServices, ObjectsGivenBackOnOtherThreadsAreCountedExactly) {
    const TempDir tree;
    const fs::path full =
        tree.path() / ("noltcheck" + std::string(PluginFixtures::librarySuffix()));
    const fs::path shared =
        tree.path() / ("noltlohn" + std::string(PluginFixtures::librarySuffix()));
    fs::copy_file(registryFixture("full"), full);
    fs::copy_file(registryFixture("shared"), shared);
    nolt_fixture_reset();
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(tree.text());
    ASSERT_NE(registry, nullptr);
    NOlTServiceErweiterung* newEach = nullptr;
    NOlTServiceErweiterung* sameEach = nullptr;
    for (NoltPlugin* const p : registry->getPluginManager().getRegistriertePlugins()) {
        (p->getName() == "noltcheck" ? newEach : sameEach) = extensionOf(p, 0);
    }
    ASSERT_NE(newEach, nullptr);
    ASSERT_NE(sameEach, nullptr);

    constexpr int kNew = 10;
    constexpr int kSame = 3;
    std::vector<nolt::noltplugin::iface::IService*> fromNew;
    std::vector<nolt::noltplugin::iface::IService*> fromSame;
    std::thread([&] {
        for (int i = 0; i < kNew; ++i) {
            fromNew.push_back(newEach->holeService());
        }
        for (int i = 0; i < kSame; ++i) {
            fromSame.push_back(sameEach->holeService());
        }
    }).join();
    EXPECT_EQ(newEach->getAusgegeben(), kNew);
    EXPECT_EQ(newEach->getInstanzenAnzahl(), static_cast<std::size_t>(kNew));
    EXPECT_EQ(newEach->getPlugin()->getUseCount(), kNew);
    EXPECT_EQ(sameEach->getAusgegeben(), kSame);
    EXPECT_EQ(sameEach->getInstanzenAnzahl(), 1u);
    ASSERT_NE(fromSame[0], nullptr);
    EXPECT_EQ(sameEach->getAusgabeAnzahl(fromSame[0]), kSame);
    EXPECT_EQ(sameEach->getPlugin()->getUseCount(), kSame);

    // Four threads give them back at once, each its share.
    constexpr std::size_t kGivers = 4;
    std::vector<int> unknown(kGivers, 0);
    std::vector<std::thread> givers;
    for (std::size_t t = 0; t < kGivers; ++t) {
        givers.emplace_back([&, t] {
            const nolt::test::RecordingLogger log(3);
            for (std::size_t i = t; i < fromNew.size(); i += kGivers) {
                newEach->release(fromNew[i]);
            }
            for (std::size_t i = t; i < fromSame.size(); i += kGivers) {
                sameEach->release(fromSame[i]);
            }
            unknown[t] = static_cast<int>(log.texts(3).size());
        });
    }
    for (std::thread& t : givers) {
        t.join();
    }
    for (std::size_t t = 0; t < kGivers; ++t) {
        EXPECT_EQ(unknown[t], 0) << "thread " << t;
    }
    for (NOlTServiceErweiterung* const e : {newEach, sameEach}) {
        EXPECT_EQ(e->getAusgegeben(), 0);
        EXPECT_EQ(e->getInstanzenAnzahl(), 0u);
        EXPECT_EQ(e->getPlugin()->getUseCount(), 0);
        EXPECT_EQ(e->getPlugin()->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    }
    EXPECT_FALSE(isLibraryMapped(full));
    EXPECT_FALSE(isLibraryMapped(shared));
    EXPECT_EQ(nolt_fixture_calls("full", "created"), kNew);
    EXPECT_EQ(nolt_fixture_calls("full", "destroyed"), kNew);

    // Given back once more, on yet another thread: unknown, and nothing changes.
    std::thread([&] {
        const nolt::test::RecordingLogger log(3);
        sameEach->release(fromSame[0]);
        EXPECT_EQ(log.texts(3),
                  std::vector<std::string>{"Unbekannte Serviceinstanz. Ignoriere sie."});
    }).join();
    EXPECT_EQ(sameEach->getPlugin()->getUseCount(), 0);

    static const TempDir empty;
    registry->getPluginManager().setPluginSuchPfad(empty.text());
}

}  // namespace
