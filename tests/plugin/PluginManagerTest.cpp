// The plugin manager and discovery over temporary trees of real fixture libraries: which files
// are found, what is loaded, announced and removed in which order, the log lines, the search
// path, and the failures that end discovery or only one candidate.
#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <noltplugin/support/NoltException.h>

#include "PluginTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

#if defined(_WIN32)
// Ends the warning expected for a search directory that does not exist. The code comes from the
// operating system and so differs by platform.
constexpr int kMissingDirectoryError = 3;
#else
constexpr int kMissingDirectoryError = ENOENT;
#endif

// Lists the library paths in the order of the manager's records, which is load order. The strings
// are copies and stay usable after the records are gone.
std::vector<std::string> libraryPaths(const NOlTPluginManager& manager) {
    std::vector<std::string> result;
    for (NoltPlugin* p : manager.getRegistriertePlugins()) {
        result.push_back(p->getSharedLib()->getName().getString());
    }
    return result;
}

// Uses the same order as libraryPaths, and its copies let a test keep the names of plugins that a
// reload then destroys.
std::vector<std::string> names(const NOlTPluginManager& manager) {
    std::vector<std::string> result;
    for (NoltPlugin* p : manager.getRegistriertePlugins()) {
        result.push_back(p->getName());
    }
    return result;
}

// Drops the order, for tests in which the walk order is open. It also merges duplicates, so a test
// that must notice a plugin loaded twice has to check the size as well.
std::set<std::string> asSet(const std::vector<std::string>& items) {
    return std::set<std::string>(items.begin(), items.end());
}

// Counts whole lines only; a line that merely contains the text does not count.
std::ptrdiff_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
}

const std::string kReadPrefix = "NOlTPluginManager: Lese Bibliothek: ";

// The paths of the "Lese Bibliothek" lines, in order: the walk order.
std::vector<std::string> readPaths(const RecordingLogger& logger) {
    std::vector<std::string> result;
    for (const std::string& line : logger.texts(2)) {
        // Searching from position 0 accepts the prefix only at the start of the line; what follows
        // it is the candidate's path.
        if (line.rfind(kReadPrefix, 0) == 0) {
            result.push_back(line.substr(kReadPrefix.size()));
        }
    }
    return result;
}

class PluginManagerTest : public ::testing::Test {
  protected:
    // Starts each test with fresh call counts, so the expected numbers of initialise calls hold
    // whichever tests ran before.
    void SetUp() override { nolt_fixture_reset(); }

    // The relative name may include directories below the tree. Installing again under the same
    // name puts the new variant in place of the old one.
    std::filesystem::path install(const std::string& variant, const std::string& relative) {
        return fixtures().install(tree, variant, relative);
    }
    // Three good plugins, one of them three levels deep.
    void installThree() {
        // All three are the same variant, so its initialise count is the sum over the three: one
        // full load adds 3.
        install("good", plugin("noltcheck"));
        install("good", "a/" + plugin("noltdruck"));
        install("good", "a/b/c/" + plugin("noltlohn"));
    }

    TempDir tree;
    // Test bodies keep the manager as a local variable, so it ends before the logger and the
    // observer that it reports to.
    RecordingLogger logger;
    RecordingObserver observer;
};

