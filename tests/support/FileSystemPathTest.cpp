// FileSystemPath as a value, its algebra in the native style, module file names and
// toDecimalString.
#include <gtest/gtest.h>

#include "testkit/NativeStyle.h"

#include "testkit/GroupingLocale.h"
#include "testkit/TempDir.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <locale>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/PathAlgebra.h>
#include <noltplugin/support/VersionInfo.h>

using nolt::util::FileSystemPath;
using nolt::util::kNativePathStyle;
using nolt::util::PathStyle;
using nolt::util::toDecimalString;

using nolt::test::kWindows;
using nolt::test::native;

namespace {

// Bare file names without a folder, because the tests compare them with the result of
// getFileName().
const char* const kNoltapiFile = kWindows ? "noltapi.dll" : "libnoltapi.so";
const char* const kFrameworkFile = kWindows ? "noltplugin.dll" : "libnoltplugin.so";

// Picks the expectation of the native style.
void functionOfTheTestProgram() {}

// Turns a function into the plain address that getModuleFileName and getModuleDirectory take.
// Function is deduced from the argument, so an overloaded name such as toDecimalString has to be
// cast to one signature before it is passed in.
template <typename Function>
const void* addressOf(Function* function) {
    // static_cast does not convert a function pointer to an object pointer, so reinterpret_cast is
    // needed here.
    return reinterpret_cast<const void*>(function);
}

}  // namespace

