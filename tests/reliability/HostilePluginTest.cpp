// Hostile plugin libraries under listed names, next to a well-behaved plugin, discovered by the
// registry of the process. Each case names the line the log must show; afterwards nothing of the
// hostile library may be loaded, no record or handle of it may remain, and the well-behaved plugin
// must be registered and serve as before.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/NoltException.h>

#include "fixtures/FixtureCounters.h"
#include "registry/RegistryAccess.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/PluginFixtures.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::test::isLibraryMapped;
using nolt::test::PluginFixtures;
using nolt::test::RecordingLogger;
using nolt::test::registryFixture;
using nolt::test::TempDir;
using nolt::test::zeitraum;
using Zugang = NoltErweiterungsManagerTestZugang;

namespace fs = std::filesystem;

namespace {

// Shared start of the refusal lines. The out-of-memory case in the last test expects a line with a
// different start, so it spells that line out in full.
const std::string kNotLoaded = "NOlTPluginManager: Plugin nicht geladen: ";

// Expected log lines and recordOf() compare paths as text, so both go through this one spelling.
// Two spellings of the same file would count as different libraries.
std::string canonicalText(const fs::path& path) {
    return nolt::util::FileSystemPath(path.string()).getCanonicalPath().getString();
}

// What the platform says when it is asked to load the file.
std::string loadError(const fs::path& file) {
    // Really loads the file, because the wording of the error belongs to the platform and cannot
    // be written down in the test.
    nolt::tools::SharedLib probe(nolt::util::FileSystemPath(file.string()), false);
    if (probe.load()) {
        // Gives the probe's own load back, so that a later isLibraryMapped() reports what the
        // discovery left and not this call. The returned marker is no platform message, so a file
        // that loads after all shows up as a readable mismatch.
        probe.unload();
        return "(loads)";
    }
    return probe.getLastError();
}

// Binary mode keeps the bytes as given; text mode on Windows would turn a line feed into two
// bytes. Empty content still creates the file, with length zero, and the stream closes on return,
// before a discovery can look at it.
void writeAt(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary);
    out << content;
}

fs::path hostileFixture(const std::string& name) {
    return fs::path(NOLT_HOSTILE_FIXTURE_DIR) /
           ("hostile_" + name + PluginFixtures::librarySuffix());
}

// Each test gets a tree with the bystander at its root and a place for one hostile library in a
// subdirectory. Setting the plugin search path is what starts a discovery, and pointing it at an
// empty directory withdraws the plugins again.
class HostilePlugins : public ::testing::Test {
  protected:
    void SetUp() override {
        // The counters are compared later, load against unload and created against destroyed, so
        // each test starts them afresh.
        nolt_fixture_reset();
        m_registry = NoltErweiterungsManager::getInstanz();
        ASSERT_NE(m_registry, nullptr);
        // The bystander: a check service for case types 10 and 11 in 2021.
        m_bystander = m_tree.path() / PluginFixtures::pluginFileName("noltcheck");
        fs::copy_file(registryFixture("second"), m_bystander);
        // Fixes the path alone; each test puts its own file there. The directory above it must
        // exist first, since neither the copy nor the stream creates it.
        m_hostile = m_tree.path() / "fremd" / PluginFixtures::pluginFileName("noltdruck");
        fs::create_directories(m_hostile.parent_path());
    }

    void TearDown() override {
        // The registry is the instance of the process and outlives this test, so its plugins must
        // go while the tree's files still exist; the member m_tree is destroyed after this
        // function. The empty directory is static because the manager keeps working with that path
        // after the return.
        static const TempDir empty;
        manager().setPluginSuchPfad(empty.text());
        // An entry left here would be carried into the next test, which uses the same registry.
        EXPECT_TRUE(Zugang::erweiterungen(*m_registry).empty());
    }

    NOlTPluginManager& manager() const { return m_registry->getPluginManager(); }

