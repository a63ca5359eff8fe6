// Plugin code that calls back into the framework, through the registry of the process: reload()
// and a new search path asked for by a plugin's initialisation, load function or factory, or by an
// observer, are refused and change nothing; a held service keeps the plugins; a plugin that uses
// itself from its load or unload function is neither loaded nor unloaded twice; load and unload
// functions that throw leave no use and no library behind; a reload from an unload function is
// refused; a use that the load function keeps when it throws, or that the unload function keeps,
// keeps the library until it is given back.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "fixtures/FixtureCounters.h"
#include "registry/RegistryAccess.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::noltplugin::iface::IValidierungsService;
using nolt::test::isLibraryMapped;
using nolt::test::PluginFixtures;
using nolt::test::RecordingLogger;
using nolt::test::registryFixture;
using nolt::test::TempDir;
using nolt::test::zeitraum;
using Zugang = NoltErweiterungsManagerTestZugang;

namespace fs = std::filesystem;

namespace {

// The leading blank matters: this text is joined straight onto the operation's name, giving
// "NOlTPluginManager: reload() abgelehnt: ...". The tests compare whole log lines, so each
// character has to match what the manager logs.
const char kRunning[] =
    " abgelehnt: Plugincode oder eine Benachrichtigung des NOlTPluginManager laeuft.";

// The expected lines name libraries by their canonical path. A temporary directory reached through
// a symbolic link would otherwise give a different text for the same file.
std::string canonicalText(const fs::path& path) {
    return nolt::util::FileSystemPath(path.string()).getCanonicalPath().getString();
}

// The refusal line of the operation ("reload()" or "setPluginSuchPfad()") while code runs.
std::string refusedWhileRunning(const std::string& operation) {
    return "NOlTPluginManager: " + operation + kRunning;
}

// The refusal line while the plugin of the library is in use.
std::string refusedInUse(const std::string& operation, const fs::path& library) {
    return "NOlTPluginManager: " + operation +
           " abgelehnt: Plugin in Benutzung: " + canonicalText(library);
}

// The variant's kind, as in ReentrantPlugin.cpp: its check service serves case type 100 + kind.
struct Variant {
    // Used twice, so it must fit both: as the part of the fixture library's file name after
    // "reentrant_", and as the key under which nolt_fixture_calls finds this variant's counters.
    const char* name;
    // Also the number that the variant's service returns from getAnzahlPruefregeln(), by which a
    // test sees that the service it holds still works. Kind 21 is looked up as case type 121, away
    // from the bystander's 10 and 11.
    std::int32_t kind;
};

// The tests share the one registry of the process, so whatever one of them leaves registered or in
// use would reach the next. SetUp and TearDown therefore both move the search path to an empty
// directory, and each test puts its own two plugins into a fresh tree.
class ReentrantCalls : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests compare absolute counts, so calls counted by an earlier test must not be
        // carried over.
        nolt_fixture_reset();
        // Static, because the registry outlives the test object: the directory its search path
        // names has to outlive this function too.
        static const TempDir empty;
        m_registry = NoltErweiterungsManager::getInstanz(empty.text());
        ASSERT_NE(m_registry, nullptr);
        // The bystander: a check service for case types 10 and 11 in 2021.
        m_bystander = m_tree.path() / PluginFixtures::pluginFileName("noltcheck");
        fs::copy_file(registryFixture("second"), m_bystander);
        // The variant sits one directory below the bystander and has another file name, so the two
        // never collide. Only its directory is made here; the library itself is copied in by
        // discover().
        m_plugin = m_tree.path() / "fremd" / PluginFixtures::pluginFileName("noltdruck");
        fs::create_directories(m_plugin.parent_path());
    }

    void TearDown() override {
        static const TempDir empty;
        // This change of path is refused while a service is held. A test that forgets a release
        // therefore fails at the two checks below, where plugins and extensions are still
        // registered. It also runs before m_tree is destroyed, so the plugins are given up before
        // their directory.
        manager().setPluginSuchPfad(empty.text());
        EXPECT_TRUE(manager().getRegistriertePlugins().empty());
        EXPECT_TRUE(Zugang::erweiterungen(*m_registry).empty());
    }

    NOlTPluginManager& manager() const { return m_registry->getPluginManager(); }

    // Installs the variant, then searches the tree; the log holds the lines of the search.
    void discover(const Variant& variant) {
        // copy_file without an overwrite option throws when the target exists. A test that
        // installs a second variant has to go through discoverAnew(), which removes the first one
        // beforehand.
        fs::copy_file(
            fs::path(NOLT_HOSTILE_FIXTURE_DIR) /
                (std::string("reentrant_") + variant.name + PluginFixtures::librarySuffix()),
            m_plugin);
        m_log.clear();
        manager().setPluginSuchPfad(m_tree.text());
    }

    // Starts again from an empty search path with the variant and fresh counters; its check.
    NOlTValidierungsServiceErweiterung* discoverAnew(const Variant& variant) {
        static const TempDir empty;
        // The order counts: the old plugin is given up first, then its file is removed, then the
        // counters are cleared, and only then is the tree searched. Clearing later would lose the
        // "initialize" call that the search causes; clearing earlier could count calls of the old
        // variant.
        manager().setPluginSuchPfad(empty.text());
        std::error_code ignored;
        // In a test's first round there is no file yet, which remove() does not treat as an error.
        // A removal that really fails is not lost either, since the copy in discover() then
        // throws.
        fs::remove(m_plugin, ignored);
        nolt_fixture_reset();
        discover(variant);
        return checkOf(variant);
    }

    NOlTValidierungsServiceErweiterung* checkOf(const Variant& variant) const {
        // While the plugins are not replaced, repeated lookups give the same pointer. Tests
        // compare it before and after a refused operation to see that the extensions were not
        // built anew.
        return m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
            Unterfallart(100 + variant.kind), zeitraum(2021));
    }

    // Both plugins are there once each, the search path is the tree, nothing is in use.
    void expectPluginsUnchanged() const {
        EXPECT_EQ(manager().getPluginSuchPfad(), canonicalText(m_tree.path()));
        const std::list<NoltPlugin*> plugins = manager().getRegistriertePlugins();
        // An ASSERT in a helper leaves only the helper, not the calling test. It guards the loop,
        // which would say little about a list of the wrong length.
        ASSERT_EQ(plugins.size(), 2u);
        for (NoltPlugin* const p : plugins) {
            EXPECT_EQ(p->getUseCount(), 0) << p->getName();
        }
        // With no use left, a registered plugin has no library mapped. A mapping found here means
        // that a refused or failed call left a load behind.
        EXPECT_FALSE(isLibraryMapped(m_plugin));
        EXPECT_FALSE(isLibraryMapped(m_bystander));
    }

    // Declared first, so it is built before the other members and destroyed after them, and it
    // records through SetUp and TearDown as well.
    RecordingLogger m_log;
    TempDir m_tree;
    NoltErweiterungsManager* m_registry = nullptr;
    fs::path m_bystander;
    fs::path m_plugin;
};