TEST_F(PluginManagerTest, ConstructionLoadsAndAnnouncesEveryPluginBeforeReturning) {
    installThree();
    // Nothing is called on the manager but const getters, so all that is checked below happened
    // inside the constructor.
    const TestManager manager(&observer, tree.text());
    EXPECT_EQ(manager.getPluginSuchPfad(), canonicalText(tree.path()));
    const std::list<NoltPlugin*> records = manager.getRegistriertePlugins();
    ASSERT_EQ(records.size(), 3u);
    // Built from the records in list order and compared as a whole, so kind, record, name, order
    // and number of the notices must all agree.
    std::vector<ObserverEvent> expected;
    for (NoltPlugin* p : records) {
        expected.push_back({'E', p, p->getName()});
    }
    EXPECT_EQ(observer.events, expected);
    EXPECT_EQ(asSet(names(manager)), (std::set<std::string>{"noltcheck", "noltdruck", "noltlohn"}));
    // Load order is walk order.
    EXPECT_EQ(libraryPaths(manager), readPaths(logger));

    // Without a level, texts() gives the lines of all levels in the order they were written, which
    // the position checks below need.
    const std::vector<std::string> lines = logger.texts();
    EXPECT_EQ(lines.front(), "{{ Einstieg >>NOlTPluginManager::NOlTPluginManager<< ");
    EXPECT_EQ(lines.back(), "}} Ausstieg >>NOlTPluginManager::NOlTPluginManager<< ");
    const auto start = indexOf(lines, "Starte NOlTPluginManager");
    // A line that is not found has a negative index, which would pass the "earlier than" check
    // that follows, so its presence is settled first.
    ASSERT_GE(start, 0);
    EXPECT_LT(start, indexOf(lines, kReadPrefix + readPaths(logger).front()));
    EXPECT_LT(indexOf(lines, "NOlTPluginManager: Suche Plugins im Verzeichnis: " +
                                 canonicalText(tree.path())),
              indexOf(lines, kReadPrefix + readPaths(logger).front()));
    EXPECT_TRUE(contains(lines, "NOlTPluginManager erfolgreich gestartet"));
    EXPECT_EQ(countOf(lines, "NOlTPluginManager: Plugin erfolgreich geladen"), 3);
    // A registered plugin does not keep its library mapped: it is loaded for the checks and the
    // initialise call, then released until someone uses the plugin.
    for (const std::string& path : libraryPaths(manager)) {
        EXPECT_FALSE(isLibraryMapped(path)) << path;
    }
}

TEST_F(PluginManagerTest, TheDefaultSearchDirectoryIsTheFrameworkLibrarysDirectory) {
    // The null observer means that nobody is told. The plugins are not checked, since the test
    // does not control what lies in that directory.
    const TestManager manager(nullptr);
    EXPECT_EQ(manager.getPluginSuchPfad(),
              nolt::util::FileSystemPath::getModuleDirectory().getCanonicalPath().getString());
}

