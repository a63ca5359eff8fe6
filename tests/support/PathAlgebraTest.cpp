// The path algebra as pure functions, in both styles on every platform.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include <noltplugin/support/PathAlgebra.h>

namespace path = nolt::util::path;
using nolt::util::PathStyle;

namespace {

constexpr PathStyle W = PathStyle::windows;
constexpr PathStyle P = PathStyle::posix;

const char* styleName(PathStyle style) { return style == W ? "windows" : "posix"; }

struct UnaryCase {
    PathStyle style;
    std::string text;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const UnaryCase& c) {
    return out << styleName(c.style) << " [" << c.text << "] -> [" << c.expected << "]";
}

struct JoinCase {
    PathStyle style;
    std::string left;
    std::string right;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const JoinCase& c) {
    return out << styleName(c.style) << " [" << c.left << "] / [" << c.right << "] -> ["
               << c.expected << "]";
}

struct AbsoluteCase {
    std::string text;
    std::string currentDirectory;
    std::string expected;
};

std::ostream& operator<<(std::ostream& out, const AbsoluteCase& c) {
    return out << "[" << c.text << "] in [" << c.currentDirectory << "] -> [" << c.expected << "]";
}

}  // namespace

TEST(PathAlgebra, SeparatorsOnEntry) {
    const UnaryCase cases[] = {
        {W, "C:/plugins/x.dll", "C:\\plugins\\x.dll"},
        {W, "//server/share/a", "\\\\server\\share\\a"},
        {W, "a\\b/c", "a\\b\\c"},
        {W, "", ""},
        {P, "C:/plugins/x.dll", "C:/plugins/x.dll"},
        {P, "a\\b/c", "a\\b/c"},
        {P, "", ""},
    };
    for (const UnaryCase& c : cases) {
        EXPECT_EQ(path::normalizeSeparators(c.text, c.style), c.expected) << c;
    }
    EXPECT_EQ(path::separator(W), '\\');
    EXPECT_EQ(path::separator(P), '/');
}

