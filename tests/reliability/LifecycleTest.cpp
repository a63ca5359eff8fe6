// The registry's life in one process, in the order a host meets it: a first call that waits for
// another thread's slow build (and says so once its wait grows long), then getInstanz(path) with
// a second directory while the first one's plugins are loaded (refused while a service of them is
// held; afterwards their extensions are retired and hand out nothing), and a directory that does
// not exist; and a thread that a check marks as building. The first test must stay the first use
// of the registry in this program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <noltapi/Logger.h>
#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/registry/RegistryProzesszustand.h>
#include <noltplugin/scanner/NoltPruefprozess.h>
#include <noltplugin/support/FileSystemPath.h>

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

std::string canonicalText(const fs::path& path) {
    return nolt::util::FileSystemPath(path.string()).getCanonicalPath().getString();
}

// Records like RecordingLogger and raises a flag at the first level-3 line, for another thread
// to wait on.
class SignallingLogger : public RecordingLogger {
  public:
    explicit SignallingLogger(std::atomic<bool>& warned) : RecordingLogger(3), m_warned(warned) {}
    nolt_fehlercode writeToLog(const std::string& text, const nolt_log_level_t level,
                               const nolt::tools::logging::LogCategory category) override {
        const nolt_fehlercode ergebnis = RecordingLogger::writeToLog(text, level, category);
        if (level == NOLT_LOG_WARNUNG) {
            m_warned.store(true);
        }
        return ergebnis;
    }

  private:
    std::atomic<bool>& m_warned;
};

