#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <noltplugin/support/DirectoryIterator.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>

#include "testkit/FileSystemTestTools.h"
#include "testkit/ScopedLinks.h"
#include "testkit/TempDir.h"
#include "testkit/UnprivilegedRun.h"

using nolt::exception::NoltException;
using nolt::test::TempDir;
using nolt::util::DirectoryIterator;
using nolt::util::FileSystemPath;
using nolt::util::toDecimalString;
using nolt::util::walkDirectory;

namespace {

using Callback = std::function<bool(const FileSystemPath&)>;

// Path texts of the files a walk reported, in order.
struct Walk {
    bool result = false;
    std::string errorText;
    std::vector<std::string> visited;
};

// Walks with a callback that records every file and then asks decide (if given) for the answer.
Walk walk(const FileSystemPath& directory, bool continueOnError,
          const std::function<bool(const std::string&)>& decide = nullptr,
          const std::string& errorTextBefore = std::string()) {
    Walk w;
    w.errorText = errorTextBefore;
    const Callback callback = [&w, &decide](const FileSystemPath& file) {
        w.visited.push_back(file.getString());
        return decide ? decide(file.getString()) : true;
    };
    w.result = walkDirectory(directory, callback, continueOnError, w.errorText);
    return w;
}

// The same walk (continuing after failures) in a child without root's privileges; its output is
// the result ("true" or "false"), the error text and then every file, a line each.
nolt::test::UnprivilegedRun unprivilegedWalk(const FileSystemPath& root) {
    return nolt::test::UnprivilegedRun::of([&root] {
        const Walk w = walk(root, true);
        std::string report = (w.result ? "true\n" : "false\n") + w.errorText + "\n";
        for (const std::string& file : w.visited) {
            report += file + "\n";
        }
        return report;
    });
}

std::string openFailure(const FileSystemPath& directory, std::uint32_t number) {
    return "610001053, Das Verzeichnis " + directory.getString() +
           " konnte nicht geoeffnet werden, Systemfehlercode " + toDecimalString(number);
}

// A tree three directory levels deep, with an empty directory g.
class DirectoryWalkTree : public ::testing::Test {
  protected:
    static constexpr const char* kFiles[] = {"a.dll",        "b/b1.dll",     "b/c/c1.dll",
                                             "b/c/d/d1.dll", "b/c/d/d2.dll", "b/c/c2.dll",
                                             "b/b2.dll",     "e.dll",        "f/f1.dll"};

    void SetUp() override {
        for (const char* file : kFiles) {
            tmp.writeFile(file);
        }
        tmp.makeDirectory("g");
    }

    FileSystemPath root() const { return FileSystemPath(tmp.text()); }

    FileSystemPath at(const std::string& relative) const {
        FileSystemPath path = root();
        std::stringstream parts(relative);
        std::string part;
        while (std::getline(parts, part, '/')) {
            path = path / FileSystemPath(part);
        }
        return path;
    }

    std::set<std::string> allFiles() const {
        std::set<std::string> files;
        for (const char* file : kFiles) {
            files.insert(at(file).getString());
        }
        return files;
    }

    // The order of a full walk, which the walks of a test share since the tree does not change.
    std::vector<std::string> fullOrder() const {
        const Walk w = walk(root(), true);
        EXPECT_TRUE(w.result);
        return w.visited;
    }

    TempDir tmp;
};

// True if the path lies below the directory (whose text does not end with a separator).
bool isBelow(const std::string& path, const std::string& directory) {
    const std::string prefix = (FileSystemPath(directory) / "x").getString();
    return path.compare(0, prefix.size() - 1, prefix, 0, prefix.size() - 1) == 0 &&
           path.size() > prefix.size() - 1;
}

}  // namespace