TEST_F(PluginManagerTest, SelectsFilesByTheirLowerCasedNameOnly) {
    const std::string suffix = PluginFixtures::librarySuffix();
    std::string upperSuffix = suffix;
    for (char& ch : upperSuffix) {
        // The cast to unsigned char is needed because std::toupper is undefined for negative
        // values, which a plain char can hold.
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Selected.
    const std::vector<std::filesystem::path> selected{
        install("good", plugin("noltcheck")),
        install("good", "x/NOLTDRUCK" + upperSuffix),
        install("good", "x/y/NoltLohn" + suffix),
        install("good", "x/y/z/" + plugin("noltumsatz")),
        install("good", plugin("noltbilanz") + "/" + plugin("noltfeldinfo")),
    };
    // Not selected: longer names, other suffixes, names carrying a listed name.
    for (const std::string& name :
         {plugin("noltcheck") + ".1", std::string("noltcheck2") + suffix,
          std::string("xnoltcheck") + suffix, std::string("noltcheck.txt"),
          std::string("noltcheck"), std::string("libnoltcheck") + suffix,
          plugin("noltcheck") + ".bak"}) {
        // All go into a directory of their own, so none overwrites a selected file and a wrong
        // choice shows up as an extra path. Each name contains a listed name or part of one, yet
        // the whole file name has to match: with "lib" in front or ".1" behind, it no longer does.
        install("good", "n/" + name);
    }
    const TestManager manager(&observer, tree.text());
    std::set<std::string> expected;
    for (const std::filesystem::path& p : selected) {
        // The manager reports canonical paths, so the expected ones are brought into the same
        // form; the temporary directory may be reached through a link.
        expected.insert(canonicalText(p));
    }
    const std::vector<std::string> loaded = libraryPaths(manager);
    EXPECT_EQ(std::set<std::string>(loaded.begin(), loaded.end()), expected);
    // The sets above would hide a file that was loaded twice; the plain count does not.
    EXPECT_EQ(loaded.size(), expected.size());
    // The record's name keeps the letter case of the disk.
    EXPECT_TRUE(contains(names(manager), "NOLTDRUCK"));
    EXPECT_TRUE(contains(names(manager), "NoltLohn"));

    // The list the manager offers to tools is the one discovery reads.
    const std::vector<std::string> listed = NOlTPluginManager::getPluginDateinamen();
    // A fixed number, so a name added to or taken from the manager's list has to be changed here
    // too.
    EXPECT_EQ(listed.size(), 7u);
    for (const std::string& name : listed) {
        EXPECT_TRUE(NOlTPluginManager::istPluginDateiname(name)) << name;
        // No platform prefix is stripped before the comparison, so "lib" in front makes a listed
        // name an unknown one.
        EXPECT_FALSE(NOlTPluginManager::istPluginDateiname("lib" + name)) << name;
    }
    EXPECT_TRUE(NOlTPluginManager::istPluginDateiname("NOLTDRUCK" + upperSuffix));
    EXPECT_FALSE(NOlTPluginManager::istPluginDateiname(std::string("noltcheck2") + suffix));
}

TEST_F(PluginManagerTest, EqualNamesInTwoSubdirectoriesAreBothLoadedInWalkOrder) {
    // Two variants under one file name: the call counts at the end then show that each library was
    // initialised once, and not one of them twice.
    const std::filesystem::path first = install("good", "eins/" + plugin("noltcheck"));
    const std::filesystem::path second = install("other", "zwei/" + plugin("noltcheck"));
    const TestManager manager(&observer, tree.text());
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 2u);
    EXPECT_EQ(libraryPaths(manager), readPaths(logger));
    EXPECT_EQ(asSet(readPaths(logger)),
              (std::set<std::string>{canonicalText(first), canonicalText(second)}));
    EXPECT_EQ(calls("good", "initialize"), 1);
    EXPECT_EQ(calls("other", "initialize"), 1);
}

TEST_F(PluginManagerTest, AMissingSearchDirectoryIsLoggedOnceAndCountsAsSuccess) {
    // Made canonical because the warning quotes the path in that form.
    const std::string missing = canonicalText(tree.path() / "fehlt");
    const TestManager manager(&observer, missing);
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    EXPECT_EQ(logger.texts(3),
              (std::vector<std::string>{
                  "Bei der Enumerierung der Plugins trat ein Fehler auf: 610001053, Das "
                  "Verzeichnis " +
                  missing + " konnte nicht geoeffnet werden, Systemfehlercode " +
                  std::to_string(kMissingDirectoryError)}));
    // A directory that is not there leads to a warning but does not turn the start into a failed
    // one.
    EXPECT_TRUE(contains(logger.texts(2), "NOlTPluginManager erfolgreich gestartet"));
}

TEST_F(PluginManagerTest, AnEmptySearchDirectoryGivesNoCandidateAndNoWarning) {
    TestManager manager(&observer, tree.text());
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    EXPECT_TRUE(logger.texts(3).empty());
    // No candidate means no failed candidate, so the result is true.
    EXPECT_TRUE(manager.ladePluginsRekursiv(tree.text()));
}