    // Lets go of the tree's plugins, and so of their files: on Windows the framework keeps a
    // checked file open while its record lives, and a file held open cannot be replaced.
    void withdraw() {
        static const TempDir empty;
        manager().setPluginSuchPfad(empty.text());
    }

    // The order matters: the withdrawal makes the next scan start without the tree's plugins, the
    // clearing drops what the withdrawal logged, and the last call scans. Afterwards the log holds
    // this scan's lines alone.
    void discover() {
        withdraw();
        m_log.clear();
        manager().setPluginSuchPfad(m_tree.text());
    }

    // Asks by key across all plugins, so the result may belong to either one; callers compare
    // getPlugin() where the owner matters. Null means that nothing is filed for that case type and
    // year.
    NOlTValidierungsServiceErweiterung* checkFor(const Unterfallart& art,
                                                 const std::int32_t jahr) const {
        return m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
            art, zeitraum(jahr));
    }

    // Compares the library's name with the canonical text of the path, exactly. Null means that no
    // registered plugin came from that file, which is what the tests expect after a refusal.
    NoltPlugin* recordOf(const fs::path& library) const {
        for (NoltPlugin* const p : manager().getRegistriertePlugins()) {
            if (p->getSharedLib()->getName().getString() == canonicalText(library)) {
                return p;
            }
        }
        return nullptr;
    }

    // The bystander is registered, owns its keys and serves; its library goes again afterwards.
    // Where an accepted plugin of the same version also claims case type 10, the walk's order
    // decides who keeps that key, so only case type 11 is the bystander's for sure.
    void expectBystanderUnaffected(const bool ownsCaseType10 = true) {
        // An ASSERT in a helper leaves the helper but not the calling test, so a caller's loop
        // goes on to its next case with the failure recorded.
        NoltPlugin* const bystander = recordOf(m_bystander);
        ASSERT_NE(bystander, nullptr);
        for (const std::int32_t art : {10, 11}) {
            auto* const e = checkFor(Unterfallart(art), 2021);
            ASSERT_NE(e, nullptr) << art;
            // With false passed in, case type 10 must still find some extension but may belong to
            // the other plugin, while 11 must be the bystander's in either case.
            if (art == 11 || ownsCaseType10) {
                EXPECT_EQ(e->getPlugin(), bystander) << art;
            }
        }
        auto* const e = checkFor(Unterfallart(11), 2021);
        ASSERT_NE(e, nullptr);
        // Fetching the service uses the library, and release() is its counterpart. The service
        // must not be touched after the release, since the library is expected to be unmapped by
        // then.
        nolt::noltplugin::iface::IValidierungsService* const service = e->holeService();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->getAnzahlPruefregeln(), 3);
        e->release(service);
        EXPECT_EQ(bystander->getUseCount(), 0);
        EXPECT_FALSE(isLibraryMapped(m_bystander));
    }

    // Only the bystander's extensions are filed.
    void expectOnlyBystanderFiled() {
        NoltPlugin* const bystander = recordOf(m_bystander);
        ASSERT_NE(bystander, nullptr);
        // Walks what is filed instead of asking for keys, so a leftover is found under whatever
        // key it sits, even one the test does not know.
        for (const NOlTErweiterung* const e : Zugang::erweiterungen(*m_registry)) {
            EXPECT_EQ(e->getPlugin(), bystander);
        }
    }

    RecordingLogger m_log;
    TempDir m_tree;
    // Borrowed from getInstanz() and not owned by the test.
    NoltErweiterungsManager* m_registry = nullptr;
    fs::path m_bystander;
    fs::path m_hostile;
};

// One row of the table: how to place the file and what the log must then say. The line is a
// function because some texts contain the canonical path or the platform's message, known once the
// file is in place.
struct HostileCase {
    const char* name;
    // Puts the hostile file at the path; false with a reason when it cannot be had here.
    std::function<bool(const fs::path&, std::string&)> install;
    // The level-4 line expected for the hostile file; empty when it is no candidate at all.
    std::function<std::string(const fs::path&)> line;
};