// Decides which refusal is expected. During a search no service is held, so the running plugin
// code is the reason; during a fetch the plugin already counts as in use, and the line names its
// library instead.
enum class Trigger {
    // The plugin's initialisation runs while the search path changes.
    discovery,
    // The load function or the factory runs while a service is fetched.
    service
};

struct ReplaceCase {
    Variant variant;
    // Only the text expected in the refusal line. The test does not call the operation; the
    // variant's own code does.
    const char* operation;
    Trigger trigger;
};

// Take {"load_reloads", 23}: the search logs no level-3 line, the service for case type 123 is
// fetched, the load function's reload() is refused because the plugin is in use, and the fetch
// still succeeds with a service that answers 23.
TEST_F(ReentrantCalls, PluginCodeCannotReplaceThePlugins) {
    const std::vector<ReplaceCase> cases = {
        {{"init_reloads", 21}, "reload()", Trigger::discovery},
        {{"init_sets_path", 22}, "setPluginSuchPfad()", Trigger::discovery},
        {{"load_reloads", 23}, "reload()", Trigger::service},
        {{"load_sets_path", 24}, "setPluginSuchPfad()", Trigger::service},
        {{"factory_reloads", 25}, "reload()", Trigger::service},
        {{"factory_sets_path", 26}, "setPluginSuchPfad()", Trigger::service},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.variant.name);
        NOlTValidierungsServiceErweiterung* const check = discoverAnew(c.variant);
        // A reload that was carried out instead of refused would initialise the plugin a second
        // time and make this 2.
        EXPECT_EQ(nolt_fixture_calls(c.variant.name, "initialize"), 1);
        if (c.trigger == Trigger::discovery) {
            EXPECT_EQ(nolt_fixture_calls(c.variant.name, "registry_set"), 1);
            EXPECT_EQ(m_log.texts(3), std::vector<std::string>{refusedWhileRunning(c.operation)});
        } else {
            EXPECT_TRUE(m_log.texts(3).empty());
            ASSERT_NE(check, nullptr);
            m_log.clear();
            IValidierungsService* const service = check->holeService();
            ASSERT_NE(service, nullptr);
            EXPECT_EQ(nolt_fixture_calls(c.variant.name, "registry_set"), 1);
            // The whole list is compared, so the line must come exactly once and no other level-3
            // line may stand beside it.
            EXPECT_EQ(m_log.texts(3),
                      std::vector<std::string>{refusedInUse(c.operation, m_plugin)});
            EXPECT_EQ(service->getAnzahlPruefregeln(), c.variant.kind);
            check->release(service);
            EXPECT_EQ(checkOf(c.variant), check);
        }
        expectPluginsUnchanged();
    }
}