TEST_F(PluginManagerTest, AFailingCandidateIsLoggedAndTheOthersAreLoaded) {
    install("good", "eins/" + plugin("noltcheck"));
    // The walk may meet this library first, between the others or last; the expectations hold in
    // each case.
    const std::filesystem::path broken = install("no_get_types", "zwei/" + plugin("noltdruck"));
    install("other", "drei/" + plugin("noltlohn"));
    TestManager manager(&observer, tree.text());
    EXPECT_EQ(asSet(names(manager)), (std::set<std::string>{"noltcheck", "noltlohn"}));
    // The names are compared in order, so the two good plugins were announced in load order and
    // the broken one not at all.
    EXPECT_EQ(observer.names('E'), names(manager));
    const std::vector<std::string> lines = logger.texts();
    EXPECT_TRUE(contains(lines, "NOlTPluginManager nicht erfolgreich gestartet"));
    const std::string failure =
        "NOlTPluginManager: Plugin nicht geladen: STRUKTUR_FEHLER: "
        "Einsprungpunkt(nolt_plugin_get_types) in Bibliothek nicht gefunden.";
    EXPECT_EQ(logger.texts(4), (std::vector<std::string>{failure}));
    // The failure line follows the loader's trace lines of that candidate.
    const auto read = indexOf(lines, kReadPrefix + canonicalText(broken));
    const auto failed = indexOf(lines, failure);
    ASSERT_GE(read, 0);
    // The loader's entry trace comes directly after the read line, with nothing logged in between.
    EXPECT_EQ(lines.at(static_cast<std::size_t>(read + 1)),
              "{{ Einstieg >>NOlTPluginLoader::loadPlugin<< ");
    // The loader's exit trace comes directly before the failure line: the error has left the
    // loader before the manager logs it.
    EXPECT_EQ(lines.at(static_cast<std::size_t>(failed - 1)),
              "}} Ausstieg >>NOlTPluginLoader::loadPlugin<< ");
    EXPECT_FALSE(isLibraryMapped(broken));
    // The broken library is still in the tree, so another pass fails on it again and reports that
    // through its result.
    EXPECT_FALSE(manager.ladePlugins());
}

TEST_F(PluginManagerTest, EveryLoaderFailureIsLoggedWithItsTextAndLeavesNoRecord) {
    // Each row holds the complete text that follows the common prefix, so a changed message of the
    // loader shows here.
    const struct {
        const char* variant;
        std::string text;
    } cases[] = {
        {"types_2", "UNGUELTIGE_PLUGIN_VERSION: Plugin unterstuetzt die Pluginversion 1 nicht"},
        {"types_1_2", "UNGUELTIGE_PLUGIN_VERSION: Plugin unterstuetzt die Pluginversion 1 nicht"},
        {"init_false", "Fehler im Aufruf von nolt_plugin_initalize."},
        {"init_missing", "Initialisierungsfunktion \"nolt_plugin_initialize\" nicht gefunden."},
        {"init_throws", "Initialisierung abgelehnt von init_throws"},
        {"init_throws_own", "Fehler der Testbibliothek init_throws_own"},
        // A library that reports no plugin version is not loaded either.
        {"types_none", "Die Bibliothek meldet keine Pluginversion"},
    };
    // The tree is still empty, so the constructor loads nothing and each library below is loaded
    // by a call of its own.
    TestManager manager(&observer, tree.text());
    for (const auto& c : cases) {
        // Every round reuses the same file name. This relies on the mapping check at the end of
        // the round before, as Windows does not let a mapped library be overwritten.
        const std::filesystem::path library = install(c.variant, plugin("noltcheck"));
        logger.clear();
        // The failure of a single candidate does not throw: the caller gets false, and the reason
        // goes to level 4.
        EXPECT_FALSE(manager.ladePlugin(canonicalText(library))) << c.variant;
        EXPECT_EQ(logger.texts(4),
                  (std::vector<std::string>{"NOlTPluginManager: Plugin nicht geladen: " + c.text}))
            << c.variant;
        EXPECT_TRUE(manager.getRegistriertePlugins().empty()) << c.variant;
        EXPECT_TRUE(observer.events.empty()) << c.variant;
        EXPECT_FALSE(isLibraryMapped(library)) << c.variant;
    }
    // Kept out of the table because its message contains the path of the library.
    const std::filesystem::path library = install("version_38_4_2_1", plugin("noltcheck"));
    logger.clear();
    EXPECT_FALSE(manager.ladePlugin(canonicalText(library)));
    EXPECT_EQ(
        logger.texts(4),
        (std::vector<std::string>{"NOlTPluginManager: Plugin nicht geladen: Die Version 38, 4, "
                                  "2, 1 der Pluginbibliothek '" +
                                  canonicalText(library) +
                                  "' stimmt nicht mit der Version der NOlT-Kernbibliotheken "
                                  "ueberein"}));
    // The initialise function has run although the plugin is refused, so the version is compared
    // only after that call.
    EXPECT_EQ(calls("version_38_4_2_1", "initialize"), 1);
}

