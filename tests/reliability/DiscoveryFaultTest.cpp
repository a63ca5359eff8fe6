// File-system faults that discovery meets in a search tree built by the test: an unreadable
// subdirectory, a link cycle, a deep tree, a directory of very many entries, names that are not
// UTF-8, and a candidate that disappears between the walk and its load. Discovery must go on, log
// at most one level-3 line with the last failure of the walk, and load every plugin it can reach.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <noltplugin/scanner/NoltPruefprozess.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>

#include "plugin/PluginTestSupport.h"
#include "testkit/ConstrainedRun.h"
#include "testkit/DirectoryChain.h"
#include "testkit/FileSystemTestTools.h"
#include "testkit/RecordingLogger.h"
#include "testkit/ScopedLinks.h"
#include "testkit/TempDir.h"
#include "testkit/UnprivilegedRun.h"

using nolt::test::canonicalText;
using nolt::test::fixtures;
using nolt::test::plugin;
using nolt::test::RecordingLogger;
using nolt::test::TempDir;
using nolt::test::TestManager;
using nolt::util::FileSystemPath;

namespace fs = std::filesystem;

namespace {

// Under Wine every file made in a directory searches the whole directory first, so 50,000 files
// would take many minutes; the Windows leg uses a tenth of them.
#ifdef _WIN32
constexpr int kCrowdedEntries = 5000;
#else
constexpr int kCrowdedEntries = 50000;
#endif

const std::string kWalkFailure = "Bei der Enumerierung der Plugins trat ein Fehler auf: ";

std::string openFailure(const fs::path& directory, const std::uint32_t number) {
    return kWalkFailure + "610001053, Das Verzeichnis " +
           FileSystemPath(directory.string()).getString() +
           " konnte nicht geoeffnet werden, Systemfehlercode " +
           nolt::util::toDecimalString(number);
}

// The outcome of one discovery: the library paths of the records, their number, the level-3 and
// level-4 lines.
struct Discovery {
    std::set<std::string> loaded;
    std::size_t records = 0;
    std::vector<std::string> warnings;
    std::vector<std::string> errors;
    // getSuchfehler(), each as path, number and text joined by "|".
    std::vector<std::string> walkFailures;

    // One line per fact, so that a child process can send it back as text.
    std::string report() const {
        std::string text = std::to_string(records) + "\n";
        for (const std::string& w : warnings) {
            text += "3 " + w + "\n";
        }
        for (const std::string& e : errors) {
            text += "4 " + e + "\n";
        }
        for (const std::string& name : loaded) {
            text += "L " + name + "\n";
        }
        for (const std::string& f : walkFailures) {
            text += "F " + f + "\n";
        }
        return text;
    }

    static Discovery parse(const std::string& report) {
        Discovery d;
        std::istringstream in(report);
        std::string line;
        if (std::getline(in, line)) {
            d.records = static_cast<std::size_t>(std::stoul(line));
        }
        while (std::getline(in, line)) {
            const std::string rest = line.size() > 2 ? line.substr(2) : std::string();
            if (line.rfind("3 ", 0) == 0) {
                d.warnings.push_back(rest);
            } else if (line.rfind("4 ", 0) == 0) {
                d.errors.push_back(rest);
            } else if (line.rfind("L ", 0) == 0) {
                d.loaded.insert(rest);
            } else if (line.rfind("F ", 0) == 0) {
                d.walkFailures.push_back(rest);
            }
        }
        return d;
    }
};

Discovery discover(const fs::path& root, IPluginObserver* observer = nullptr) {
    const RecordingLogger log;
    const TestManager manager(observer, root.string());
    Discovery d;
    for (NoltPlugin* const p : manager.getRegistriertePlugins()) {
        d.loaded.insert(p->getSharedLib()->getName().getString());
        ++d.records;
    }
    d.warnings = log.texts(3);
    d.errors = log.texts(4);
    for (const Suchfehler& f : manager.getSuchfehler()) {
        d.walkFailures.push_back(f.pfad + "|" + std::to_string(f.fehlernummer) + "|" + f.meldung);
    }
    return d;
}

// Discovery in a child that has given up root's privileges (root reads every directory). The
// plugins' own dependency is handed to the child as a copy it can read, since the build tree may
// lie below a directory that the unprivileged user cannot enter. For the same reason the child
// checks the candidates in-process only: the scanner program lies in the build tree too, and
// what is tested here is the walk.
nolt::test::UnprivilegedRun discoverUnprivileged(const fs::path& root) {
    return nolt::test::UnprivilegedRun::of(
        [&root] {
            NoltPruefprozess::setzeAktiv(false);
            return discover(root).report();
        },
        {fs::path(NOLT_FIXTURE_COUNTERS_LIBRARY)});
}

// A directory that nobody but root may read while the object lives.
class LockedDirectory {
  public:
    explicit LockedDirectory(fs::path directory) : m_directory(std::move(directory)) {
        fs::permissions(m_directory, fs::perms::none);
    }
    ~LockedDirectory() {
        std::error_code ignored;
        fs::permissions(m_directory, fs::perms::owner_all, ignored);
    }
    LockedDirectory(const LockedDirectory&) = delete;
    LockedDirectory& operator=(const LockedDirectory&) = delete;