// For every directory of the tree: the files below it form one unbroken run of the walk, and the
// runs of its entries follow each other in the order in which the iterator lists the entries.
TEST_F(DirectoryWalkTree, WalksDepthFirstInTheIteratorsOrder) {
    const Walk w = walk(root(), true);
    EXPECT_TRUE(w.result);
    EXPECT_EQ(std::set<std::string>(w.visited.begin(), w.visited.end()), allFiles());
    EXPECT_EQ(w.visited.size(), allFiles().size());
    for (const char* relative : {"", "b", "b/c", "b/c/d", "f"}) {
        const FileSystemPath directory = *relative == '\0' ? root() : at(relative);
        std::vector<std::string> listed;
        for (DirectoryIterator it(directory); it.isValid(); it.next()) {
            const std::string entry = it.getPath().getString();
            const bool holdsFiles = std::any_of(
                w.visited.begin(), w.visited.end(),
                [&](const std::string& file) { return file == entry || isBelow(file, entry); });
            if (holdsFiles) {
                listed.push_back(entry);
            }
        }
        std::vector<std::string> runs;
        for (const std::string& file : w.visited) {
            for (const std::string& entry : listed) {
                if ((file == entry || isBelow(file, entry)) &&
                    (runs.empty() || runs.back() != entry)) {
                    runs.push_back(entry);
                }
            }
        }
        EXPECT_EQ(runs, listed) << "in " << directory;
    }
}

TEST_F(DirectoryWalkTree, SuccessLeavesTheErrorTextAsItWas) {
    const Walk w = walk(root(), false, nullptr, "vorher");
    EXPECT_TRUE(w.result);
    EXPECT_EQ(w.errorText, "vorher");
}

// The failing file is taken from a deep directory and from the middle of the walk.
TEST_F(DirectoryWalkTree, CallbackFailureIsReportedAndStopsOnlyWithoutContinueOnError) {
    const std::vector<std::string> order = fullOrder();
    ASSERT_EQ(order.size(), allFiles().size());
    for (const std::string& failing : {at("b/c/d/d1.dll").getString(), order[order.size() / 2]}) {
        for (const bool continueOnError : {true, false}) {
            SCOPED_TRACE(failing + (continueOnError ? " continuing" : " stopping"));
            const Walk w = walk(
                root(), continueOnError, [&](const std::string& file) { return file != failing; },
                "vorher");
            EXPECT_FALSE(w.result);
            EXPECT_EQ(w.errorText, "Fehler beim Zugriff auf " + failing);
            if (continueOnError) {
                EXPECT_EQ(w.visited, order);
            } else {
                const auto end = std::find(order.begin(), order.end(), failing) + 1;
                EXPECT_EQ(w.visited, std::vector<std::string>(order.begin(), end));
            }
        }
    }
}

TEST_F(DirectoryWalkTree, ErrorTextHoldsTheLastFailure) {
    const std::vector<std::string> order = fullOrder();
    const std::string first = at("a.dll").getString();
    const std::string second = at("b/c/d/d2.dll").getString();
    const Walk w = walk(root(), true,
                        [&](const std::string& file) { return file != first && file != second; });
    EXPECT_FALSE(w.result);
    const bool secondIsLater = std::find(order.begin(), order.end(), first) <
                               std::find(order.begin(), order.end(), second);
    EXPECT_EQ(w.errorText, "Fehler beim Zugriff auf " + (secondIsLater ? second : first));
}

TEST_F(DirectoryWalkTree, ThrowingCallbackIsTurnedIntoTextAndTheWalkGoesOn) {
    const std::string failing = at("b/c/c1.dll").getString();
    struct Case {
        const char* name;
        std::function<void()> fail;
        std::string errorText;
    };
    const Case cases[] = {
        {"NoltException",
         [] { throw NoltException(NOLT_FEHLER_PLUGIN_INITIALISIERUNG, "Init fehlgeschlagen"); },
         "610001228, Init fehlgeschlagen"},
        {"std::runtime_error", [] { throw std::runtime_error("kaputt"); }, "kaputt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Walk w = walk(root(), true, [&](const std::string& file) {
            if (file == failing) {
                c.fail();
            }
            return true;
        });
        EXPECT_FALSE(w.result);
        EXPECT_EQ(w.errorText, c.errorText);
        EXPECT_EQ(std::set<std::string>(w.visited.begin(), w.visited.end()), allFiles());
    }
}