// Calls the operation from pluginErzeugt, once.
class ReplacingObserver : public IPluginObserver {
  public:
    ReplacingObserver(NOlTPluginManager& manager, const bool reload, std::string elsewhere)
        : m_manager(manager), m_reload(reload), m_elsewhere(std::move(elsewhere)) {}
    void pluginErzeugt(NoltPlugin*) override {
        if (!m_done) {
            // Set before the call, not after it: if the operation did go through, it would create
            // plugins and notify this observer again, and the calls would nest without end. It
            // also keeps the tree's second plugin from causing a second refusal line.
            m_done = true;
            if (m_reload) {
                m_manager.reload();
            } else {
                m_manager.setPluginSuchPfad(m_elsewhere);
            }
        }
    }
    void pluginZerstoert(NoltPlugin*) override {}

  private:
    NOlTPluginManager& m_manager;
    const bool m_reload;
    const std::string m_elsewhere;
    bool m_done = false;
};

TEST_F(ReentrantCalls, AnObserverCannotReplaceThePluginsItHearsOf) {
    const TempDir elsewhere;
    for (const bool reload : {true, false}) {
        SCOPED_TRACE(reload ? "reload" : "new search path");
        ASSERT_NE(discoverAnew({"init_asks_for_registry", 20}), nullptr);
        ReplacingObserver observer(manager(), reload, elsewhere.text());
        // Added only after the first search, so the observer hears of the plugins for the first
        // time in the reload() below. That outer reload is carried out; the single refusal belongs
        // to the call made from within it.
        manager().addObserver(&observer);
        m_log.clear();
        manager().reload();
        // The manager was given a pointer to a local object, so it has to be taken back before the
        // round ends.
        manager().removeObserver(&observer);
        EXPECT_EQ(m_log.texts(3), std::vector<std::string>{refusedWhileRunning(
                                      reload ? "reload()" : "setPluginSuchPfad()")});
        expectPluginsUnchanged();
        EXPECT_NE(checkOf({"init_asks_for_registry", 20}), nullptr);
    }
}