  private:
    fs::path m_directory;
};

std::set<std::string> canonical(const std::vector<fs::path>& files) {
    std::set<std::string> result;
    for (const fs::path& f : files) {
        result.insert(canonicalText(f));
    }
    return result;
}

// Root reads every directory: discovery runs in a child that has dropped to an unprivileged user.
// The plugins' own dependency is handed to the child as a copy it can read, since the build tree
// may lie below a directory that the unprivileged user cannot enter.
TEST(DiscoveryFaults, UnreadableSubdirectoriesAreLoggedOnceAndTheRestIsLoaded) {
    const TempDir tree;
    const std::vector<fs::path> reachable = {
        fixtures().install(tree, "good", plugin("noltcheck")),
        fixtures().install(tree, "other", "offen/" + plugin("noltdruck"))};
    fixtures().install(tree, "good", "gesperrt1/" + plugin("noltlohn"));
    fixtures().install(tree, "good", "gesperrt2/" + plugin("noltbilanz"));
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const char* dir : {"", "offen"}) {
        fs::permissions(tree.path() / dir, open);
    }
    for (const fs::path& file : reachable) {
        fs::permissions(file, open);
    }
    const LockedDirectory lock1(tree.path() / "gesperrt1");
    const LockedDirectory lock2(tree.path() / "gesperrt2");

    const fs::path root = tree.path();
    const nolt::test::UnprivilegedRun run = discoverUnprivileged(root);
    if (!run.supported) {
        GTEST_SKIP() << run.failure;
    }
    ASSERT_TRUE(run.dropped) << "the child did not drop its privileges: " << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;

    const Discovery d = Discovery::parse(run.output);
    EXPECT_EQ(d.loaded, canonical(reachable)) << run.output;
    EXPECT_EQ(d.records, 2u);
    EXPECT_TRUE(d.errors.empty()) << run.output;
    // The walk reports only its last failure; which directory came last is the system's order.
    const std::uint32_t denied = nolt::test::accessDeniedErrorNumber();
    ASSERT_EQ(d.warnings.size(), 1u) << run.output;
    EXPECT_TRUE(d.warnings[0] == openFailure(root / "gesperrt1", denied) ||
                d.warnings[0] == openFailure(root / "gesperrt2", denied))
        << d.warnings[0];
}

// Three unreadable subdirectories: the manager lists each with its path, the system's number and
// the walk's text followed by the system's own text, in walk order; the level-3 line names the
// last of them, and the plugin beside them loads.
TEST(DiscoveryFaults, EveryUnreadableSubdirectoryIsListedWithTheSystemsText) {
    const TempDir tree;
    const fs::path reachable = fixtures().install(tree, "good", plugin("noltcheck"));
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(tree.path(), open);
    fs::permissions(reachable, open);
    std::vector<std::unique_ptr<LockedDirectory>> locks;
    std::set<std::string> locked;
    for (const char* name : {"gesperrt1", "gesperrt2", "gesperrt3"}) {
        const fs::path dir = tree.makeDirectory(name);
        tree.writeFile(std::string(name) + "/" + plugin("noltlohn"), "x");
        locks.push_back(std::make_unique<LockedDirectory>(dir));
        locked.insert(FileSystemPath(dir.string()).getString());
    }

    const fs::path root = tree.path();
    const nolt::test::UnprivilegedRun run = discoverUnprivileged(root);
    if (!run.supported) {
        GTEST_SKIP() << run.failure;
    }
    ASSERT_TRUE(run.dropped) << "the child did not drop its privileges: " << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;

    const Discovery d = Discovery::parse(run.output);
    EXPECT_EQ(d.loaded, canonical({reachable})) << run.output;
    const std::uint32_t denied = nolt::test::accessDeniedErrorNumber();
    ASSERT_EQ(d.walkFailures.size(), 3u) << run.output;
    std::set<std::string> named;
    for (const std::string& failure : d.walkFailures) {
        const std::string path = failure.substr(0, failure.find('|'));
        named.insert(path);
        EXPECT_EQ(failure, path + "|" + std::to_string(denied) + "|" +
                               openFailure(path, denied).substr(kWalkFailure.size()) + " (" +
                               std::generic_category().message(static_cast<int>(denied)) + ")");
    }
    EXPECT_EQ(named, locked);
    const std::string last = d.walkFailures.back().substr(0, d.walkFailures.back().find('|'));
    EXPECT_EQ(d.warnings, std::vector<std::string>{openFailure(last, denied)});
}