TEST_F(DirectoryWalkTree, EmptyCallbackFailsForEveryFileWithoutEndingTheWalk) {
    std::string errorText;
    EXPECT_FALSE(walkDirectory(root(), Callback(), true, errorText));
    EXPECT_EQ(errorText, std::bad_function_call().what());
}

TEST_F(DirectoryWalkTree, NameFilterSeesBareNamesAndKeepsTheWalkOrder) {
    const std::vector<std::string> full = fullOrder();
    std::vector<std::string> namesSeen;
    std::vector<std::string> visited;
    std::string errorText = "vorher";
    const bool ok = walkDirectory(
        root(),
        [&namesSeen](const std::string& name) {
            namesSeen.push_back(name);
            return name.find('2') != std::string::npos;
        },
        [&visited](const FileSystemPath& file) {
            visited.push_back(file.getString());
            return true;
        },
        true, errorText);
    EXPECT_TRUE(ok);
    EXPECT_EQ(errorText, "vorher");
    std::vector<std::string> expected;
    std::copy_if(full.begin(), full.end(), std::back_inserter(expected), [](const std::string& f) {
        return FileSystemPath(f).getFileName().getString().find('2') != std::string::npos;
    });
    EXPECT_EQ(visited, expected);
    // Every file's name is asked for once; directories are not.
    std::vector<std::string> fileNames;
    for (const std::string& file : full) {
        fileNames.push_back(FileSystemPath(file).getFileName().getString());
    }
    std::sort(namesSeen.begin(), namesSeen.end());
    std::sort(fileNames.begin(), fileNames.end());
    EXPECT_EQ(namesSeen, fileNames);
}

TEST_F(DirectoryWalkTree, ThrowingOrEmptyNameFilterFailsPerFileWithoutEndingTheWalk) {
    std::size_t calls = 0;
    std::string errorText;
    const auto count = [&calls](const FileSystemPath&) { return ++calls > 0; };
    EXPECT_FALSE(walkDirectory(
        root(), [](const std::string&) -> bool { throw std::runtime_error("Name kaputt"); }, count,
        true, errorText));
    EXPECT_EQ(errorText, "Name kaputt");
    EXPECT_FALSE(
        walkDirectory(root(), std::function<bool(const std::string&)>(), count, true, errorText));
    EXPECT_EQ(errorText, std::bad_function_call().what());
    EXPECT_EQ(calls, 0u);
}

bool hasTwo(const std::string_view name) { return name.find('2') != std::string_view::npos; }

// The plain-function name test (the one discovery uses) selects, orders and fails exactly as the
// function-object one.
TEST_F(DirectoryWalkTree, PlainFunctionNameTestWalksAsTheFunctionObjectOne) {
    const auto walkWith = [this](const auto& acceptsName) {
        Walk w;
        w.errorText = "vorher";
        w.result = walkDirectory(
            root(), acceptsName,
            [&w](const FileSystemPath& file) {
                w.visited.push_back(file.getString());
                return true;
            },
            true, w.errorText);
        return w;
    };
    const Walk plain = walkWith(nolt::util::FileNameTest(hasTwo));
    const Walk object = walkWith(std::function<bool(const std::string&)>(
        [](const std::string& name) { return hasTwo(name); }));
    EXPECT_TRUE(plain.result);
    EXPECT_EQ(plain.errorText, "vorher");
    EXPECT_EQ(plain.visited, object.visited);
    EXPECT_EQ(plain.visited.size(), 3u);

    const Walk none = walkWith(nolt::util::FileNameTest(nullptr));
    EXPECT_FALSE(none.result);
    EXPECT_EQ(none.errorText, std::bad_function_call().what());
    EXPECT_TRUE(none.visited.empty());
}

TEST(DirectoryWalk, MissingDirectoryGivesTheIteratorsMessage) {
    const TempDir tmp;
    const FileSystemPath missing = FileSystemPath(tmp.text()) / "fehlt";
    const Walk w = walk(missing, true, nullptr, "vorher");
    EXPECT_FALSE(w.result);
    EXPECT_EQ(w.errorText, openFailure(missing, nolt::test::missingDirectoryErrorNumber()));
    EXPECT_TRUE(w.visited.empty());
}

