/*
 * Checks DirectoryIterator on real temporary directories: what it lists, how it classifies
 * entries, and how it behaves at the end, after close and when the directory cannot be opened. The
 * listing tests drain the iterator through listEntries into a map from path text to Kind and
 * compare that with a map written out by hand, so the order the file system returns does not
 * matter. The other tests drive one iterator directly, since they look at its state between calls.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <noltplugin/support/DirectoryIterator.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>

#include "testkit/FileSystemTestTools.h"
#include "testkit/ScopedLinks.h"
#include "testkit/TempDir.h"

using nolt::exception::NoltException;
using nolt::test::TempDir;
using nolt::util::DirectoryIterator;
using nolt::util::FileSystemPath;

namespace {

struct Kind {
    bool directory;
    bool directoryLink;
    bool operator==(const Kind& other) const {
        return directory == other.directory && directoryLink == other.directoryLink;
    }
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Kind;
// otherwise a failed map comparison prints the raw bytes of the struct.
void PrintTo(const Kind& kind, std::ostream* out) {
    *out << "{directory " << kind.directory << ", link " << kind.directoryLink << "}";
}

// Path text of every entry with its kind; fails the test if an entry comes twice.
std::map<std::string, Kind> listEntries(const FileSystemPath& directory) {
    std::map<std::string, Kind> entries;
    DirectoryIterator it(directory);
    // The constructor already stands on the first entry, so validity is asked before the first
    // next; calling next first would lose an entry.
    for (bool valid = it.isValid(); valid; valid = it.next()) {
        // emplace keeps the old element and returns false for a key already present. Without this
        // check the map would silently swallow a repeated entry.
        const bool added =
            entries.emplace(it.getPath().getString(), Kind{it.isDirectory(), it.isDirectoryLink()})
                .second;
        EXPECT_TRUE(added) << "listed twice: " << it.getPath();
    }
    EXPECT_FALSE(it.isValid());
    EXPECT_TRUE(it.getPath().getString().empty());
    return entries;
}

std::string child(const FileSystemPath& directory, const std::string& name) {
    return (directory / FileSystemPath(name)).getString();
}

}  // namespace

TEST(DirectoryIterator, DirectoryWithOnlyDotEntriesIsInvalidRightAway) {
    const TempDir tmp;
    DirectoryIterator it(FileSystemPath(tmp.text()));
    EXPECT_FALSE(it.isValid());
    EXPECT_FALSE(it.isDirectory());
    EXPECT_FALSE(it.isDirectoryLink());
    EXPECT_TRUE(it.getPath().getString().empty());
    // Calling next on an iterator that has nothing left is allowed and keeps answering false.
    EXPECT_FALSE(it.next());
    EXPECT_FALSE(it.isValid());
}

TEST(DirectoryIterator, ListsEveryEntryOnceWithItsKindAndNothingBelow) {
    const TempDir tmp;
    tmp.writeFile("a.dll");
    tmp.writeFile(".versteckt");
    // Puts a file inside sub: the expected map has a key for sub but none for innen.dll, so
    // descending would fail the comparison.
    tmp.writeFile("sub/innen.dll");
    tmp.makeDirectory("leer");
    const FileSystemPath dir(tmp.text());
    const std::map<std::string, Kind> expected = {
        {child(dir, "a.dll"), {false, false}},
        {child(dir, ".versteckt"), {false, false}},
        {child(dir, "sub"), {true, false}},
        {child(dir, "leer"), {true, false}},
    };
    EXPECT_EQ(listEntries(dir), expected);
}

// A search directory configured with a trailing separator gives no doubled separator.
TEST(DirectoryIterator, DirectoryWithTrailingSeparatorJoinsCleanly) {
    const TempDir tmp;
    tmp.writeFile("a.dll");
    const FileSystemPath dir(tmp.text() + "/");
    DirectoryIterator it(dir);
    ASSERT_TRUE(it.isValid());
    // The name follows the directory text with nothing in between, so a separator added by the
    // iterator would show up as a difference.
    EXPECT_EQ(it.getPath().getString(), dir.getString() + "a.dll");
    EXPECT_FALSE(it.next());
}

TEST(DirectoryIterator, CloseEndsTheSearchAndMayBeRepeated) {
    const TempDir tmp;
    tmp.writeFile("a.dll");
    // With a second file an entry is still outstanding at close, so the false from next below
    // comes from closing and not from the end of the listing.
    tmp.writeFile("b.dll");
    DirectoryIterator it(FileSystemPath(tmp.text()));
    ASSERT_TRUE(it.isValid());
    it.close();
    EXPECT_FALSE(it.isValid());
    EXPECT_TRUE(it.getPath().getString().empty());
    EXPECT_FALSE(it.next());
    it.close();
    EXPECT_FALSE(it.isValid());
}

TEST(DirectoryIterator, MissingDirectoryThrowsWithThePlatformErrorNumber) {
    const TempDir tmp;
    const FileSystemPath missing = FileSystemPath(tmp.text()) / "fehlt";
    try {
        // The constructor itself has to throw. If it does not, FAIL leaves the test at once.
        const DirectoryIterator it(missing);
        FAIL() << "no exception for " << missing;
    } catch (const NoltException& e) {
        EXPECT_EQ(e.getFehlercode(), 610001053);
        EXPECT_EQ(e.getFehlertext(),
                  "Das Verzeichnis " + missing.getString() +
                      " konnte nicht geoeffnet werden, Systemfehlercode " +
                      nolt::util::toDecimalString(nolt::test::missingDirectoryErrorNumber()));
    }
}

TEST(DirectoryIterator, NonAsciiNamesComeBackInTheEightBitForm) {
    const TempDir tmp;
    tmp.writeFile(u8"Pr\u00fcfung.dll");
    tmp.makeDirectory(u8"Stra\u00dfe");
    const FileSystemPath dir(tmp.text());
    const std::map<std::string, Kind> expected = {
        {child(dir, FileSystemPath::fromUtf16(u"Pr\u00fcfung.dll")), {false, false}},
        {child(dir, FileSystemPath::fromUtf16(u"Stra\u00dfe")), {true, false}},
    };
    EXPECT_EQ(listEntries(dir), expected);
}

// Links to directories count as directories and are marked as links; links to files and
// dangling links are plain entries. Kinds of link the platform cannot make are left out.
TEST(DirectoryIterator, LinksAreReportedByTheKindOfTheirTarget) {
    const TempDir tmp;
    tmp.writeFile("ziel/a.dll");
    tmp.writeFile("datei.dll");
    const FileSystemPath dir(tmp.text());
    // Starts with the two real entries; a link is added only once it has been made, so the
    // expectation fits what the platform allows.
    std::map<std::string, Kind> expected = {
        {child(dir, "ziel"), {true, false}},
        {child(dir, "datei.dll"), {false, false}},
    };
    struct Link {
        const char* name;
        const char* target;
        bool directory;
    };
    const Link links[] = {
        {"verzeichnislink", "ziel", true},
        {"dateilink.dll", "datei.dll", false},
        {"verwaist.dll", "fehlt.dll", false},
    };
    // Declared after tmp and therefore destroyed before it.
    nolt::test::ScopedLinks made;
    std::string skipped;
    for (const Link& link : links) {
        std::string reason;
        const bool ok =
            link.directory
                ? made.toDirectory(tmp.path() / link.name, tmp.path() / link.target, reason)
                : made.toFile(tmp.path() / link.name, tmp.path() / link.target, reason);
        if (ok) {
            // Both flags take the same value: verzeichnislink becomes {true, true}, while
            // dateilink.dll and the dangling verwaist.dll become {false, false}.
            expected[child(dir, link.name)] = Kind{link.directory, link.directory};
        } else {
            skipped += std::string(" ") + link.name + ": " + reason + ";";
        }
    }
    // Two entries means that none of the three links was made. With at least one link the
    // comparison still runs, and the skipped ones are named if it fails.
    if (expected.size() == 2) {
        GTEST_SKIP() << "no links can be made here:" << skipped;
    }
    EXPECT_EQ(listEntries(dir), expected) << "not made:" << skipped;
}