TEST(Lifecycle, AFirstCallWaitingForASlowBuildSaysSoOnceAndGetsTheRegistry) {
    const TempDir tree;
    fs::copy_file(fs::path(NOLT_HOSTILE_FIXTURE_DIR) /
                      (std::string("reentrant_init_waits") + PluginFixtures::librarySuffix()),
                  tree.path() / PluginFixtures::pluginFileName("noltcheck"));
    nolt_fixture_reset();
    RegistryProzesszustand::testSetzeWartehinweis(std::chrono::milliseconds(50));
    // The plugin's initialisation waits for this process's signal: checked in the scanner
    // process, it would wait there until the time limit.
    NoltPruefprozess::setzeAktiv(false);

    NoltErweiterungsManager* built = nullptr;
    bool read = false;
    std::thread builder([&] { built = NoltErweiterungsManager::getInstanz(tree.text(), read); });
    while (nolt_fixture_calls("init_waits", "initialize") == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The build now waits in the plugin's initialisation; a second first call waits for it.
    NoltErweiterungsManager* waited = nullptr;
    std::vector<std::string> warnings;
    std::atomic<bool> warned{false};
    std::thread waiter([&] {
        SignallingLogger log(warned);
        waited = NoltErweiterungsManager::getInstanz();
        warnings = log.texts(3);
    });
    while (!warned.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Long past the wait: still one line.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    nolt_fixture_count("init_waits", "go");
    builder.join();
    waiter.join();
    RegistryProzesszustand::testSetzeWartehinweis(kRegistryWartehinweis);
    NoltPruefprozess::setzeAktiv(true);

    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(read);
    EXPECT_EQ(waited, built);
    EXPECT_EQ(warnings, std::vector<std::string>{
                            "NoltErweiterungsManager: getInstanz() wartet seit 50 ms auf die "
                            "Erzeugung der Instanz auf einem anderen Thread und wartet weiter."});
    EXPECT_EQ(nolt_fixture_calls("init_waits", "initialize"), 1);
    EXPECT_EQ(built->getPluginManager().getRegistriertePlugins().size(), 1u);
}

class SecondDirectory : public ::testing::Test {
  protected:
    void SetUp() override {
        m_first = m_trees[0].path() / PluginFixtures::pluginFileName("noltcheck");
        fs::copy_file(registryFixture("full"), m_first);
        fs::copy_file(registryFixture("second"),
                      m_trees[1].path() / PluginFixtures::pluginFileName("noltcheck"));
        bool read = false;
        m_registry = NoltErweiterungsManager::getInstanz(m_trees[0].text(), read);
        ASSERT_NE(m_registry, nullptr);
        ASSERT_TRUE(read);
    }

    void TearDown() override {
        static const TempDir empty;
        m_registry->getPluginManager().setPluginSuchPfad(empty.text());
    }

    NOlTValidierungsServiceErweiterung* check() const {
        return m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
            Unterfallart(10), zeitraum(2021));
    }

    TempDir m_trees[2];
    fs::path m_first;
    NoltErweiterungsManager* m_registry = nullptr;
};

TEST_F(SecondDirectory, IsRefusedWhileAServiceOfTheFirstIsHeldAndRetiresTheFirstAfterwards) {
    NOlTValidierungsServiceErweiterung* const first = check();
    ASSERT_NE(first, nullptr);
    IValidierungsService* const service = first->holeService();
    ASSERT_NE(service, nullptr);
    {
        const RecordingLogger log(3);
        bool read = true;
        std::string reason;
        EXPECT_EQ(NoltErweiterungsManager::getInstanz(m_trees[1].text(), read, &reason),
                  m_registry);
        EXPECT_FALSE(read);
        const std::string refusal =
            "NOlTPluginManager: setPluginSuchPfad() abgelehnt: Plugin in "
            "Benutzung: " +
            canonicalText(m_first);
        EXPECT_EQ(reason, refusal);
        EXPECT_EQ(log.texts(3), std::vector<std::string>{refusal});
    }
    EXPECT_EQ(m_registry->getPluginManager().getPluginSuchPfad(), canonicalText(m_trees[0].path()));
    EXPECT_EQ(check(), first);
    first->release(service);

    bool read = false;
    EXPECT_EQ(NoltErweiterungsManager::getInstanz(m_trees[1].text(), read), m_registry);
    EXPECT_TRUE(read);
    EXPECT_EQ(m_registry->getPluginManager().getPluginSuchPfad(), canonicalText(m_trees[1].path()));
    NOlTValidierungsServiceErweiterung* const second = check();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The first directory's extension, looked up before, stays valid and hands out nothing.
    const RecordingLogger log(3);
    EXPECT_TRUE(first->getPlugin()->istAusgemustert());
    EXPECT_EQ(first->holeService(), nullptr);
    EXPECT_EQ(log.texts(3),
              std::vector<std::string>{"NOlTServiceErweiterung: Das Plugin der Bibliothek " +
                                       canonicalText(m_first) +
                                       " wurde entfernt; die Erweiterung gibt kein Serviceobjekt "
                                       "mehr aus."});
    EXPECT_EQ(first->getPlugin()->getUseCount(), 0);
    EXPECT_EQ(first->getAusgegeben(), 0);
    IValidierungsService* const fromSecond = second->holeService();
    ASSERT_NE(fromSecond, nullptr);
    second->release(fromSecond);
}

TEST_F(SecondDirectory, ThatDoesNotExistIsReadAsOneWithoutPlugins) {
    const fs::path missing = m_trees[1].path() / "nicht-da";
    const RecordingLogger log(3);
    bool read = false;
    EXPECT_EQ(NoltErweiterungsManager::getInstanz(missing.string(), read), m_registry);
    EXPECT_TRUE(read);
    EXPECT_EQ(m_registry->getPluginManager().getPluginSuchPfad(), canonicalText(missing));
    EXPECT_TRUE(m_registry->getPluginManager().getRegistriertePlugins().empty());
    EXPECT_EQ(check(), nullptr);
    ASSERT_EQ(log.texts(3).size(), 1u);
    EXPECT_EQ(log.texts(3)[0].rfind("Bei der Enumerierung der Plugins trat ein Fehler auf: ", 0),
              0u)
        << log.texts(3)[0];
}

// A check of a candidate outside a build marks its thread: plugin code asking for the registry
// there gets null with the line of its own build, other threads get the registry meanwhile, and
// the marker's end restores the answer.
TEST(Lifecycle, AThreadMarkedAsBuildingIsAnsweredLikeItsOwnBuild) {
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz();
    ASSERT_NE(registry, nullptr);
    {
        const RecordingLogger log(4);
        const ErzeugungAufDiesemThread markiert;
        EXPECT_EQ(NoltErweiterungsManager::getInstanz(), nullptr);
        bool read = true;
        EXPECT_EQ(NoltErweiterungsManager::getInstanz(
                      registry->getPluginManager().getPluginSuchPfad(), read),
                  nullptr);
        EXPECT_FALSE(read);
        NoltErweiterungsManager* elsewhere = nullptr;
        std::thread([&] { elsewhere = NoltErweiterungsManager::getInstanz(); }).join();
        EXPECT_EQ(elsewhere, registry);
        EXPECT_EQ(log.texts(4),
                  std::vector<std::string>(2,
                                           "NoltErweiterungsManager: getInstanz() waehrend der "
                                           "Erzeugung der Instanz auf demselben Thread "
                                           "aufgerufen, gebe null zurueck."));
    }
    EXPECT_EQ(NoltErweiterungsManager::getInstanz(), registry);
}

}  // namespace