// Root reads every directory, so the walk runs in a child that has dropped to an unprivileged
// user; the child reports result, error text and visited files line by line.
TEST(DirectoryWalk, UnreadableSubdirectoryIsReportedAndTheRestIsWalked) {
    const TempDir tmp;
    tmp.writeFile("a.dll");
    tmp.writeFile("gesperrt/x.dll");
    tmp.writeFile("z/z1.dll");
    namespace fs = std::filesystem;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const char* dir : {"", "z"}) {
        fs::permissions(tmp.path() / dir, open);
    }
    fs::permissions(tmp.path() / "gesperrt", fs::perms::none);
    // Restored before the temporary directory is removed.
    struct Unlock {
        fs::path dir;
        ~Unlock() {
            std::error_code ignored;
            fs::permissions(dir, fs::perms::owner_all, ignored);
        }
    } const unlock{tmp.path() / "gesperrt"};

    const FileSystemPath root(tmp.text());
    const nolt::test::UnprivilegedRun run = unprivilegedWalk(root);
    if (!run.supported) {
        GTEST_SKIP() << run.failure;
    }
    ASSERT_TRUE(run.dropped) << "the child did not drop its privileges: " << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;

    std::vector<std::string> lines;
    std::stringstream report(run.output);
    for (std::string line; std::getline(report, line);) {
        lines.push_back(line);
    }
    ASSERT_GE(lines.size(), 2U) << run.output;
    EXPECT_EQ(lines[0], "false");
    EXPECT_EQ(lines[1], openFailure(root / "gesperrt", nolt::test::accessDeniedErrorNumber()));
    const std::set<std::string> visited(lines.begin() + 2, lines.end());
    const std::set<std::string> expected = {(root / "a.dll").getString(),
                                            (root / "z" / "z1.dll").getString()};
    EXPECT_EQ(visited, expected);
}

// Below the first level a directory is opened through the one above it, and its path is built
// only for the message: an unreadable directory three levels down is named in full, from a
// search directory given with a trailing separator.
TEST(DirectoryWalk, UnreadableDirectoryDeepDownIsNamedInFull) {
    const TempDir tmp;
    tmp.writeFile("a/b/c/gesperrt/x.dll");
    tmp.writeFile("a/b/c/d.dll");
    namespace fs = std::filesystem;
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    for (const char* dir : {"", "a", "a/b", "a/b/c"}) {
        fs::permissions(tmp.path() / dir, open);
    }
    fs::permissions(tmp.path() / "a/b/c/d.dll", open);
    const fs::path locked = tmp.path() / "a" / "b" / "c" / "gesperrt";
    fs::permissions(locked, fs::perms::none);
    struct Unlock {
        fs::path dir;
        ~Unlock() {
            std::error_code ignored;
            fs::permissions(dir, fs::perms::owner_all, ignored);
        }
    } const unlock{locked};

    const FileSystemPath root(tmp.text() + "/");
    const nolt::test::UnprivilegedRun run = unprivilegedWalk(root);
    if (!run.supported) {
        GTEST_SKIP() << run.failure;
    }
    ASSERT_TRUE(run.dropped) << "the child did not drop its privileges: " << run.failure;
    ASSERT_TRUE(run.completed) << run.failure;
    const FileSystemPath plain(tmp.text());
    const std::string expected =
        "false\n" +
        openFailure(plain / "a" / "b" / "c" / "gesperrt", nolt::test::accessDeniedErrorNumber()) +
        "\n" + (plain / "a" / "b" / "c" / "d.dll").getString() + "\n";
    EXPECT_EQ(run.output, expected);
}

// loop leads back to the root and oben from a subdirectory to its parent: neither is walked
// into nor passed on, so every file comes exactly once.
TEST(DirectoryWalk, LinksToDirectoriesAreNotFollowed) {
    const TempDir tmp;
    tmp.writeFile("a.dll");
    tmp.writeFile("sub/b.dll");
    nolt::test::ScopedLinks links;
    std::string reason;
    if (!links.toDirectory(tmp.path() / "loop", tmp.path(), reason) ||
        !links.toDirectory(tmp.path() / "sub" / "oben", tmp.path(), reason)) {
        GTEST_SKIP() << "directory links cannot be made here: " << reason;
    }
    const FileSystemPath root(tmp.text());
    const Walk w = walk(root, true);
    EXPECT_TRUE(w.result) << w.errorText;
    std::vector<std::string> visited = w.visited;
    std::sort(visited.begin(), visited.end());
    EXPECT_EQ(visited, (std::vector<std::string>{(root / "a.dll").getString(),
                                                 (root / "sub" / "b.dll").getString()}));
}