TEST_F(ReentrantCalls, AServiceHeldOnAnotherThreadKeepsThePlugins) {
    discover({"init_asks_for_registry", 20});
    NOlTValidierungsServiceErweiterung* const check = checkOf({"init_asks_for_registry", 20});
    ASSERT_NE(check, nullptr);
    IValidierungsService* service = nullptr;
    // The fetching thread has ended before the use is tested, and the release below comes from the
    // main thread. The use belongs to the plugin, not to a thread.
    std::thread([&] { service = check->holeService(); }).join();
    ASSERT_NE(service, nullptr);

    const TempDir elsewhere;
    m_log.clear();
    manager().reload();
    manager().setPluginSuchPfad(elsewhere.text());
    EXPECT_EQ(m_log.texts(3),
              (std::vector<std::string>{refusedInUse("reload()", m_plugin),
                                        refusedInUse("setPluginSuchPfad()", m_plugin)}));
    EXPECT_EQ(manager().getPluginSuchPfad(), canonicalText(m_tree.path()));
    // The same path written again changes nothing, so it is no refusal.
    m_log.clear();
    // The added "/." gives another text with the same canonical path, so the comparison cannot be
    // one of the bare strings.
    manager().setPluginSuchPfad(m_tree.text() + "/.");
    EXPECT_TRUE(m_log.texts(3).empty());
    EXPECT_EQ(service->getAnzahlPruefregeln(), 20);
    EXPECT_EQ(checkOf({"init_asks_for_registry", 20}), check);
    check->release(service);
    expectPluginsUnchanged();

    m_log.clear();
    manager().reload();
    EXPECT_TRUE(m_log.texts(3).empty());
    // One call from discover() and one from the reload after the release. The refused reload in
    // between added none.
    EXPECT_EQ(nolt_fixture_calls("init_asks_for_registry", "initialize"), 2);
}

