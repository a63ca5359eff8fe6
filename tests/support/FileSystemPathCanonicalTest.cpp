// Canonical paths and the current directory: lexical, without existence checks, also for paths
// longer than the classic 260-character limit.
#include <gtest/gtest.h>

#include "testkit/NativeStyle.h"

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>

#include "testkit/TempDir.h"

using nolt::exception::NoltException;
using nolt::util::FileSystemPath;
using nolt::util::kNativePathStyle;
using nolt::util::PathStyle;
namespace path = nolt::util::path;

using nolt::test::kWindows;
using nolt::test::native;

namespace {

// A string and not a char, so that kSep + "x" concatenates; a char plus a literal would be pointer
// arithmetic.
const std::string kSep(1, path::separator(kNativePathStyle));

// Gives the expected side of the comparison with getCanonicalPath; the current directory is passed
// in as text.
std::string lexicalAbsolute(const std::string& text, const std::string& currentDirectory) {
    return kWindows ? path::lexicalAbsoluteWindows(text, currentDirectory)
                    : path::lexicalAbsolutePosix(text, currentDirectory);
}

// The text goes in as a std::string with its full length, so zero bytes in it also appear in the
// expected message.
std::string canonicalFailure(const std::string& text) {
    return "Der Dateipfad von \"" + text + "\" konnte nicht kanonisiert werden";
}

// The NoltException that the function throws, caught by type; a failure if it throws none.
template <typename Function>
NoltException thrownBy(Function function) {
    try {
        function();
    } catch (const NoltException& e) {
        return e;
    }
    // FAIL cannot be used in a function that returns a value. ADD_FAILURE records the failure and
    // goes on, and the placeholder returned below then fails the caller's checks for the error
    // number as well.
    ADD_FAILURE() << "no NoltException was thrown";
    return NoltException(NOLT_OK, "");
}

// A path of about 60 * 16 characters below root: its components, and the same with every
// component followed by a detour "skipped\..".
struct LongPath {
    std::string plain;
    std::string withDetours;
};

// Both texts grow from the same root in step, so plain is what withDetours must fold to:
// component0, skipped, "..", "." comes down to component0. An empty root gives a relative path.
LongPath longPathBelow(const std::string& root) {
    LongPath result{root, root};
    for (int i = 0; i < 60; ++i) {
        const std::string component = "component" + std::to_string(i);
        result.plain = path::join(result.plain, component, kNativePathStyle);
        result.withDetours =
            path::join(result.withDetours, component + kSep + "skipped" + kSep + ".." + kSep + ".",
                       kNativePathStyle);
    }
    return result;
}

// Runs each test in a fresh temporary current directory and restores the previous one.
class CanonicalPath : public ::testing::Test {
  protected:
    // The previous directory must be saved before the change. m_cwd is read back from the system
    // and not taken from m_directory, because the system may report the same place under another
    // text, for example with symbolic links resolved.
    void SetUp() override {
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_directory.path());
        m_cwd = FileSystemPath::getCurrentDirectory().getString();
    }
    // Runs before the fixture's members are destroyed, so the process has left the temporary
    // directory by the time m_directory goes; Windows does not remove a directory that is some
    // process's current one.
    void TearDown() override { std::filesystem::current_path(m_previous); }

    const nolt::test::TempDir m_directory;
    std::filesystem::path m_previous;
    std::string m_cwd;
};

}  // namespace

TEST_F(CanonicalPath, CurrentDirectoryIsTheOneTheProcessIsIn) {
    EXPECT_EQ(m_cwd, std::filesystem::current_path().string());
    const std::filesystem::path sub = m_directory.makeDirectory("sub");
    std::filesystem::current_path(sub);
    // m_cwd still holds the directory from SetUp, so this passes only if the current directory is
    // asked for anew on each call.
    EXPECT_EQ(FileSystemPath::getCurrentDirectory().getString(), m_cwd + kSep + "sub");
}

TEST_F(CanonicalPath, EmptyPathIsTheCurrentDirectory) {
    EXPECT_EQ(FileSystemPath().getCanonicalPath().getString(), m_cwd);
    EXPECT_EQ(FileSystemPath("").getCanonicalPath().getString(), m_cwd);
}