// Plugins may be installed as links; a dangling one is passed on too, and loading it fails later.
TEST(DirectoryWalk, LinksToFilesArePassedLikeFiles) {
    struct Case {
        const char* name;
        const char* target;
    };
    std::string skipped;
    for (const Case& c : {Case{"link.dll", "a.dll"}, Case{"verwaist.dll", "fehlt.dll"}}) {
        SCOPED_TRACE(c.name);
        const TempDir tmp;
        tmp.writeFile("a.dll");
        nolt::test::ScopedLinks links;
        std::string reason;
        if (!links.toFile(tmp.path() / c.name, tmp.path() / c.target, reason)) {
            skipped += std::string(" ") + c.name + ": " + reason + ";";
            continue;
        }
        const FileSystemPath root(tmp.text());
        const Walk w = walk(root, true);
        EXPECT_TRUE(w.result) << w.errorText;
        EXPECT_EQ(
            std::set<std::string>(w.visited.begin(), w.visited.end()),
            (std::set<std::string>{(root / "a.dll").getString(), (root / c.name).getString()}));
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "links that cannot be made here:" << skipped;
    }
}

TEST(DirectoryWalk, NonAsciiNamesReachTheCallbackInTheEightBitForm) {
    const TempDir tmp;
    tmp.writeFile(u8"Pr\u00fcfung/\u00e4nderung.dll");
    const FileSystemPath root(tmp.text());
    const Walk w = walk(root, true);
    EXPECT_TRUE(w.result) << w.errorText;
    const FileSystemPath expected = root /
                                    FileSystemPath(FileSystemPath::fromUtf16(u"Pr\u00fcfung")) /
                                    FileSystemPath(FileSystemPath::fromUtf16(u"\u00e4nderung.dll"));
    EXPECT_EQ(w.visited, std::vector<std::string>{expected.getString()});
}

// Where the file-API code page lacks a character of a name, that entry fails and the others are
// still walked.
TEST(DirectoryWalk, NameWithoutEightBitFormIsReportedAndTheWalkGoesOn) {
    const char16_t* const name = u"\u65e5\u672c.dll";
    try {
        FileSystemPath::fromUtf16(name);
        GTEST_SKIP() << "every name has an 8-bit form on this platform";
    } catch (const NoltException&) {
    }
    const TempDir tmp;
    tmp.writeFile(u8"\u65e5\u672c.dll");
    tmp.writeFile("a.dll");
    const FileSystemPath root(tmp.text());
    const Walk w = walk(root, true);
    EXPECT_FALSE(w.result);
    EXPECT_EQ(w.errorText,
              "610001014, Unicode-Pfad enthaelt Zeichen, die in der FileAPI-Codepage nicht "
              "vorhanden sind");
    EXPECT_EQ(w.visited, std::vector<std::string>{(root / "a.dll").getString()});
}

// Deeper than the 260 characters of the classic Windows limit: the search takes the long-path
// form, the callback gets the plain path.
TEST(DirectoryWalk, PathsLongerThanTheClassicLimitAreWalked) {
    const TempDir tmp;
    std::filesystem::path deep = tmp.path();
    FileSystemPath expected(tmp.text());
    while (expected.getString().size() < 300) {
        deep /= "ein-recht-langer-verzeichnisname";
        expected = expected / "ein-recht-langer-verzeichnisname";
    }
    // Removed here: the TempDir's own removal does not reach that deep on Windows.
    struct RemoveDeepTree {
        std::filesystem::path top;
        ~RemoveDeepTree() { nolt::test::removeDeepTree(top); }
    } const removeDeepTree{tmp.path() / "ein-recht-langer-verzeichnisname"};
    std::filesystem::create_directories(nolt::test::longPathForm(deep));
    std::ofstream(nolt::test::longPathForm(deep / "tief.dll")) << "x";
    expected = expected / "tief.dll";
    ASSERT_GT(expected.getString().size(), 260U);
    const Walk w = walk(FileSystemPath(tmp.text()), true);
    EXPECT_TRUE(w.result) << w.errorText;
    EXPECT_EQ(w.visited, std::vector<std::string>{expected.getString()});
}