// A link back to the root and one to a sibling: neither is followed, so each plugin loads once
// and the walk ends.
TEST(DiscoveryFaults, LinkCycleIsNotFollowed) {
    const TempDir tree;
    const std::vector<fs::path> files = {
        fixtures().install(tree, "good", plugin("noltcheck")),
        fixtures().install(tree, "other", "a/b/" + plugin("noltdruck"))};
    nolt::test::ScopedLinks links;
    std::string reason;
    if (!links.toDirectory(tree.path() / "a" / "b" / "zurueck", tree.path(), reason) ||
        !links.toDirectory(tree.path() / "schleife", tree.path() / "a", reason)) {
        GTEST_SKIP() << "directory links cannot be made here: " << reason;
    }
    const Discovery d = discover(tree.path());
    EXPECT_EQ(d.loaded, canonical(files));
    EXPECT_EQ(d.records, 2u);
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_TRUE(d.errors.empty());
}

TEST(DiscoveryFaults, PluginTwelveLevelsDownIsLoaded) {
    const TempDir tree;
    std::string deep;
    for (int level = 1; level <= 12; ++level) {
        deep += "e" + std::to_string(level) + "/";
    }
    const std::vector<fs::path> files = {
        fixtures().install(tree, "good", plugin("noltcheck")),
        fixtures().install(tree, "other", deep + plugin("noltdruck"))};
    const Discovery d = discover(tree.path());
    EXPECT_EQ(d.loaded, canonical(files));
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_TRUE(d.errors.empty());
}

// 50,000 entries beside a plugin, among them files whose names only resemble a listed name.
TEST(DiscoveryFaults, DirectoryOfFiftyThousandEntries) {
    ASSERT_EQ(kCrowdedEntries % 1000, 0);
    const TempDir tree;
    const fs::path crowded = tree.makeDirectory("voll");
    for (int i = 0; i < kCrowdedEntries; ++i) {
        const std::string name = i % 1000 == 0 ? plugin("noltcheck") + "." + std::to_string(i)
                                               : "datei" + std::to_string(i) + ".txt";
        std::ofstream(crowded / name).put('x');
    }
    const std::vector<fs::path> files = {
        fixtures().install(tree, "good", "voll/" + plugin("noltcheck"))};
    const Discovery d = discover(tree.path());
    EXPECT_EQ(d.loaded, canonical(files));
    EXPECT_EQ(d.records, 1u);
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_TRUE(d.errors.empty());
}

#ifndef _WIN32
// POSIX names are bytes: invalid UTF-8 must neither stop the walk nor confuse the lower-casing,
// and a plugin inside a directory with such a name is loaded.
TEST(DiscoveryFaults, NamesThatAreNotUtf8) {
    const TempDir tree;
    for (const char* name : {"\xff\xfe.so", "\xc3", "nolt\xe2\x82.so", "\xed\xa0\x80.dll"}) {
        tree.writeFile(name, "keine Bibliothek");
    }
    const std::vector<fs::path> files = {
        fixtures().install(tree, "good", plugin("noltcheck")),
        fixtures().install(tree, "other", "\xc3\x28\xa0/" + plugin("noltdruck"))};
    const Discovery d = discover(tree.path());
    EXPECT_EQ(d.loaded, canonical(files));
    EXPECT_TRUE(d.warnings.empty());
    EXPECT_TRUE(d.errors.empty());
}
#endif