// The source is captured by value, since the returned function runs long after the argument is
// gone. A fixture that was not built gives a reason to skip and no failure. The copy throws when
// the target exists, so the old file must be removed first.
std::function<bool(const fs::path&, std::string&)> copyOf(const fs::path& source) {
    return [source](const fs::path& target, std::string& reason) {
        if (!fs::exists(source)) {
            reason = source.string() + " was not built";
            return false;
        }
        fs::copy_file(source, target);
        return true;
    };
}

std::function<bool(const fs::path&, std::string&)> fixture(const std::string& variant) {
    return copyOf(fs::path(NOLT_FIXTURE_DIR) /
                  ("fixture_" + variant + PluginFixtures::librarySuffix()));
}

// For messages that do not depend on where the file lies; the path is ignored.
std::function<std::string(const fs::path&)> text(const std::string& message) {
    return [message](const fs::path&) { return kNotLoaded + message; };
}

std::string versionMismatch(const std::string& version, const fs::path& file) {
    return kNotLoaded + "Die Version " + version + " der Pluginbibliothek '" + canonicalText(file) +
           "' stimmt nicht mit der Version der NOlT-Kernbibliotheken ueberein";
}

// Must be called after the file is installed, because it loads it to learn the message.
const std::function<std::string(const fs::path&)> kLoadError = [](const fs::path& file) {
    return kNotLoaded + "BIBLIOTHEK_FEHLER: " + loadError(file);
};