// Thousands of files in hundreds of directories, walked twice: every search handle is released.
TEST(DirectoryWalk, ManyEntriesAreWalkedWithoutLeakingHandles) {
    const TempDir tmp;
    constexpr int kDirectories = 300;
    constexpr int kFilesPerDirectory = 10;
    for (int d = 0; d < kDirectories; ++d) {
        const std::filesystem::path dir = tmp.makeDirectory("d" + std::to_string(d));
        for (int f = 0; f < kFilesPerDirectory; ++f) {
            std::ofstream(dir / ("f" + std::to_string(f) + ".dll"));
        }
    }
    const std::size_t handlesBefore = nolt::test::openHandleCount();
    for (int round = 0; round < 2; ++round) {
        const Walk w = walk(FileSystemPath(tmp.text()), true);
        EXPECT_TRUE(w.result) << w.errorText;
        EXPECT_EQ(std::set<std::string>(w.visited.begin(), w.visited.end()).size(),
                  static_cast<std::size_t>(kDirectories * kFilesPerDirectory));
        EXPECT_EQ(w.visited.size(), static_cast<std::size_t>(kDirectories * kFilesPerDirectory));
    }
    EXPECT_EQ(nolt::test::openHandleCount(), handlesBefore);
}

namespace {

// The files below a directory in the order a walk must give them: each directory's entries as
// the iterator lists them, a subdirectory's files before the entries after it.
void listInIteratorOrder(const FileSystemPath& directory, std::vector<std::string>& files) {
    for (DirectoryIterator it(directory); it.isValid(); it.next()) {
        if (it.isDirectory()) {
            listInIteratorOrder(it.getPath(), files);
        } else {
            files.push_back(it.getPath().getString());
        }
    }
}

}  // namespace

// 150 levels, each with two files and a side directory beside the way down: the walk keeps only
// the deepest directories open, opens the others again when it comes back to them and goes on
// where it stopped, so every file comes once, in the iterator's order, and the open handles never
// exceed the 64 searches it keeps.
TEST(DirectoryWalk, TreeDeeperThanTheOpenSearchesKeepsItsOrderAndFewHandles) {
    const TempDir tmp;
    constexpr int kLevels = 150;
    std::filesystem::path level = tmp.path();
    for (int depth = 0; depth < kLevels; ++depth) {
        level /= "d";
        std::filesystem::create_directories(nolt::test::longPathForm(level / "s"));
        for (const std::filesystem::path& file :
             {level / "a.dll", level / "z.dll", level / "s" / "f.dll"}) {
            std::ofstream(nolt::test::longPathForm(file)) << "x";
        }
    }
    struct RemoveDeepTree {
        std::filesystem::path top;
        ~RemoveDeepTree() { nolt::test::removeDeepTree(top); }
    } const removeDeepTree{tmp.path() / "d"};
    const FileSystemPath root(tmp.text());
    std::vector<std::string> expected;
    listInIteratorOrder(root, expected);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(kLevels * 3));

    const std::size_t before = nolt::test::openHandleCount();
    std::size_t most = 0;
    std::vector<std::string> visited;
    std::string errorText;
    const bool ok = walkDirectory(
        root,
        [&](const FileSystemPath& file) {
            visited.push_back(file.getString());
            most = std::max(most, nolt::test::openHandleCount());
            return true;
        },
        false, errorText);
    EXPECT_TRUE(ok) << errorText;
    EXPECT_EQ(visited, expected);
    if (before != 0) {
        EXPECT_LE(most - before, 64U);
    }
    EXPECT_EQ(nolt::test::openHandleCount(), before);
}