TEST_F(CanonicalPath, RelativeTextLiesInTheCurrentDirectory) {
    // No directory sub is created here, so the ".." has to be folded in the text alone.
    EXPECT_EQ(FileSystemPath(native("sub\\..\\x", "sub/../x")).getCanonicalPath().getString(),
              m_cwd + kSep + "x");
    EXPECT_EQ(FileSystemPath("sub/./x").getCanonicalPath().getString(),
              m_cwd + kSep + "sub" + kSep + "x");
    EXPECT_EQ(FileSystemPath("does-not-exist").getCanonicalPath().getString(),
              m_cwd + kSep + "does-not-exist");
}

TEST_F(CanonicalPath, DotDotAtTheRootStaysAtTheRoot) {
    EXPECT_EQ(FileSystemPath(native("C:\\..\\..\\x", "/../../x")).getCanonicalPath().getString(),
              native("C:\\x", "/x"));
    // The first ".." cancels a, the second finds nothing above the root and is dropped. The root
    // keeps its separator in the result.
    EXPECT_EQ(FileSystemPath(native("C:\\a\\..\\..", "/a/../..")).getCanonicalPath().getString(),
              native("C:\\", "/"));
}

// Windows: _fullpath and the lexical fold that stands in for it on long paths agree.
TEST_F(CanonicalPath, SystemFormAgreesWithTheLexicalForm) {
    const std::vector<const char*> windowsCases = {
        ".",
        ".\\",
        "..",
        "sub\\..\\x",
        "a\\.\\b\\",
        "a//b",
        "\\x",
        "\\..\\x",
        "C:\\a\\..\\..\\b",
        "C:\\a\\b\\..\\",
        "C:\\a\\.",
        "C:x",
        "\\\\server\\share\\a\\..\\b",
        "\\\\server\\share\\..",
        "\\\\server\\share\\",
        "\\\\server\\share",
    };
    const std::vector<const char*> posixCases = {
        ".", "./", "..", "sub/../x", "a/./b/", "a//b", "/x", "/../x", "/a/../../b", "//a//b/",
    };
    // The expected value is computed from the same text and m_cwd, so a new case needs only its
    // input. It must go into the list of the platform it is meant for, as only one list runs.
    for (const char* text : kWindows ? windowsCases : posixCases) {
        EXPECT_EQ(FileSystemPath(text).getCanonicalPath().getString(), lexicalAbsolute(text, m_cwd))
            << text;
    }
}

TEST_F(CanonicalPath, LongAbsolutePath) {
    const LongPath longPath = longPathBelow(native("C:\\", "/"));
    // The 60 names hold 10 * 10 + 50 * 11 = 650 characters and the separators between them 59
    // more, so even the plain form is far beyond 260.
    ASSERT_GT(longPath.plain.size(), 700u);
    const std::string leaf = kSep + "lib";
    EXPECT_EQ(FileSystemPath(longPath.withDetours + leaf).getCanonicalPath().getString(),
              longPath.plain + leaf);
    // A path that is already canonical must come back unchanged.
    EXPECT_EQ(FileSystemPath(longPath.plain + leaf).getCanonicalPath().getString(),
              longPath.plain + leaf);
}

TEST_F(CanonicalPath, LongRelativePathAndLongShare) {
    const LongPath relative = longPathBelow("");
    // The separator is added here by hand, so relative.plain must not begin with one; joining onto
    // the empty root has to leave it out.
    EXPECT_EQ(FileSystemPath(relative.withDetours).getCanonicalPath().getString(),
              m_cwd + kSep + relative.plain);
    if (kWindows) {
        const LongPath share = longPathBelow("\\\\server\\share");
        EXPECT_EQ(FileSystemPath(share.withDetours).getCanonicalPath().getString(), share.plain);
        // The prefix is part of the root and has to survive in the result.
        const LongPath prefixed = longPathBelow("\\\\?\\C:\\");
        EXPECT_EQ(FileSystemPath(prefixed.withDetours).getCanonicalPath().getString(),
                  prefixed.plain);
    }
}