// Sends each text through the four ways in, construction and assignment from a pointer and from a
// std::string, and expects the same result from all of them.
TEST(FileSystemPath, TextEntersWithTheSlashRuleOfTheNativeStyle) {
    struct Case {
        const char* text;
        std::string windows;
        std::string posix;
    };
    // Only forward slashes are rewritten, and only on Windows: C:/plugins/x.dll becomes
    // C:\plugins\x.dll there and stays as it is on POSIX. Backslashes and the second colon of
    // C:\a:b survive in both styles.
    const Case cases[] = {
        {"C:/plugins/x.dll", "C:\\plugins\\x.dll", "C:/plugins/x.dll"},
        {"//server/share/a", "\\\\server\\share\\a", "//server/share/a"},
        {"C:\\a:b", "C:\\a:b", "C:\\a:b"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        const std::string expected = native(c.windows, c.posix);
        EXPECT_EQ(FileSystemPath(c.text).getString(), expected) << c.text;
        EXPECT_EQ(FileSystemPath(std::string(c.text)).getString(), expected) << c.text;
        // Starts with other text so that an assignment that did nothing would show, above all in
        // the row with the empty text.
        FileSystemPath fromPointer("old");
        fromPointer = c.text;
        EXPECT_EQ(fromPointer.getString(), expected) << c.text;
        FileSystemPath fromString("old");
        fromString = std::string(c.text);
        EXPECT_EQ(fromString.getString(), expected) << c.text;
    }
}

TEST(FileSystemPath, NullTextAndDefaultAreTheEmptyPath) {
    EXPECT_EQ(FileSystemPath().getString(), "");
    // The cast gives the null the type const char*, so the pointer overload is the one under test.
    EXPECT_EQ(FileSystemPath(static_cast<const char*>(nullptr)).getString(), "");
    FileSystemPath assigned("x");
    // The path held "x" before, so this shows that a null clears the old text instead of leaving
    // it.
    assigned = static_cast<const char*>(nullptr);
    EXPECT_EQ(assigned.getString(), "");
}

TEST(FileSystemPath, CopiesAreIndependent) {
    FileSystemPath source("a/b");
    const FileSystemPath copy(source);
    FileSystemPath assigned;
    assigned = source;
    // Changes the source after both copies were made; a copy that shared its text would now read
    // "c".
    source = "c";
    EXPECT_EQ(copy.getString(), native("a\\b", "a/b"));
    EXPECT_EQ(assigned.getString(), native("a\\b", "a/b"));
    // Assigning a path its own text.
    assigned = assigned.getString().c_str();
    EXPECT_EQ(assigned.getString(), native("a\\b", "a/b"));
}

TEST(FileSystemPath, StreamInsertionWritesTheTextUnchanged) {
    std::ostringstream out;
    // The lone byte E4 is not valid UTF-8, so it would not survive a conversion on the way out.
    // The spaces must not bring quotes with them, as they would with std::filesystem::path, and
    // the empty path writes nothing after the bar.
    out << FileSystemPath("C:/a b/d\xE4t") << '|' << FileSystemPath();
    EXPECT_EQ(out.str(), native("C:\\a b\\d\xE4t|", "C:/a b/d\xE4t|"));
}

TEST(FileSystemPath, AlgebraInTheNativeStyle) {
    struct Case {
        std::string left;
        std::string right;
        std::string joined;
        std::string leaf;
        std::string parent;
    };
    const std::vector<Case> windowsCases = {
        {"C:\\a", "b", "C:\\a\\b", "b", "C:\\a"},
        {"C:\\a\\", "b", "C:\\a\\b", "b", "C:\\a"},
        {"", "b", "b", "b", ""},
        {"C:\\a", "", "C:\\a", "a", "C:\\"},
        {"C:\\", "lib.dll", "C:\\lib.dll", "lib.dll", "C:\\"},
        {"C:\\a\\", "", "C:\\a\\", ".", "C:\\a"},
        {"C:\\", "", "C:\\", "", "C:\\"},
        {"a\\b", "c:d", "a\\b\\c:d", "d", "a\\b\\c"},
    };
    // Here colon and backslash are ordinary characters: a\b/c:d splits only at the slash, into a\b
    // and c:d.
    const std::vector<Case> posixCases = {
        {"/a", "b", "/a/b", "b", "/a"},
        {"/a/", "b", "/a/b", "b", "/a"},
        {"", "b", "b", "b", ""},
        {"/a", "", "/a", "a", "/"},
        {"/", "lib.so", "/lib.so", "lib.so", "/"},
        {"/a/", "", "/a/", ".", "/a"},
        {"/", "", "/", "", "/"},
        {"a\\b", "c:d", "a\\b/c:d", "c:d", "a\\b"},
    };
    for (const Case& c : kWindows ? windowsCases : posixCases) {
        const FileSystemPath joined = FileSystemPath(c.left) / FileSystemPath(c.right);
        EXPECT_EQ(joined.getString(), c.joined) << c.left << " / " << c.right;
        // The operator also takes a plain pointer on the right and must join it the same way.
        EXPECT_EQ((FileSystemPath(c.left) / c.right.c_str()).getString(), c.joined);
        EXPECT_EQ(joined.getFileName().getString(), c.leaf) << c.joined;
        EXPECT_EQ(joined.getParentPath().getString(), c.parent) << c.joined;
    }
    // A null right side acts like an empty one: the left side comes back without an added
    // separator.
    EXPECT_EQ((FileSystemPath("a") / static_cast<const char*>(nullptr)).getString(), "a");
}

TEST(FileSystemPath, ModuleFileNamesOfTheTestProgramAndOfNoltapi) {
    const FileSystemPath program =
        FileSystemPath::getModuleFileName(addressOf(&functionOfTheTestProgram));
    // toDecimalString is overloaded for signed and unsigned values, so the cast picks one whose
    // address can be taken.
    const FileSystemPath noltapi = FileSystemPath::getModuleFileName(
        addressOf(static_cast<std::string (*)(std::int32_t)>(&toDecimalString)));
    ASSERT_FALSE(program.getString().empty());
    ASSERT_FALSE(noltapi.getString().empty());
    EXPECT_TRUE(std::filesystem::is_regular_file(program.getString())) << program;
    EXPECT_EQ(noltapi.getFileName().getString(), kNoltapiFile);
    // Both live in the build's bin folder, and the names are absolute already.
    EXPECT_EQ(program.getParentPath().getString(), noltapi.getParentPath().getString());
    EXPECT_EQ(FileSystemPath::getModuleDirectory(addressOf(&functionOfTheTestProgram)).getString(),
              program.getParentPath().getString());
    // Equal texts mean that canonicalising had nothing left to resolve in the name.
    EXPECT_EQ(program.getCanonicalPath().getString(), program.getString());
    EXPECT_EQ(noltapi.getCanonicalPath().getString(), noltapi.getString());
}

TEST(FileSystemPath, WithoutAnAddressTheFrameworkLibrarysOwnFile) {
    // The framework library is loaded because this program uses it.
    EXPECT_EQ(nolt::plugin::getVersionInfo().getName(), "noltplugin");
    // The call comes from the test program, yet the answer must be the framework library, not the
    // caller's file.
    const FileSystemPath framework = FileSystemPath::getModuleFileName();
    ASSERT_FALSE(framework.getString().empty());
    EXPECT_EQ(framework.getFileName().getString(), kFrameworkFile);
    EXPECT_TRUE(std::filesystem::is_regular_file(framework.getString())) << framework;
    // The address of a framework function has to lead to the same file as the call without an
    // address.
    EXPECT_EQ(
        FileSystemPath::getModuleFileName(addressOf(&nolt::plugin::getVersionInfo)).getString(),
        framework.getString());
    EXPECT_EQ(FileSystemPath::getModuleDirectory().getString(),
              framework.getParentPath().getString());
    // The framework has a folder of its own beside bin.
    const FileSystemPath noltapi = FileSystemPath::getModuleFileName(
        addressOf(static_cast<std::string (*)(std::int32_t)>(&toDecimalString)));
    EXPECT_EQ(framework.getParentPath().getFileName().getString(), "framework");
    EXPECT_EQ(framework.getParentPath().getParentPath().getString(),
              noltapi.getParentPath().getParentPath().getString());
}

// A framework library loaded under another file name searches its own directory, not the
// current one. Only where a second copy of the framework can share the process with the first
// one: an ELF copy would bind its data to the first copy's symbols.
TEST(FileSystemPath, WithoutAnAddressARenamedFrameworkLibraryNamesItsOwnFile) {
    if (!kWindows) {
        GTEST_SKIP() << "a second copy of the framework library would share the first one's data";
    }
    // Taken before the copy is loaded, as the value the last check returns to.
    const FileSystemPath original = FileSystemPath::getModuleFileName();
    ASSERT_EQ(original.getFileName().getString(), kFrameworkFile);
    const nolt::test::TempDir directory;
    const std::filesystem::path renamed = directory.path() / "umbenannt.dll";
    std::filesystem::copy_file(original.getString(), renamed);
    {
        // The block ends the life of copy before the last check, and before directory, declared
        // outside it, is destroyed.
        nolt::tools::SharedLib copy(FileSystemPath(renamed.string()), false);
        ASSERT_TRUE(copy.load()) << copy.getLastError();
        const std::string expected =
            FileSystemPath(renamed.string()).getCanonicalPath().getString();
        // Only the expected side was canonicalised, so the file name must come back in canonical
        // form by itself. The directory check below canonicalises both sides.
        EXPECT_EQ(FileSystemPath::getModuleFileName().getString(), expected);
        EXPECT_EQ(FileSystemPath::getModuleDirectory().getCanonicalPath().getString(),
                  FileSystemPath(directory.text()).getCanonicalPath().getString());
    }
    EXPECT_EQ(FileSystemPath::getModuleFileName().getString(), original.getString());
}

TEST(FileSystemPath, AnAddressInNoModuleGivesTheEmptyPath) {
    // Neither a local variable nor a heap block lies in a module's image. A static variable would
    // not do here, since it belongs to the program's own file.
    const int onTheStack = 0;
    const auto onTheHeap = std::make_unique<int>(0);
    for (const void* address :
         {static_cast<const void*>(&onTheStack), static_cast<const void*>(onTheHeap.get())}) {
        EXPECT_EQ(FileSystemPath::getModuleFileName(address).getString(), "");
        const FileSystemPath directory = FileSystemPath::getModuleDirectory(address);
        EXPECT_EQ(directory.getString(), "");
        // Once canonicalised, the empty result can no longer be told from a real directory,
        // because it turns into the current one.
        EXPECT_EQ(directory.getCanonicalPath().getString(),
                  FileSystemPath::getCurrentDirectory().getString());
    }
}

TEST(ToDecimalString, DigitsAndSignInTheClassicLocale) {
    const nolt::test::GroupingLocale grouping;
    // Must be created after grouping, since a stream takes up the global locale when it is
    // constructed.
    std::ostringstream grouped;
    grouped << 1234567;
    // Without a locale that really groups, the checks below would pass even if toDecimalString
    // followed the locale.
    ASSERT_EQ(grouped.str(), "1.234.567") << "the test locale does not group";

    // The smallest value has no positive counterpart in 32 bits, so a conversion that simply
    // negated it would overflow.
    const struct {
        std::int32_t value;
        const char* text;
    } signedCases[] = {
        {0, "0"},
        {-5, "-5"},
        {1234567, "1234567"},
        {2147483647, "2147483647"},
        {std::numeric_limits<std::int32_t>::min(), "-2147483648"},
    };
    for (const auto& c : signedCases) {
        EXPECT_EQ(toDecimalString(c.value), c.text);
    }
    // The last two values lie above the signed range; passed through std::int32_t they would come
    // out as -2147483648 and -1.
    const struct {
        std::uint32_t value;
        const char* text;
    } unsignedCases[] = {
        {0u, "0"},
        {1234567u, "1234567"},
        {2147483648u, "2147483648"},
        {4294967295u, "4294967295"},
    };
    for (const auto& c : unsignedCases) {
        EXPECT_EQ(toDecimalString(c.value), c.text);
    }
}