TEST_F(HostilePlugins, NothingOfAHostileLibraryRemainsAndTheOtherPluginIsUnaffected) {
    const std::vector<HostileCase> cases = {
        {"no entry point", fixture("no_get_types"),
         text("STRUKTUR_FEHLER: Einsprungpunkt(nolt_plugin_get_types) in Bibliothek nicht "
              "gefunden.")},
        {"plugin version 2 only", fixture("types_2"),
         text("UNGUELTIGE_PLUGIN_VERSION: Plugin unterstuetzt die Pluginversion 1 nicht")},
        {"plugin versions 1 and 2", fixture("types_1_2"),
         text("UNGUELTIGE_PLUGIN_VERSION: Plugin unterstuetzt die Pluginversion 1 nicht")},
        {"no plugin version", fixture("types_none"),
         text("Die Bibliothek meldet keine Pluginversion")},
        {"no initialisation", fixture("init_missing"),
         text("Initialisierungsfunktion \"nolt_plugin_initialize\" nicht gefunden.")},
        {"initialisation fails", fixture("init_false"),
         text("Fehler im Aufruf von nolt_plugin_initalize.")},
        {"initialisation throws", fixture("init_throws"),
         text("Initialisierung abgelehnt von init_throws")},
        {"initialisation throws its own type", fixture("init_throws_own"),
         text("Fehler der Testbibliothek init_throws_own")},
        {"initialisation throws a framework type", fixture("init_throws_framework"),
         text("Plugin meldet eigene Ausnahme")},
        {"initialisation throws no standard type", fixture("init_throws_int"),
         text("Die Pluginbibliothek warf eine unbekannte Ausnahme")},
        {"other product version", fixture("version_38_4_2_1"),
         [](const fs::path& f) { return versionMismatch("38, 4, 2, 1", f); }},
        {"competing extensions at a higher version", copyOf(hostileFixture("higher_version")),
         [](const fs::path& f) { return versionMismatch("38, 4, 3, 0", f); }},
        {"plugin versions throw a framework type", copyOf(hostileFixture("types_throw_framework")),
         text(nolt::exception::NoltException(NOLT_FEHLER_ALLGEMEIN, "Typen der Testbibliothek")
                  .what())},
        {"plugin versions throw a loader failure", copyOf(hostileFixture("types_throw_loader")),
         text("STRUKTUR_FEHLER: Typen der Testbibliothek")},
        {"plugin versions throw no standard type", copyOf(hostileFixture("types_throw_int")),
         text("Die Pluginbibliothek warf eine unbekannte Ausnahme")},
        {"library for another machine", copyOf(hostileFixture("other_architecture")), kLoadError},
        {"zero-byte file",
         [](const fs::path& target, std::string&) {
             writeAt(target, "");
             return true;
         },
         kLoadError},
        {"text file",
         [](const fs::path& target, std::string&) {
             // Begins with the two letters that open a Windows executable, followed by plain text,
             // so a look at the first bytes alone would not be enough to refuse it.
             writeAt(target, "MZ keine Bibliothek\n");
             return true;
         },
         kLoadError},
        {"directory with a listed name",
         [](const fs::path& target, std::string&) { return fs::create_directory(target); },
         nullptr},
#ifndef _WIN32
        {"unresolved symbol", fixture("unresolved"), kLoadError},
#endif
    };
    std::string skipped;
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        // Withdrawn before the removal, so that the previous round's files are no longer held when
        // the hostile one is replaced.
        withdraw();
        std::error_code ignored;
        // Removes recursively because one case leaves a directory at this path. In the first round
        // there is nothing to remove.
        fs::remove_all(m_hostile, ignored);
        // A case that cannot be made is noted and the others still run; skipping at once would end
        // the whole test.
        if (!c.install(m_hostile, reason)) {
            skipped += std::string(" ") + c.name + ": " + reason + ";";
            continue;
        }
        // Worked out before the discovery, so that the probe's load in loadError() is over when
        // the mapping is checked. A row with a null function gives an empty string, meaning that
        // no level-4 line may appear.
        const std::string expected = c.line ? c.line(m_hostile) : std::string();
        discover();
        const std::vector<std::string> failures = m_log.texts(4);
        // Compares the whole list, so a second line for the same file fails as much as a missing
        // or wrong one.
        EXPECT_EQ(failures, expected.empty() ? std::vector<std::string>{}
                                             : std::vector<std::string>{expected});
        EXPECT_EQ(manager().getRegistriertePlugins().size(), 1u);
        EXPECT_EQ(recordOf(m_hostile), nullptr);
        // A directory cannot be mapped as a library, so that case leaves this check out.
        if (fs::is_regular_file(m_hostile)) {
            EXPECT_FALSE(isLibraryMapped(m_hostile));
        }
        expectOnlyBystanderFiled();
        expectBystanderUnaffected();
    }
    if (!skipped.empty()) {
        // Reached after the remaining cases have run, so their failures are already recorded.
        GTEST_SKIP() << "cases that cannot be made here:" << skipped;
    }
}

// A plugin that files 10,000 keys is registered whole, next to the other, and removed whole.
TEST_F(HostilePlugins, PluginWithTenThousandKeys) {
    fs::copy_file(hostileFixture("many_keys"), m_hostile);
    discover();
    EXPECT_TRUE(m_log.texts(4).empty());
    ASSERT_EQ(manager().getRegistriertePlugins().size(), 2u);
    NoltPlugin* const many = recordOf(m_hostile);
    ASSERT_NE(many, nullptr);
    // Registered does not mean loaded: the library goes again after registration and returns when
    // a service is fetched.
    EXPECT_FALSE(isLibraryMapped(m_hostile));
    std::size_t filed = 0;
    for (const NOlTErweiterung* const e : Zugang::erweiterungen(*m_registry)) {
        EXPECT_TRUE(e->getPlugin() == many || e->getPlugin() == recordOf(m_bystander));
    }
    // Counts entries of the key table and not extensions, since the number of keys is what is
    // being tested.
    for (const auto& entry : Zugang::stand(*m_registry).service) {
        filed += entry.second->getPlugin() == many ? 1 : 0;
    }
    EXPECT_EQ(filed, 10000u);
    // The corners of the filed range: case types 1000 to 1099 and years 1901 to 2000, 100 times
    // 100, which gives the 10,000 counted above.
    for (const std::int32_t art : {1000, 1099}) {
        for (const std::int32_t jahr : {1901, 2000}) {
            auto* const e = checkFor(Unterfallart(art), jahr);
            ASSERT_NE(e, nullptr) << art << "/" << jahr;
            EXPECT_EQ(e->getPlugin(), many);
        }
    }
    // One past the last case type, with a year inside the range, so the case type alone must make
    // the lookup fail.
    EXPECT_EQ(checkFor(Unterfallart(1100), 1950), nullptr);
    expectBystanderUnaffected();
}