TEST(PathAlgebra, Join) {
    const JoinCase cases[] = {
        {W, "C:\\a", "b", "C:\\a\\b"},
        {W, "C:\\a\\", "b", "C:\\a\\b"},
        {W, "C:\\a", "\\b", "C:\\a\\b"},
        {W, "", "b", "b"},
        {W, "C:\\a", "", "C:\\a"},
        {W, "", "", ""},
        // No separator is ever removed.
        {W, "C:\\a\\", "\\b", "C:\\a\\\\b"},
        {W, "C:", "b", "C:\\b"},
        {W, "C:\\a", "b/c", "C:\\a\\b/c"},
        {P, "/a", "b", "/a/b"},
        {P, "/a/", "b", "/a/b"},
        {P, "/a", "/b", "/a/b"},
        {P, "/a/", "/b", "/a//b"},
        {P, "", "b", "b"},
        {P, "/a", "", "/a"},
        {P, "/", "b", "/b"},
        // A backslash is an ordinary character in posix style.
        {P, "a\\", "b", "a\\/b"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(path::join(c.left, c.right, c.style), c.expected) << c;
    }
}

TEST(PathAlgebra, LeafName) {
    const UnaryCase cases[] = {
        {W, "C:\\a\\lib.dll", "lib.dll"},
        {W, "C:\\a\\", "."},
        {W, "C:\\", ""},
        {W, "lib", "lib"},
        {W, "", ""},
        {W, "C:lib.dll", "lib.dll"},
        {W, "C:", ""},
        {W, "\\", ""},
        {W, "\\a", "a"},
        {W, "\\a\\", "."},
        {W, "\\\\server\\share\\lib.dll", "lib.dll"},
        {W, "\\\\server\\share\\", "."},
        {W, "C:\\a\\..", ".."},
        {W, "C:\\a\\.", "."},
        {W, "C:\\a\\.hidden", ".hidden"},
        {W, "C:\\a\\archive.tar.gz", "archive.tar.gz"},
        {W, "C:\\a\\b\\\\", ""},
        {P, "/a/lib.so", "lib.so"},
        {P, "/a/", "."},
        {P, "/", ""},
        {P, "lib", "lib"},
        {P, "", ""},
        {P, "a\\b", "a\\b"},
        {P, "C:lib.so", "C:lib.so"},
        {P, "/a/..", ".."},
        {P, "/a/.hidden", ".hidden"},
    };
    for (const UnaryCase& c : cases) {
        EXPECT_EQ(path::leafName(c.text, c.style), c.expected) << c;
    }
}

TEST(PathAlgebra, ParentPath) {
    const UnaryCase cases[] = {
        {W, "C:\\A\\B\\lib.dll", "C:\\A\\B"},
        {W, "C:\\lib.dll", "C:\\"},
        {W, "C:\\A\\", "C:\\A"},
        {W, "C:\\", "C:\\"},
        {W, "lib.dll", ""},
        {W, "", ""},
        {W, "a\\b", "a"},
        {W, "C:lib.dll", "C:"},
        {W, "C:", "C:"},
        {W, "a\\c:d", "a\\c"},
        {W, "\\lib.dll", "\\"},
        {W, "\\", "\\"},
        {W, "\\\\server\\share\\a\\lib.dll", "\\\\server\\share\\a"},
        {W, "\\\\server\\share\\lib.dll", "\\\\server\\share\\"},
        {W, "\\\\server\\share\\", "\\\\server\\share\\"},
        {W, "\\\\server\\share", "\\\\server\\share"},
        // A server without a share is a root of its own; the "." that the algorithm appends to a
        // text ending in a separator never becomes part of the parent.
        {W, "\\\\server\\", "\\\\server\\"},
        {W, "\\\\a\\", "\\\\a\\"},
        {W, "\\\\\\\\", "\\\\\\\\"},
        {W, "\\\\\\\\\\", "\\\\\\\\"},
        {P, "/A/B/lib.so", "/A/B"},
        {P, "/lib.so", "/"},
        {P, "/A/", "/A"},
        {P, "/", "/"},
        {P, "lib.so", ""},
        {P, "", ""},
        {P, "a/b", "a"},
        {P, "C:\\A\\lib.so", ""},
        {P, "C:lib.so", ""},
        {P, "//server/share/lib.so", "//server/share"},
    };
    for (const UnaryCase& c : cases) {
        EXPECT_EQ(path::parentPath(c.text, c.style), c.expected) << c;
    }
}

TEST(PathAlgebra, LexicalAbsolutePosix) {
    const AbsoluteCase cases[] = {
        {"", "/w", "/w"},
        {"x", "/w", "/w/x"},
        {"sub/../x", "/w", "/w/x"},
        {"./x/.", "/w", "/w/x"},
        {"x/", "/w", "/w/x/"},
        {"..", "/w/v", "/w"},
        {"../../../x", "/w", "/x"},
        {"/../x", "/w", "/x"},
        {"/..", "/w", "/"},
        {"/", "/w", "/"},
        {"//a///b/", "/w", "/a/b/"},
        {"/a/b/../../", "/w", "/"},
        {"x", "/", "/x"},
        {"x", "/w/", "/w/x"},
        // Backslashes and colons are part of names; dots are only special as whole components.
        {"C:\\a\\..", "/w", "/w/C:\\a\\.."},
        {"a./...", "/w", "/w/a./..."},
        // Bytes are taken as they are.
        {"d\xC3\xA4t", "/w", "/w/d\xC3\xA4t"},
    };
    for (const AbsoluteCase& c : cases) {
        EXPECT_EQ(path::lexicalAbsolutePosix(c.text, c.currentDirectory), c.expected) << c;
    }
}

TEST(PathAlgebra, LexicalAbsoluteWindows) {
    const AbsoluteCase cases[] = {
        {"", "C:\\w", "C:\\w"},
        {".", "C:\\w", "C:\\w"},
        {".\\", "C:\\w", "C:\\w\\"},
        {"sub\\..\\x", "C:\\w", "C:\\w\\x"},
        {"sub/../x", "C:\\w", "C:\\w\\x"},
        {"..\\..\\..", "C:\\w", "C:\\"},
        {"C:\\..\\x", "Z:\\w", "C:\\x"},
        {"C:\\a\\..", "Z:\\w", "C:\\"},
        {"C:\\a\\.", "Z:\\w", "C:\\a"},
        {"C:\\a\\b\\..\\", "Z:\\w", "C:\\a\\"},
        {"C:\\a\\\\\\b", "Z:\\w", "C:\\a\\b"},
        {"c:\\x", "Z:\\w", "c:\\x"},
        // Drive-relative: the current directory only on its own drive.
        {"C:", "Z:\\w", "C:\\"},
        {"C:x", "Z:\\w", "C:\\x"},
        {"z:x", "Z:\\w", "Z:\\w\\x"},
        // Rooted: the current directory's root.
        {"\\", "Z:\\w", "Z:\\"},
        {"\\..\\x", "Z:\\w", "Z:\\x"},
        {"\\x", "\\\\server\\share\\w", "\\\\server\\share\\x"},
        {"..\\..", "\\\\server\\share\\w", "\\\\server\\share\\"},
        // Shares are roots.
        {"\\\\server", "C:\\w", "\\\\server"},
        {"\\\\server\\", "C:\\w", "\\\\server\\"},
        {"\\\\server\\share", "C:\\w", "\\\\server\\share"},
        {"\\\\server\\share\\", "C:\\w", "\\\\server\\share\\"},
        {"\\\\server\\share\\..", "C:\\w", "\\\\server\\share\\"},
        {"\\\\server\\share\\a\\..\\b", "C:\\w", "\\\\server\\share\\b"},
        {"//server/share/./a", "C:\\w", "\\\\server\\share\\a"},
        // A prefixed text is folded behind its drive.
        {"\\\\?\\C:\\a\\..\\b", "Z:\\w", "\\\\?\\C:\\b"},
        {"\\\\.\\C:\\a", "Z:\\w", "\\\\.\\C:\\a"},
        {"x\\d\xE4t", "C:\\w", "C:\\w\\x\\d\xE4t"},
    };
    for (const AbsoluteCase& c : cases) {
        EXPECT_EQ(path::lexicalAbsoluteWindows(c.text, c.currentDirectory), c.expected) << c;
    }
}

TEST(PathAlgebra, LexicalAbsoluteOfLongPaths) {
    std::string windowsLong = "C:\\";
    std::string posixLong = "/";
    std::string windowsExpected = "C:\\";
    std::string posixExpected = "/";
    for (int i = 0; i < 60; ++i) {
        const std::string component = "component" + std::to_string(i);
        windowsLong += component + "\\skipped\\..\\";
        posixLong += component + "/skipped/../";
        windowsExpected += component + "\\";
        posixExpected += component + "/";
    }
    windowsLong += "lib.dll";
    posixLong += "lib.so";
    windowsExpected += "lib.dll";
    posixExpected += "lib.so";
    ASSERT_GT(windowsExpected.size(), 600u);
    EXPECT_EQ(path::lexicalAbsoluteWindows(windowsLong, "Z:\\w"), windowsExpected);
    EXPECT_EQ(path::lexicalAbsolutePosix(posixLong, "/w"), posixExpected);
}
