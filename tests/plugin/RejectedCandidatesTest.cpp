// The manager's list of the candidates of the last discovery that were not loaded: one entry per
// failed candidate, in reading order, with the kind of failure and exactly the level-4 line that
// reported it, and hints that say what to change; replaced by every discovery; kept on the
// lack-of-memory path. Directories of the tree that others may write are named.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>

#include <noltplugin/support/VersionInfo.h>

#include "PluginTestSupport.h"
#include "testkit/ElfSurgery.h"
#include "testkit/FileSystemTestTools.h"
#include "testkit/NativeStyle.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

// Feeds the manager candidates that must fail and checks what it remembers about each: path, kind,
// message and hints. Most tests start a manager over an empty directory and pass candidates one by
// one to ladePlugin, which adds to the list; others let the constructor or reload search the whole
// tree, which starts the list anew. The logger is the second witness, because an entry's message
// has to equal the level-4 line of the same failure. It is therefore cleared before each step that
// is compared.
class RejectedCandidatesTest : public ::testing::Test {
  protected:
    void SetUp() override { nolt_fixture_reset(); }

    // The manager lists candidates by their canonical path, so the path is brought into that form
    // here; otherwise a link in the temporary directory's path could make equal files compare
    // unequal.
    std::string install(const std::string& variant, const std::string& relative) const {
        return canonicalText(fixtures().install(tree, variant, relative));
    }

    TempDir tree;
    // Gives a manager a search path without candidates, so its list is empty until a test passes
    // something to ladePlugin.
    TempDir empty;
    RecordingLogger logger;
};

TEST_F(RejectedCandidatesTest, EveryFailedCandidateIsListedWithItsKindAndItsLine) {
    const struct {
        const char* variant;
        nolt_ablehnung_t art;
    } cases[] = {
        {"types_2", NOLT_ABLEHNUNG_PLUGINVERSION},
        {"no_get_types", NOLT_ABLEHNUNG_EINSPRUNGPUNKT},
        {"init_false", NOLT_ABLEHNUNG_INITIALISIERUNG},
        {"init_missing", NOLT_ABLEHNUNG_INITIALISIERUNG},
        {"init_throws", NOLT_ABLEHNUNG_INITIALISIERUNG},
        {"version_38_4_2_1", NOLT_ABLEHNUNG_PRODUKTVERSION},
        {"types_none", NOLT_ABLEHNUNG_KEINE_PLUGINVERSION},
    };
    TestManager manager(nullptr, empty.text());
    for (const auto& c : cases) {
        // Each variant gets its own directory, since they all carry the same file name.
        const std::string path =
            install(c.variant, std::string(c.variant) + "/" + plugin("noltcheck"));
        // Leaves just the lines of this candidate, so the comparison below also proves that
        // exactly one level-4 line was written.
        logger.clear();
        ASSERT_FALSE(manager.ladePlugin(path)) << c.variant;
        const std::vector<AbgelehnterKandidat> list = manager.getAbgelehnteKandidaten();
        ASSERT_FALSE(list.empty()) << c.variant;
        // A direct ladePlugin call appends to the list, so the newest candidate is the last entry.
        EXPECT_EQ(list.back().pfad, path) << c.variant;
        EXPECT_EQ(list.back().art, c.art) << c.variant;
        EXPECT_EQ(std::vector<std::string>{list.back().meldung}, logger.texts(4)) << c.variant;
    }
    const std::string text = canonicalText(tree.writeFile("text/" + plugin("noltcheck"), "Text"));
    ASSERT_FALSE(manager.ladePlugin(text));
    EXPECT_EQ(manager.getAbgelehnteKandidaten().back().art, NOLT_ABLEHNUNG_BIBLIOTHEK);
    // Nothing was dropped or listed twice: seven variants and the text file make eight entries.
    EXPECT_EQ(manager.getAbgelehnteKandidaten().size(), std::size(cases) + 1);
}