TEST_F(PluginManagerTest, FilesThatAreNoLibrariesAreLoggedWithTheSystemsReason) {
    // Written without content, while the next file holds text that is no library; the system may
    // give a different reason for each.
    const std::filesystem::path empty = tree.writeFile("a/" + plugin("noltcheck"));
    const std::filesystem::path text = tree.writeFile("b/" + plugin("noltdruck"), "Text\n");
    TestManager manager(&observer, tree.text());
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    std::set<std::string> expected;
    for (const std::filesystem::path& file : {empty, text}) {
        // Loads the same file directly to get the system's own wording, which depends on the
        // platform and cannot be written down here.
        nolt::tools::SharedLib probe(nolt::util::FileSystemPath(file.string()), false);
        EXPECT_FALSE(probe.load());
        expected.insert("NOlTPluginManager: Plugin nicht geladen: BIBLIOTHEK_FEHLER: " +
                        probe.getLastError());
    }
    const std::vector<std::string> failures = logger.texts(4);
    // Compared as sets because the walk order of the two files is open.
    EXPECT_EQ(std::set<std::string>(failures.begin(), failures.end()), expected);
}

TEST_F(PluginManagerTest, ReloadRemovesInLoadOrderThenLoadsAnew) {
    installThree();
    TestManager manager(&observer, tree.text());
    // A copy of the list, since the reload replaces the manager's own. Afterwards its pointers
    // refer to destroyed records and may only be compared, not followed.
    const std::list<NoltPlugin*> old = manager.getRegistriertePlugins();
    // Drops the three announcements of the constructor, leaving the notices of the reload alone.
    observer.events.clear();
    logger.clear();
    manager.reload();
    const std::list<NoltPlugin*> fresh = manager.getRegistriertePlugins();
    // Three removals and three announcements.
    ASSERT_EQ(observer.events.size(), 6u);
    // The iterator carries on from the first loop into the second, so all removals must come
    // before the first new announcement.
    auto event = observer.events.begin();
    for (NoltPlugin* p : old) {
        EXPECT_EQ(event->kind, 'Z');
        EXPECT_EQ(event->plugin, p);
        ++event;
    }
    for (NoltPlugin* p : fresh) {
        EXPECT_EQ(event->kind, 'E');
        EXPECT_EQ(event->plugin, p);
        ++event;
    }
    EXPECT_TRUE(observer.held.size() == 3u);
    EXPECT_EQ(logger.texts(2).front(), "Reload NOlTPluginManager");
    EXPECT_EQ(logger.texts(2).back(), "Reload NOlTPluginManager erfolgt.");
    // Three calls from the constructor and three from the reload; the counts are not reset in
    // between.
    EXPECT_EQ(calls("good", "initialize"), 6);
}

TEST_F(PluginManagerTest, ObserversHearEveryEventOncePerRegistration) {
    install("good", plugin("noltcheck"));
    // Built without an observer, so the first load is heard by nobody and the counts below come
    // from the reloads alone.
    TestManager manager(nullptr, tree.text());
    // Null is accepted when adding and when removing, and must not disturb the registrations that
    // follow.
    manager.addObserver(nullptr);
    manager.removeObserver(nullptr);
    manager.addObserver(&observer);
    // A second registration of the same observer is kept as an entry of its own, so each notice
    // reaches it twice.
    manager.addObserver(&observer);
    RecordingObserver unknown;
    // Removing an observer that was never added must leave the others registered.
    manager.removeObserver(&unknown);
    manager.reload();
    // One plugin and two registrations give two entries for the one removal.
    EXPECT_EQ(observer.names('Z'), (std::vector<std::string>{"noltcheck", "noltcheck"}));
    EXPECT_EQ(observer.names('E'), (std::vector<std::string>{"noltcheck", "noltcheck"}));
    observer.events.clear();
    // Takes away one registration and not both, so each event of the next reload arrives once.
    manager.removeObserver(&observer);
    manager.reload();
    EXPECT_EQ(observer.names('Z'), (std::vector<std::string>{"noltcheck"}));
    EXPECT_EQ(observer.names('E'), (std::vector<std::string>{"noltcheck"}));
    EXPECT_TRUE(unknown.events.empty());
}