// Plugins that are accepted but misbehave when asked for a service: the use is given back, the
// library goes again, and the other plugin serves as before.
TEST_F(HostilePlugins, FactoryThatThrowsOrMakesTheWrongKind) {
    struct Case {
        const char* variant;
        bool throws;
    };
    for (const Case& c : {Case{"throws", true}, Case{"foreign", false}}) {
        SCOPED_TRACE(c.variant);
        withdraw();
        std::error_code ignored;
        fs::remove_all(m_hostile, ignored);
        fs::copy_file(registryFixture(c.variant), m_hostile);
        discover();
        NoltPlugin* const hostile = recordOf(m_hostile);
        ASSERT_NE(hostile, nullptr);
        const auto* const v1 = dynamic_cast<const NoltPluginV1*>(hostile);
        ASSERT_NE(v1, nullptr);
        NOlTValidierungsServiceErweiterung* check = nullptr;
        // Takes the check extension from the plugin's own list and not by key, because a lookup
        // for a key that both plugins claim could return the bystander's. The first match is kept.
        for (NOlTErweiterung* const e : v1->listeErweiterungen()) {
            if (check == nullptr) {
                check = dynamic_cast<NOlTValidierungsServiceErweiterung*>(e);
            }
        }
        ASSERT_NE(check, nullptr);
        if (c.throws) {
            // Caught by hand so that the text can be compared as well. An exception of another
            // type leaves the test and is reported as a failure.
            try {
                check->holeService();
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "Fabrik versagt");
            }
        } else {
            // An object of the wrong kind is not handed out; the equal counters show that whatever
            // the factory made was also destroyed.
            EXPECT_EQ(check->holeService(), nullptr);
            EXPECT_EQ(nolt_fixture_calls(c.variant, "created"),
                      nolt_fixture_calls(c.variant, "destroyed"));
        }
        // The caller received no service and so has nothing to release; the count must be back at
        // zero through holeService() alone.
        EXPECT_EQ(check->getInstanzenAnzahl(), 0u);
        EXPECT_EQ(hostile->getUseCount(), 0);
        // Compared with each other and not with a fixed number, since the discovery loads the
        // library too.
        EXPECT_EQ(nolt_fixture_calls(c.variant, "load"), nolt_fixture_calls(c.variant, "unload"));
        EXPECT_FALSE(isLibraryMapped(m_hostile));
        expectBystanderUnaffected(false);
    }
}