// Reduces the hints to pairs that can be compared. The wording is just required to be present, so
// it can change without breaking the tables; kind, names and their order are compared exactly.
std::vector<std::pair<nolt_hinweis_t, std::vector<std::string>>> hintsOf(
    const AbgelehnterKandidat& entry) {
    std::vector<std::pair<nolt_hinweis_t, std::vector<std::string>>> result;
    for (const AbgelehnterKandidat::Hinweis& hint : entry.hinweise) {
        // An EXPECT is needed here, because the ASSERT macros return without a value and do not
        // compile in a function that returns one.
        EXPECT_FALSE(hint.text.empty());
        result.emplace_back(hint.art, hint.namen);
    }
    return result;
}

// Each kind of rejection carries the hint that names what to change, with the facts it concerns.
TEST_F(RejectedCandidatesTest, EachRejectionCarriesTheHintsThatSayWhatToChange) {
    using Hints = std::vector<std::pair<nolt_hinweis_t, std::vector<std::string>>>;
    const std::string core = nolt::plugin::kCoreVersion;
    // The names are the facts of the hint in a fixed order: for the product version the plugin's
    // comes first, then the core's. An empty list, as for "types_none", says that a hint is there
    // but has nothing to name.
    const struct {
        const char* variant;
        Hints hints;
    } cases[] = {
        {"types_1_2", {{NOLT_HINWEIS_PLUGINVERSIONEN, {"1", "2"}}}},
        {"types_2", {{NOLT_HINWEIS_PLUGINVERSIONEN, {"2"}}}},
        {"types_none", {{NOLT_HINWEIS_PLUGINVERSIONEN, {}}}},
        {"no_get_types", {{NOLT_HINWEIS_EXPORT_FEHLT, {"nolt_plugin_get_types"}}}},
        {"init_missing", {{NOLT_HINWEIS_EXPORT_FEHLT, {"nolt_plugin_initialize"}}}},
        {"init_false", {{NOLT_HINWEIS_INITIALISIERUNG_FALSCH, {}}}},
        {"version_38_4_2_1", {{NOLT_HINWEIS_PRODUKTVERSION, {"38, 4, 2, 1", core}}}},
        // Its dependency is not beside it.
        {"with_dependency",
         {{NOLT_HINWEIS_ABHAENGIGKEIT_FEHLT,
           {"fixture_dependency" + std::string(PluginFixtures::librarySuffix())}}}},
    };
    TestManager manager(nullptr, empty.text());
    for (const auto& c : cases) {
        const std::string path =
            install(c.variant, std::string(c.variant) + "/" + plugin("noltcheck"));
        ASSERT_FALSE(manager.ladePlugin(path)) << c.variant;
        // A copy, so the entry stays valid however the list changes afterwards.
        const AbgelehnterKandidat entry = manager.getAbgelehnteKandidaten().back();
        EXPECT_EQ(hintsOf(entry), c.hints) << c.variant << ": " << entry.meldung;
    }
    // Beside it, the dependency is found: on Linux through the plugin's run path $ORIGIN.
    const std::string path = install("with_dependency", "beside/" + plugin("noltcheck"));
    // The copy keeps the dependency's own file name, because the plugin asks for it by that name.
    std::filesystem::copy_file(
        fixtures().library("dependency"),
        std::filesystem::path(path).parent_path() / fixtures().library("dependency").filename());
    EXPECT_TRUE(manager.ladePlugin(path)) << manager.getAbgelehnteKandidaten().back().meldung;

    // A library of the other word size: 32-bit ELF on Linux, 64-bit PE on Windows.
    const std::filesystem::path other =
        std::filesystem::u8path(NOLT_FIXTURE_DIR) / "hostile" /
        ("hostile_other_architecture" + std::string(PluginFixtures::librarySuffix()));
    // This library is not there in every build of the fixtures; without it this part is passed
    // over and the rest of the test still counts.
    if (std::filesystem::exists(other)) {
        const std::filesystem::path copy = tree.path() / "other" / plugin("noltcheck");
        std::filesystem::create_directories(copy.parent_path());
        std::filesystem::copy_file(other, copy);
        ASSERT_FALSE(manager.ladePlugin(canonicalText(copy)));
        const Hints hints = hintsOf(manager.getAbgelehnteKandidaten().back());
        const std::pair<nolt_hinweis_t, std::vector<std::string>> wordSize = {
            NOLT_HINWEIS_WORTBREITE, {kWindows ? "64" : "32"}};
        // Looks for the one hint among possibly several, since other hints may accompany it.
        EXPECT_NE(std::find(hints.begin(), hints.end(), wordSize), hints.end())
            << manager.getAbgelehnteKandidaten().back().meldung;
    }
}