TEST_F(CanonicalPath, LongPathThatFoldsToAShortOne) {
    std::string text = native("C:\\keep", "/keep");
    for (int i = 0; i < 60; ++i) {
        // Each round adds a directory and takes it back. On POSIX that is 10 * 8 + 50 * 9 = 530
        // characters after "/keep", 535 in all, which fold to 5: the input is over the classic
        // limit, the result well under it.
        text += kSep + "dir" + std::to_string(i) + kSep + "..";
    }
    ASSERT_GT(text.size(), 400u);
    EXPECT_EQ(FileSystemPath(text).getCanonicalPath().getString(), native("C:\\keep", "/keep"));
}

TEST_F(CanonicalPath, NonAsciiNamesKeepTheirBytes) {
    // "dät" in the file-API code page of Windows (as made from UTF-16), in UTF-8 on POSIX.
    const std::string name = "d" + FileSystemPath::fromUtf16(u"\u00e4") + "t";
    EXPECT_EQ(FileSystemPath(name).getCanonicalPath().getString(), m_cwd + kSep + name);
    // Repeats the check on a long path, with m_cwd as the root so that the expected text is simply
    // plain plus the name.
    const LongPath longPath = longPathBelow(m_cwd);
    EXPECT_EQ(FileSystemPath(longPath.withDetours + kSep + name).getCanonicalPath().getString(),
              longPath.plain + kSep + name);
}

TEST_F(CanonicalPath, EmbeddedZeroFailsInsteadOfTruncating) {
    for (const std::string& text :
         {std::string("a\0b", 3), std::string("\0", 1), native("C:\\x", "/x") + '\0'}) {
        // Thrown inside noltapi, caught here by type.
        const NoltException e = thrownBy([&] { FileSystemPath(text).getCanonicalPath(); });
        EXPECT_EQ(e.getFehlercode(), 610001053);
        EXPECT_EQ(e.getFehlertext(), canonicalFailure(text));
        EXPECT_EQ(thrownBy([&] { FileSystemPath(text).toUtf16(); }).getFehlercode(), 610001053);
    }
}

TEST_F(CanonicalPath, TooLongForTheSystemFails) {
    if (!kWindows) {
        GTEST_SKIP() << "POSIX paths have no length limit in the lexical form";
    }
    // 33000 characters exceed the roughly 32767 that Windows accepts even for long paths.
    const std::string text = "C:\\" + std::string(33000, 'x');
    const NoltException e = thrownBy([&] { FileSystemPath(text).getCanonicalPath(); });
    EXPECT_EQ(e.getFehlercode(), 610001053);
    EXPECT_EQ(e.getFehlertext(), canonicalFailure(text));
}

TEST_F(CanonicalPath, RemovedCurrentDirectory) {
    if (kWindows) {
        GTEST_SKIP() << "Windows keeps its current directory in use; it cannot be removed";
    }
    const std::filesystem::path doomed = m_directory.makeDirectory("doomed");
    // The process has to be inside the directory before it is removed; POSIX allows that and then
    // reports ENOENT for the current directory.
    std::filesystem::current_path(doomed);
    std::error_code error;
    ASSERT_TRUE(std::filesystem::remove(doomed, error)) << error.message();

    const NoltException noDirectory = thrownBy([] { FileSystemPath::getCurrentDirectory(); });
    EXPECT_EQ(noDirectory.getFehlercode(), 610001014);
    EXPECT_EQ(noDirectory.getFehlertext(),
              "Konnte das aktuelle Arbeitsverzeichnis nicht ermitteln, Systemfehlercode " +
                  nolt::util::toDecimalString(static_cast<std::int32_t>(ENOENT)));
    // For an empty path the result would be the current directory itself, so the error of that
    // lookup comes through unchanged.
    EXPECT_EQ(thrownBy([] { FileSystemPath().getCanonicalPath(); }).getFehlertext(),
              noDirectory.getFehlertext());

    // A relative path fails for the same cause but reports the canonicalisation error with its own
    // text, not the lookup's message.
    const NoltException relative = thrownBy([] { FileSystemPath("x").getCanonicalPath(); });
    EXPECT_EQ(relative.getFehlercode(), 610001053);
    EXPECT_EQ(relative.getFehlertext(), canonicalFailure("x"));
    // Absolute paths need no current directory.
    EXPECT_EQ(FileSystemPath("/a/../b").getCanonicalPath().getString(), "/b");
}