// A factory that throws: the exception reaches the caller as a copy made by the framework, of the
// same kind, after the use is given back and the library is unloaded.
TEST_F(HostilePlugins, FactoryExceptionsArriveAsCopiesAfterTheLibraryWent) {
    struct Case {
        const char* variant;
        // Checks the exception that arrives; false when it is of the wrong kind.
        std::function<bool(const std::exception&)> expected;
    };
    const std::vector<Case> cases = {
        {"factory_out_of_memory",
         [](const std::exception& e) {
             return dynamic_cast<const std::bad_alloc*>(&e) != nullptr;
         }},
        {"factory_throws_framework",
         [](const std::exception& e) {
             // Error code and text must both survive the copying. The text is searched for, so
             // what() may hold more than the factory's own words.
             const auto* const n = dynamic_cast<const nolt::exception::NoltException*>(&e);
             return n != nullptr && n->getFehlercode() == NOLT_FEHLER_ALLGEMEIN &&
                    std::string(n->what()).find("Fabrik der Testbibliothek") != std::string::npos;
         }},
        {"factory_throws_int",
         [](const std::exception& e) {
             // A thrown int carries no text and is no std::exception, so what arrives must be a
             // std::runtime_error that names the factory function.
             return dynamic_cast<const std::runtime_error*>(&e) != nullptr &&
                    std::string(e.what()) ==
                        "Die Fabrikfunktion nolt_plugin_get_check_service warf eine unbekannte "
                        "Ausnahme";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variant);
        withdraw();
        std::error_code ignored;
        fs::remove_all(m_hostile, ignored);
        fs::copy_file(hostileFixture(c.variant), m_hostile);
        discover();
        NoltPlugin* const hostile = recordOf(m_hostile);
        ASSERT_NE(hostile, nullptr);
        // Case type 12 is not one of the bystander's, so the lookup must lead to the hostile
        // plugin, and the owner is checked before the factory is called.
        NOlTValidierungsServiceErweiterung* const check = checkFor(Unterfallart(12), 2021);
        ASSERT_NE(check, nullptr);
        ASSERT_EQ(check->getPlugin(), hostile);
        try {
            check->holeService();
            ADD_FAILURE() << "no exception";
        } catch (const std::exception& e) {
            // The library is already unloaded here. An exception whose type data or code still lay
            // in it could not be cast or asked for its text, which is why a copy has to arrive.
            EXPECT_TRUE(c.expected(e)) << typeid(e).name() << ": " << e.what();
        }
        EXPECT_EQ(check->getInstanzenAnzahl(), 0u);
        EXPECT_EQ(hostile->getUseCount(), 0);
        EXPECT_FALSE(isLibraryMapped(m_hostile));
        expectBystanderUnaffected();
    }
}

// A plugin whose initialisation runs out of memory ends the discovery: the failure reaches the
// caller, the plugin leaves nothing behind, and no registry entry points to a plugin that went.
TEST_F(HostilePlugins, InitialisationOutOfMemoryEndsDiscoveryAndLeavesNothing) {
    fs::copy_file(fs::path(NOLT_FIXTURE_DIR) /
                      (std::string("fixture_init_out_of_memory") + PluginFixtures::librarySuffix()),
                  m_hostile);
    static const TempDir empty;
    // The steps of discover() are written out so that EXPECT_THROW covers the scan alone; a
    // std::bad_alloc from the withdrawal would not satisfy it.
    manager().setPluginSuchPfad(empty.text());
    m_log.clear();
    EXPECT_THROW(manager().setPluginSuchPfad(m_tree.text()), std::bad_alloc);
    EXPECT_EQ(m_log.texts(4),
              std::vector<std::string>{
                  "NOlTPluginManager: Fehler beim Laden des Plugins. Zu wenig Arbeitsspeicher."});
    EXPECT_EQ(recordOf(m_hostile), nullptr);
    EXPECT_FALSE(isLibraryMapped(m_hostile));
    // The scan may end before or after the bystander was reached, so the test does not require it
    // to be registered. It collects the extensions of whichever plugins are; with none registered
    // the set is empty, and the registry must be empty too.
    std::set<const NOlTErweiterung*> alive;
    for (NoltPlugin* const p : manager().getRegistriertePlugins()) {
        const auto* const v1 = dynamic_cast<const NoltPluginV1*>(p);
        ASSERT_NE(v1, nullptr);
        alive.insert(v1->listeErweiterungen().begin(), v1->listeErweiterungen().end());
    }
    for (const NOlTErweiterung* const e : Zugang::erweiterungen(*m_registry)) {
        // Only the pointer value is looked up. Asking a stale entry for its plugin would read an
        // object that no longer exists.
        EXPECT_EQ(alive.count(e), 1u) << "entry of a plugin that went";
    }
}

}  // namespace