// Writes its name and every notice into a journal that it shares with other observers.
class JournalObserver : public IPluginObserver {
  public:
    // Keeps a reference to the journal, which therefore has to outlive the observer; the test
    // declares the journal first for that reason.
    JournalObserver(std::string name, std::vector<std::string>& journal)
        : m_name(std::move(name)), m_journal(journal) {}
    virtual ~JournalObserver() = default;
    JournalObserver(const JournalObserver&) = delete;
    JournalObserver& operator=(const JournalObserver&) = delete;

    // An entry consists of observer, kind and plugin, for example "a E noltcheck", so one list
    // shows the order across observers as well as across plugins.
    void pluginErzeugt(NoltPlugin* p) override {
        m_journal.push_back(m_name + " E " + p->getName());
    }
    void pluginZerstoert(NoltPlugin* p) override {
        m_journal.push_back(m_name + " Z " + p->getName());
    }

  private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

TEST_F(PluginManagerTest, ObserversAreToldInListOrderFromFirstToLast) {
    installThree();
    std::vector<std::string> journal;
    JournalObserver a("a", journal);
    JournalObserver b("b", journal);
    JournalObserver c("c", journal);
    // Observer a is first in the list through the constructor, and b and c follow in the order
    // they are added. Only a hears the first load, and the journal is cleared before each
    // comparison.
    TestManager manager(&a, tree.text());
    manager.addObserver(&b);
    manager.addObserver(&c);
    // The expected journal of a reload: every removal notice in load order, each told to the
    // observers in list order, then the same for the plugins loaded anew.
    const auto reload = [&](const std::vector<std::string>& reihe) {
        // Read before the reload, which destroys the records that these names come from.
        const std::vector<std::string> alt = names(manager);
        journal.clear();
        manager.reload();
        std::vector<std::string> erwartet;
        // The list is built after the reload, so the second names(manager) already gives the new
        // plugins, while alt still holds the old ones.
        for (const auto& [kind, plugins] :
             {std::make_pair("Z", alt), std::make_pair("E", names(manager))}) {
            // Plugins form the outer loop and observers the inner one. With plugins p and q and
            // observers a and b the removals read: a Z p, b Z p, a Z q, b Z q.
            for (const std::string& plugin : plugins) {
                for (const std::string& observer : reihe) {
                    erwartet.push_back(observer + " " + kind + " " + plugin);
                }
            }
        }
        EXPECT_EQ(journal, erwartet);
    };
    reload({"a", "b", "c"});
    // Taken out and added again, a is told last.
    manager.removeObserver(&a);
    // Adding puts an observer at the end of the list; its former place is not kept.
    manager.addObserver(&a);
    reload({"b", "c", "a"});
}

TEST_F(PluginManagerTest, DestructionTellsRegisteredObserversOnly) {
    installThree();
    RecordingObserver leaving;
    std::vector<std::string> paths;
    {
        TestManager manager(&observer, tree.text());
        manager.addObserver(&leaving);
        // Registered and removed again before any notice is sent, so this observer must stay
        // without events to the end.
        manager.removeObserver(&leaving);
        paths = libraryPaths(manager);
        // Events and log are cleared as the last steps in the block, so what is checked afterwards
        // comes from the destructor alone.
        observer.events.clear();
        logger.clear();
    }
    EXPECT_EQ(observer.events.size(), 3u);
    EXPECT_TRUE(observer.held.empty());
    EXPECT_TRUE(leaving.events.empty());
    // The destructor's entry and exit traces are the first and last lines of all, so the removals
    // and the records' own traces lie between them.
    EXPECT_EQ(logger.texts().front(), "{{ Einstieg >>NOlTPluginManager::~NOlTPluginManager<< ");
    EXPECT_EQ(logger.texts().back(), "}} Ausstieg >>NOlTPluginManager::~NOlTPluginManager<< ");
    EXPECT_EQ(countOf(logger.texts(), "{{ Einstieg >>NoltPlugin::~NoltPlugin<< "), 3);
}

TEST_F(PluginManagerTest, DestructionWithoutObserversDestroysAllRecordsSilently) {
    installThree();
    {
        TestManager manager(&observer, tree.text());
        // Takes out the only observer, so the manager destroys its records with nobody to tell.
        manager.removeObserver(&observer);
        observer.events.clear();
        logger.clear();
    }
    EXPECT_TRUE(observer.events.empty());
    // The records belong to the manager, and their destruction does not depend on anyone
    // listening: three destructor traces for three plugins.
    EXPECT_EQ(countOf(logger.texts(), "}} Ausstieg >>NoltPlugin::~NoltPlugin<< "), 3);
}

TEST_F(PluginManagerTest, RemovalNamesOnlyPluginsWhoseLibraryIsInUse) {
    install("good", "a/" + plugin("noltcheck"));
    install("other", "b/" + plugin("noltdruck"));
    TestManager manager(&observer, tree.text());
    NoltPlugin* const inUse = manager.getRegistriertePlugins().front();
    const std::string path = inUse->getSharedLib()->getName().getString();
    // Using the plugin maps its library; the other plugin stays unused and so has nothing to name
    // on removal.
    inUse->notifyUse();
    EXPECT_TRUE(isLibraryMapped(path));
    logger.clear();
    EXPECT_TRUE(manager.entfernePlugins());
    // Two plugins are removed, but only the one in use gets a line.
    EXPECT_EQ(logger.texts(2),
              (std::vector<std::string>{"NOlTPluginManager: entferne Plugin " + path}));
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    EXPECT_FALSE(isLibraryMapped(path));
}

TEST_F(PluginManagerTest, VersionInfosListAllOrOnlyActivePlugins) {
    install("good", "a/" + plugin("noltcheck"));
    install("other", "b/" + plugin("noltdruck"));
    TestManager manager(&observer, tree.text());
    // With false all registered plugins are listed; with true only those whose library is in use.
    const std::vector<nolt::tools::LibraryVersionInfo> all = manager.getPluginVersionInfos(false);
    ASSERT_EQ(all.size(), 2u);
    std::vector<std::string> infoNames;
    for (const nolt::tools::LibraryVersionInfo& info : all) {
        infoNames.push_back(info.getName());
        // The last place counts when versions are compared: a library with 38, 4, 2, 1 is refused
        // in the loader failure test above.
        EXPECT_EQ(info.getProductVersion(), "38, 4, 2, 0");
        EXPECT_EQ(info.getFileVersion(), "2023, 1, 0, 7");
    }
    // The infos come in the order of the records, so they can be matched by position.
    EXPECT_EQ(infoNames, names(manager));
    EXPECT_TRUE(manager.getPluginVersionInfos(true).empty());

    // Takes the last record, so a result that merely returned the first entry would be noticed.
    NoltPlugin* const used = manager.getRegistriertePlugins().back();
    used->notifyUse();
    const auto active = manager.getPluginVersionInfos(true);
    ASSERT_EQ(active.size(), 1u);
    EXPECT_EQ(active.front().getName(), used->getName());
    // Undoes notifyUse: the plugin is no longer active, but it stays registered.
    used->release();
    EXPECT_TRUE(manager.getPluginVersionInfos(true).empty());
}

class SearchPathTest : public PluginManagerTest {
  protected:
    void SetUp() override {
        PluginManagerTest::SetUp();
        install("good", "plugins/" + plugin("noltcheck"));
        install("other", "plugins/sub/" + plugin("noltdruck"));
        // Canonical from the start, so it can be compared directly with the manager's path and
        // with the log lines.
        directory = canonicalText(tree.path() / "plugins");
    }
    std::string directory;
};

TEST_F(SearchPathTest, TheSamePathWrittenDifferentlyChangesNothing) {
    TestManager manager(&observer, directory);
    const std::list<NoltPlugin*> before = manager.getRegistriertePlugins();
    observer.events.clear();
    logger.clear();
    // The directory sub exists, so the text resolves to the same place. The manager compares
    // canonical forms, not the text it was given.
    manager.setPluginSuchPfad(directory + "/sub/../.");
    EXPECT_TRUE(observer.events.empty());
    // Compares pointers, so the records must be the very same ones and not equal ones loaded anew.
    EXPECT_EQ(manager.getRegistriertePlugins(), before);
    EXPECT_EQ(logger.texts(), (std::vector<std::string>{"NOlTPluginManager: Pluginsuchpfad: \"" +
                                                        directory + "\""}));
}

TEST_F(SearchPathTest, AnotherPathRemovesAllAndLoadsFromTheNewOne) {
    // This directory does not exist, so the manager starts without plugins.
    TestManager manager(&observer, tree.text() + "/leer");
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    manager.setPluginSuchPfad(directory);
    EXPECT_EQ(manager.getPluginSuchPfad(), directory);
    EXPECT_EQ(manager.getRegistriertePlugins().size(), 2u);
    // The line with the new path comes last on level 2, after the read lines of the plugins it led
    // to.
    EXPECT_EQ(logger.texts(2).back(), "NOlTPluginManager: Pluginsuchpfad: \"" + directory + "\"");
}

TEST_F(SearchPathTest, APathDifferingInLetterCaseCountsAsAnother) {
    TestManager manager(&observer, directory);
    const std::list<NoltPlugin*> before = manager.getRegistriertePlugins();
    observer.events.clear();
    const std::filesystem::path upper = tree.path() / "PLUGINS";
    // The comparison respects letter case even where the file system does not, so the plugins are
    // removed even if both spellings name one directory.
    manager.setPluginSuchPfad(upper.string());
    EXPECT_EQ(manager.getPluginSuchPfad(), canonicalText(upper));
    // Every old plugin is removed; what the new text finds depends on whether the file system
    // ignores letter case.
    std::vector<NoltPlugin*> removed;
    for (const ObserverEvent& e : observer.events) {
        // Announcements may be among the events too, depending on the file system, so only the
        // removals are collected.
        if (e.kind == 'Z') {
            removed.push_back(e.plugin);
        }
    }
    // The same records in the same order: removal follows load order here as well.
    EXPECT_EQ(removed, std::vector<NoltPlugin*>(before.begin(), before.end()));
    // If the upper-case spelling exists, the file system ignores letter case and both plugins are
    // found again; otherwise the new path is a missing directory and gives none.
    const std::size_t expected = std::filesystem::exists(upper) ? 2u : 0u;
    EXPECT_EQ(observer.names('E').size(), expected);
    EXPECT_EQ(manager.getRegistriertePlugins().size(), expected);
}

TEST_F(SearchPathTest, AnUnusablePathThrowsAndKeepsTheOldPlugins) {
    TestManager manager(&observer, directory);
    const std::list<NoltPlugin*> before = manager.getRegistriertePlugins();
    observer.events.clear();
    logger.clear();
    // The length is given because of the null character inside: 4 + 1 + 3 = 8. Without it the
    // string would end after "plug" and be a usable path.
    const std::string unusable("plug\0ins", 8);
    // Caught by hand rather than with EXPECT_THROW, so that the error code can be checked as well.
    try {
        manager.setPluginSuchPfad(unusable);
        FAIL() << "no exception";
    } catch (const nolt::exception::NoltException& e) {
        EXPECT_EQ(e.getFehlercode(), NOLT_FEHLER_DATEIZUGRIFF);
    }
    // The path is refused before anything is removed, so records, search path, observers and log
    // all stay as they were.
    EXPECT_EQ(manager.getRegistriertePlugins(), before);
    EXPECT_EQ(manager.getPluginSuchPfad(), directory);
    EXPECT_TRUE(observer.events.empty());
    EXPECT_TRUE(logger.texts().empty());
}

}  // namespace
}  // namespace test
}  // namespace nolt