// Removes every other candidate when the first plugin is announced: the walk is over by then, so
// the next candidate's file is gone when its turn comes.
class RemovingObserver : public IPluginObserver {
  public:
    explicit RemovingObserver(std::vector<fs::path> files) : m_files(std::move(files)) {}
    void pluginErzeugt(NoltPlugin* p) override {
        if (!m_removed.empty()) {
            return;
        }
        for (const fs::path& f : m_files) {
            if (canonicalText(f) != p->getSharedLib()->getName().getString()) {
                fs::remove(f);
                m_removed.push_back(f);
            }
        }
    }
    void pluginZerstoert(NoltPlugin*) override {}
    const std::vector<fs::path>& removed() const { return m_removed; }

  private:
    std::vector<fs::path> m_files;
    std::vector<fs::path> m_removed;
};

TEST(DiscoveryFaults, FileRemovedBetweenWalkAndLoad) {
    const TempDir tree;
    const std::vector<fs::path> files = {
        fixtures().install(tree, "good", "a/" + plugin("noltcheck")),
        fixtures().install(tree, "other", "b/" + plugin("noltdruck"))};
    RemovingObserver observer(files);
    const Discovery d = discover(tree.path(), &observer);
    ASSERT_EQ(observer.removed().size(), 1u);
    EXPECT_EQ(d.records, 1u);
    EXPECT_EQ(d.loaded.count(canonicalText(observer.removed()[0])), 0u);
    EXPECT_TRUE(d.warnings.empty());
    ASSERT_EQ(d.errors.size(), 1u);
    EXPECT_EQ(d.errors[0].rfind("NOlTPluginManager: Plugin nicht geladen: BIBLIOTHEK_FEHLER: ", 0),
              0u)
        << d.errors[0];
}

}  // namespace

// 20,000 levels, walked on a thread with a 256 KiB stack while the process may hold 256
// descriptors: the walk needs neither a native stack frame nor a descriptor per level. The plugin
// 100 levels down loads; the one at the bottom, whose path is longer than any the system takes,
// is refused with the system's text for a name too long, and the walk itself reports nothing.
TEST(DiscoveryFaults, TwentyThousandLevelsOnASmallStackWithFewDescriptors) {
#ifdef _WIN32
    GTEST_SKIP() << "a Windows path holds at most 32,767 characters, too few for 20,000 levels";
#else
    const TempDir tree;
    constexpr std::size_t kLevels = 20000;
    nolt::test::DirectoryChain chain(tree.path(), kLevels);
    chain.copyFile(fixtures().library("good"), 100, plugin("noltcheck"));
    chain.copyFile(fixtures().library("good"), kLevels, plugin("noltdruck"));
    const std::string deepest = canonicalText(chain.pathAt(kLevels) + "/" + plugin("noltdruck"));

    std::vector<std::string> loaded;
    std::vector<AbgelehnterKandidat> rejected;
    std::vector<Suchfehler> walkFailures;
    std::vector<std::string> warnings;
    const nolt::test::ConstrainedRun run = nolt::test::ConstrainedRun::of(256 * 1024, 256, [&] {
        const RecordingLogger log;
        const TestManager manager(nullptr, tree.text());
        for (NoltPlugin* const p : manager.getRegistriertePlugins()) {
            loaded.push_back(p->getSharedLib()->getName().getString());
        }
        rejected = manager.getAbgelehnteKandidaten();
        walkFailures = manager.getSuchfehler();
        warnings = log.texts(3);
    });
    if (!run.supported) {
        GTEST_SKIP() << run.failure;
    }
    ASSERT_TRUE(run.completed) << run.failure;
    EXPECT_EQ(loaded, std::vector<std::string>{
                          canonicalText(chain.pathAt(100) + "/" + plugin("noltcheck"))});
    EXPECT_TRUE(walkFailures.empty());
    EXPECT_TRUE(warnings.empty());
    ASSERT_EQ(rejected.size(), 1u);
    EXPECT_EQ(rejected[0].pfad, deepest);
    EXPECT_EQ(rejected[0].art, NOLT_ABLEHNUNG_BIBLIOTHEK);
    const std::string tooLong = "Systemfehlercode " + std::to_string(ENAMETOOLONG) + " (" +
                                std::generic_category().message(ENAMETOOLONG) + ")";
    EXPECT_EQ(rejected[0].meldung, "NOlTPluginManager: Plugin nicht geladen: BIBLIOTHEK_FEHLER: " +
                                       deepest + " konnte nicht geoeffnet werden, " + tooLong);
#endif
}