// Each round makes two services, the test's own and the one the plugin fetches for itself, but
// loads and unloads once. After round 2 that is 4 created and 4 destroyed against 2 loads and 2
// unloads. The second round shows that the library can be loaded again after the nested use.
TEST_F(ReentrantCalls, APluginUsingItselfFromItsLoadOrUnloadFunctionIsLoadedAndUnloadedOnce) {
    for (const Variant variant :
         {Variant{"load_uses_itself", 27}, Variant{"unload_uses_itself", 28}}) {
        SCOPED_TRACE(variant.name);
        NOlTValidierungsServiceErweiterung* const check = discoverAnew(variant);
        ASSERT_NE(check, nullptr);
        for (int round = 1; round <= 2; ++round) {
            IValidierungsService* const service = check->holeService();
            ASSERT_NE(service, nullptr);
            // For load_uses_itself the nested use is already over here, so only the test's own
            // remains. For unload_uses_itself it is still to come, during the release.
            EXPECT_EQ(check->getPlugin()->getUseCount(), 1);
            check->release(service);
            EXPECT_EQ(nolt_fixture_calls(variant.name, "nested_served"), round);
            EXPECT_EQ(nolt_fixture_calls(variant.name, "load"), round);
            EXPECT_EQ(nolt_fixture_calls(variant.name, "unload"), round);
            EXPECT_EQ(nolt_fixture_calls(variant.name, "created"), 2 * round);
            EXPECT_EQ(nolt_fixture_calls(variant.name, "destroyed"), 2 * round);
            EXPECT_EQ(check->getPlugin()->getUseCount(), 0);
            EXPECT_EQ(check->getPlugin()->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
            EXPECT_FALSE(isLibraryMapped(m_plugin));
        }
        EXPECT_TRUE(m_log.texts(3).empty());
        EXPECT_TRUE(m_log.texts(4).empty());
    }
}

struct ThrowingCase {
    Variant variant;
    // The text of the exception that arrives (load function), or the one of the level-3 line
    // (unload function); %s stands for the library's path.
    const char* text;
};

// A plain replacement of the first "%s", not a printf format; at + 2 skips the two characters of
// the mark. A text without the mark comes back unchanged, so both kinds of case can pass through
// here.
std::string withPath(const std::string& text, const fs::path& library) {
    const std::string::size_type at = text.find("%s");
    return at == std::string::npos
               ? text
               : text.substr(0, at) + canonicalText(library) + text.substr(at + 2);
}

// The first variant's exception arrives with its own text; the second throws something that is no
// std::exception, and the caller gets a std::runtime_error naming the library. Round 2 expects two
// load calls: a failure is not remembered, and the next fetch tries again.
TEST_F(ReentrantCalls, ALoadFunctionThatThrowsLeavesNoUseAndNoLibrary) {
    const std::vector<ThrowingCase> cases = {
        {{"load_throws", 29}, "Ladefunktion versagt"},
        {{"load_throws_int", 30},
         "Die Onload-Funktion in Bibliothek %s warf eine unbekannte Ausnahme"},
    };
    for (const ThrowingCase& c : cases) {
        SCOPED_TRACE(c.variant.name);
        NOlTValidierungsServiceErweiterung* const check = discoverAnew(c.variant);
        ASSERT_NE(check, nullptr);
        for (int round = 1; round <= 2; ++round) {
            try {
                check->holeService();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(e.what(), withPath(c.text, m_plugin));
            }
            EXPECT_EQ(nolt_fixture_calls(c.variant.name, "load"), round);
            // A load function that did not finish gets no matching unload call, and the factory is
            // not reached, so no service is created either.
            EXPECT_EQ(nolt_fixture_calls(c.variant.name, "unload"), 0);
            EXPECT_EQ(nolt_fixture_calls(c.variant.name, "created"), 0);
            EXPECT_EQ(check->getPlugin()->getUseCount(), 0);
            EXPECT_EQ(check->getPlugin()->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
            EXPECT_EQ(check->getInstanzenAnzahl(), 0u);
            EXPECT_FALSE(isLibraryMapped(m_plugin));
        }
        expectPluginsUnchanged();
    }
}

// Here the exception must not reach the caller of release(), who could do nothing with it; it ends
// in a level-3 line. The service is destroyed and the library unmapped all the same.
TEST_F(ReentrantCalls, AnUnloadFunctionThatThrowsIsReportedAndTheLibraryGoes) {
    const std::vector<ThrowingCase> cases = {
        {{"unload_throws", 31}, "Entladefunktion versagt"},
        {{"unload_throws_int", 32}, "unbekannte Ausnahme"},
    };
    for (const ThrowingCase& c : cases) {
        SCOPED_TRACE(c.variant.name);
        NOlTValidierungsServiceErweiterung* const check = discoverAnew(c.variant);
        ASSERT_NE(check, nullptr);
        IValidierungsService* const service = check->holeService();
        ASSERT_NE(service, nullptr);
        m_log.clear();
        EXPECT_NO_THROW(check->release(service));
        EXPECT_EQ(m_log.texts(3), std::vector<std::string>{"OnUnload-Funktion in Bibliothek " +
                                                           canonicalText(m_plugin) +
                                                           " warf eine Ausnahme: " + c.text});
        EXPECT_EQ(nolt_fixture_calls(c.variant.name, "unload"), 1);
        EXPECT_EQ(nolt_fixture_calls(c.variant.name, "destroyed"), 1);
        EXPECT_EQ(check->getPlugin()->getUseCount(), 0);
        EXPECT_EQ(check->getPlugin()->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
        EXPECT_FALSE(isLibraryMapped(m_plugin));
        expectPluginsUnchanged();
    }
}

TEST_F(ReentrantCalls, AReloadFromAnUnloadFunctionIsRefusedAndTheLibraryGoes) {
    const Variant variant{"unload_reloads", 35};
    NOlTValidierungsServiceErweiterung* const check = discoverAnew(variant);
    ASSERT_NE(check, nullptr);
    IValidierungsService* const service = check->holeService();
    ASSERT_NE(service, nullptr);
    m_log.clear();
    check->release(service);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "unload"), 1);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "registry_set"), 1);
    // The line says "in use" although the last service is being given back: the plugin still
    // counts as used while its unload function runs.
    EXPECT_EQ(m_log.texts(3), std::vector<std::string>{refusedInUse("reload()", m_plugin)});
    EXPECT_EQ(check->getPlugin()->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    EXPECT_EQ(checkOf(variant), check);
    expectPluginsUnchanged();
}

// Takes over the service that the variant's load or unload function kept (the library is loaded
// while it is kept) and gives it back.
void giveBack(NoltPlugin& plugin) {
    using HandOver = void (*)(NOlTValidierungsServiceErweiterung**, IValidierungsService**);
    // Found by name in the mapped library, so this works only while the kept use holds it there.
    // Nothing checks the signature: HandOver has to match the exported function.
    void* const symbol = plugin.getSharedLib()->getSymbol("nolt_reentrant_hand_over");
    ASSERT_NE(symbol, nullptr);
    NOlTValidierungsServiceErweiterung* extension = nullptr;
    IValidierungsService* service = nullptr;
    reinterpret_cast<HandOver>(symbol)(&extension, &service);
    ASSERT_NE(extension, nullptr);
    ASSERT_NE(service, nullptr);
    // This may be the last use and unmap the library, so the symbol must not be called after it.
    extension->release(service);
}