// A plugin stripped of its section headers, as sstrip leaves it, lacks no export it has.
TEST_F(RejectedCandidatesTest, AStrippedLibraryIsReadThroughItsDynamicSegment) {
    // Read in binary mode, because a text-mode conversion on Windows would change the bytes of the
    // library.
    std::ifstream in(fixtures().library("no_get_types"), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    std::string stripped = bytes.str();
    if (!elf::isElf64(stripped)) {
        GTEST_SKIP() << "a 64-bit ELF library is edited here";
    }
    // Works on the copy in memory; the shared fixture file stays as it is for the other tests.
    elf::stripSectionHeaders(stripped);
    const std::filesystem::path file = tree.writeFile("stripped/" + plugin("noltcheck"), stripped);
    TestManager manager(nullptr, empty.text());
    ASSERT_FALSE(manager.ladePlugin(canonicalText(file)));
    const AbgelehnterKandidat entry = manager.getAbgelehnteKandidaten().back();
    EXPECT_EQ(entry.art, NOLT_ABLEHNUNG_EINSPRUNGPUNKT);
    using Hints = std::vector<std::pair<nolt_hinweis_t, std::vector<std::string>>>;
    // The same single hint as for the untouched library. If the exports could not be read without
    // section headers, functions that are present might be reported as missing too.
    EXPECT_EQ(hintsOf(entry), (Hints{{NOLT_HINWEIS_EXPORT_FEHLT, {"nolt_plugin_get_types"}}}));
}

// A directory of the tree that others may write is named once per discovery at level 3, and
// every candidate below it that is refused carries a hint naming it; the directories outside the
// tree do not count.
TEST_F(RejectedCandidatesTest, DirectoriesThatOthersMayWriteAreNamed) {
    // This one loads although its directory is open to others: such a directory is reported but is
    // no reason for refusal.
    install("good", "offen/a/" + plugin("noltcheck"));
    const std::string refused = install("init_false", "offen/b/" + plugin("noltdruck"));
    const std::string safe = install("init_false", "sicher/" + plugin("noltlohn"));
    const std::string open = canonicalText(tree.path() / "offen");
    std::string reason;
    // Has to happen before the manager is made, because its constructor already searches the tree.
    // Where the rights cannot be changed, the test is skipped with the reason.
    if (!allowOthersToWrite(tree.path() / "offen", reason)) {
        GTEST_SKIP() << reason;
    }
    const std::string line = "NOlTPluginManager: Das Verzeichnis " + open +
                             " ist nicht nur fuer seinen Eigentuemer beschreibbar: wer dort "
                             "schreiben kann, kann Code in jedem Host ausfuehren";
    logger.clear();
    TestManager manager(nullptr, tree.text());
    // One line, although two candidates, in offen/a and offen/b, lie below the directory.
    EXPECT_EQ(logger.texts(3), std::vector<std::string>{line});
    EXPECT_EQ(manager.getUnsichereVerzeichnisse(), std::vector<std::string>{open});
    for (const AbgelehnterKandidat& entry : manager.getAbgelehnteKandidaten()) {
        const bool below = entry.pfad == refused;
        EXPECT_TRUE(below || entry.pfad == safe) << entry.pfad;
        const auto hint = std::find_if(entry.hinweise.begin(), entry.hinweise.end(),
                                       [](const AbgelehnterKandidat::Hinweis& h) {
                                           return h.art == NOLT_HINWEIS_UNSICHERES_VERZEICHNIS;
                                       });
        // The hint must be there for the refused plugin below the open directory and must be
        // absent for the one in sicher, which failed for the same cause.
        EXPECT_EQ(hint != entry.hinweise.end(), below) << entry.pfad;
        if (below && hint != entry.hinweise.end()) {
            EXPECT_EQ(hint->namen, std::vector<std::string>{open});
        }
    }
    logger.clear();
    manager.reload();
    // The next discovery reports the directory again; having named it before does not silence it.
    EXPECT_EQ(logger.texts(3), std::vector<std::string>{line});

    // The search directory itself comes first.
    if (!allowOthersToWrite(tree.path(), reason)) {
        GTEST_SKIP() << reason;
    }
    manager.reload();
    // Now that the search directory is open as well, both are listed, the outer one before the one
    // inside it.
    EXPECT_EQ(manager.getUnsichereVerzeichnisse(),
              (std::vector<std::string>{canonicalText(tree.path()), open}));
}

TEST_F(RejectedCandidatesTest, EachDiscoveryReplacesTheListAndLoadedCandidatesAreNotInIt) {
    install("good", "a/" + plugin("noltcheck"));
    const std::string broken = install("init_false", "b/" + plugin("noltdruck"));
    TestManager manager(nullptr, tree.text());
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
    ASSERT_EQ(manager.getAbgelehnteKandidaten().size(), 1u);
    EXPECT_EQ(manager.getAbgelehnteKandidaten().front().pfad, broken);
    manager.reload();
    // Still 1 and not 2: the broken plugin is found again, but its earlier entry was discarded
    // first.
    EXPECT_EQ(manager.getAbgelehnteKandidaten().size(), 1u);
    // Setting the path starts a discovery by itself, so the list is empty without a call of
    // reload.
    manager.setPluginSuchPfad(empty.text());
    EXPECT_TRUE(manager.getAbgelehnteKandidaten().empty());
}

TEST_F(RejectedCandidatesTest, AFailingObserverIsTheKindOfTheFailure) {
    const std::string path = install("good", plugin("noltcheck"));
    // Declared before the manager, so it is destroyed after it and the manager never holds a
    // pointer to an observer that is gone.
    FailingObserver failing(1, false);
    TestManager manager(nullptr, empty.text());
    manager.addObserver(&failing);
    logger.clear();
    // The plugin itself is good; the exception from the observer's first notification is enough to
    // refuse it.
    ASSERT_FALSE(manager.ladePlugin(path));
    ASSERT_EQ(manager.getAbgelehnteKandidaten().size(), 1u);
    EXPECT_EQ(manager.getAbgelehnteKandidaten().front().art, NOLT_ABLEHNUNG_OBSERVER);
    EXPECT_EQ(std::vector<std::string>{manager.getAbgelehnteKandidaten().front().meldung},
              logger.texts(4));
}

TEST_F(RejectedCandidatesTest, LackOfMemoryIsListedBeforeItEndsDiscovery) {
    const std::string path = install("good", plugin("noltcheck"));
    // The simulated lack of memory strikes at different steps of loading, from creating the handle
    // to after the observers were notified, and each has to leave an entry.
    for (const auto schritt :
         {TestManager::TestLadeschritt::handleErzeugen, TestManager::TestLadeschritt::vorDemLoader,
          TestManager::TestLadeschritt::nachDerBenachrichtigung}) {
        TestManager manager(nullptr, tree.text());
        // Set after construction, because the constructor has already run a complete discovery
        // over the tree; the failure is meant for the reload below.
        manager.testSimuliereSpeichermangel(schritt);
        logger.clear();
        // Unlike other failures, which end in an entry and let the search continue, this one
        // leaves reload as an exception. The entry has to be written before that.
        EXPECT_THROW(manager.reload(), std::bad_alloc);
        const std::vector<AbgelehnterKandidat> list = manager.getAbgelehnteKandidaten();
        ASSERT_EQ(list.size(), 1u);
        const AbgelehnterKandidat& entry = list.front();
        EXPECT_EQ(entry.pfad, path);
        EXPECT_EQ(entry.art, NOLT_ABLEHNUNG_SPEICHERMANGEL);
        // The handle step writes no line; the others write the one line.
        EXPECT_EQ(entry.meldung.empty(), logger.texts(4).empty());
        if (!entry.meldung.empty()) {
            EXPECT_EQ(std::vector<std::string>{entry.meldung}, logger.texts(4));
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace nolt