// The fetch adds one use and the load function a second; the exception takes back only the
// caller's, which leaves 1. The factory never ran for the caller, so the one service created is
// the kept one.
TEST_F(ReentrantCalls, ALoadFunctionThatKeepsAUseAndThrowsLeavesTheLibraryToThatUse) {
    const Variant variant{"load_keeps_use_and_throws", 33};
    NOlTValidierungsServiceErweiterung* const check = discoverAnew(variant);
    ASSERT_NE(check, nullptr);
    try {
        check->holeService();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Ladefunktion versagt nach eigener Benutzung");
    }
    // The caller's use is given back; the one the load function took stays, and its library.
    NoltPlugin& plugin = *check->getPlugin();
    EXPECT_EQ(nolt_fixture_calls(variant.name, "nested_served"), 1);
    EXPECT_EQ(plugin.getUseCount(), 1);
    EXPECT_EQ(plugin.getStatus(), NOLT_PLUGIN_STATUS_GELADEN);
    EXPECT_EQ(check->getAusgegeben(), 1);
    EXPECT_TRUE(isLibraryMapped(m_plugin));
    m_log.clear();
    manager().reload();
    EXPECT_EQ(m_log.texts(3), std::vector<std::string>{refusedInUse("reload()", m_plugin)});
    // The unload function waits for the end of the last use, so the failed fetch alone must not
    // have called it.
    EXPECT_EQ(nolt_fixture_calls(variant.name, "unload"), 0);

    giveBack(plugin);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "load"), 1);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "unload"), 1);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "created"), 1);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "destroyed"), 1);
    EXPECT_EQ(plugin.getUseCount(), 0);
    EXPECT_EQ(plugin.getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    expectPluginsUnchanged();
}

// The use count goes from 1 to 0 in the release, the unload function takes a new use, and the
// count stands at 1 again with the library still mapped. The extra fetch below raises it to 2 and
// back to 1, which is no end of use and calls no unload function.
TEST_F(ReentrantCalls, AnUnloadFunctionThatKeepsAUseKeepsTheLibraryUntilItIsGivenBack) {
    const Variant variant{"unload_keeps_use", 34};
    NOlTValidierungsServiceErweiterung* const check = discoverAnew(variant);
    ASSERT_NE(check, nullptr);
    IValidierungsService* const service = check->holeService();
    ASSERT_NE(service, nullptr);
    m_log.clear();
    check->release(service);
    NoltPlugin& plugin = *check->getPlugin();
    EXPECT_EQ(m_log.texts(3),
              std::vector<std::string>{"Bibliothek " + canonicalText(m_plugin) +
                                       " bleibt geladen: die OnUnload-Funktion hat das Plugin "
                                       "wieder benutzt."});
    EXPECT_EQ(nolt_fixture_calls(variant.name, "unload"), 1);
    EXPECT_EQ(plugin.getUseCount(), 1);
    EXPECT_EQ(plugin.getStatus(), NOLT_PLUGIN_STATUS_GELADEN);
    EXPECT_TRUE(isLibraryMapped(m_plugin));
    // Uses meanwhile find the library loaded and call no load function.
    IValidierungsService* const again = check->holeService();
    ASSERT_NE(again, nullptr);
    check->release(again);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "load"), 1);

    // The kept use's release ends the run: the unload function runs again and the library goes.
    giveBack(plugin);
    EXPECT_EQ(nolt_fixture_calls(variant.name, "unload"), 2);
    EXPECT_EQ(plugin.getUseCount(), 0);
    EXPECT_EQ(plugin.getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    // Compared with each other instead of with a number: what matters is that no service is left
    // over once the library is gone.
    EXPECT_EQ(nolt_fixture_calls(variant.name, "created"),
              nolt_fixture_calls(variant.name, "destroyed"));
    expectPluginsUnchanged();
}

}  // namespace
