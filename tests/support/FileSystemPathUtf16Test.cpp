// Conversions between paths and UTF-16: the long-path form for the wide file functions, names
// back into the file-API code page, and their failures.
#include <gtest/gtest.h>

#include "testkit/NativeStyle.h"

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>
#include <noltplugin/support/PathAlgebra.h>

using nolt::exception::NoltException;
using nolt::util::FileSystemPath;
using nolt::util::kNativePathStyle;
using nolt::util::PathStyle;
using nolt::util::toDecimalString;
namespace path = nolt::util::path;

using nolt::test::kWindows;
using nolt::test::native;

namespace {

const std::string kSep(1, path::separator(kNativePathStyle));
const std::u16string kLongPathPrefix = kWindows ? u"\\\\?\\" : u"";

const char* const kMissingCharacter =
    "Unicode-Pfad enthaelt Zeichen, die in der FileAPI-Codepage nicht vorhanden sind";

std::u16string widen(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// The converted text without its terminating zero, after checking that it has exactly one at
// the end.
std::u16string text(const std::vector<char16_t>& utf16) {
    EXPECT_FALSE(utf16.empty());
    if (utf16.empty()) {
        return std::u16string();
    }
    EXPECT_EQ(utf16.back(), u'\0');
    const std::u16string result(utf16.begin(), utf16.end() - 1);
    EXPECT_EQ(result.find(u'\0'), std::u16string::npos);
    return result;
}

template <typename Function>
NoltException thrownBy(Function function) {
    try {
        function();
    } catch (const NoltException& e) {
        return e;
    }
    ADD_FAILURE() << "no NoltException was thrown";
    return NoltException(NOLT_OK, "");
}

}  // namespace

TEST(ToUtf16, CanonicalFormWithTheLongPathPrefix) {
    const std::string cwd = FileSystemPath::getCurrentDirectory().getString();
    struct Case {
        std::string path;
        std::string expected;
    };
    const std::vector<Case> windowsCases = {
        {"C:\\w\\x", "\\\\?\\C:\\w\\x"},
        {"C:/w/sub/../x", "\\\\?\\C:\\w\\x"},
        {"x", "\\\\?\\" + cwd + "\\x"},
        // Paths that begin with two backslashes stay as they are, after canonicalising.
        {"\\\\server\\share\\a\\..\\x", "\\\\server\\share\\x"},
        {"\\\\?\\C:\\w\\x", "\\\\?\\C:\\w\\x"},
    };
    const std::vector<Case> posixCases = {
        {"/w/x", "/w/x"},
        {"/w/sub/../x", "/w/x"},
        {"x", cwd + "/x"},
        {"\\\\server\\share", cwd + "/\\\\server\\share"},
    };
    for (const Case& c : kWindows ? windowsCases : posixCases) {
        EXPECT_EQ(text(FileSystemPath(c.path).toUtf16()), widen(c.expected)) << c.path;
    }
}

TEST(ToUtf16, EmptyPathIsTheCurrentDirectory) {
    EXPECT_EQ(text(FileSystemPath().toUtf16()),
              kLongPathPrefix + widen(FileSystemPath::getCurrentDirectory().getString()));
}

TEST(ToUtf16, LongPaths) {
    std::string plain = native("C:", "");
    std::string withDetours = plain;
    for (int i = 0; i < 60; ++i) {
        const std::string component = kSep + "component" + std::to_string(i);
        plain += component;
        withDetours += component + kSep + "skipped" + kSep + "..";
    }
    ASSERT_GT(plain.size(), 700u);
    EXPECT_EQ(text(FileSystemPath(withDetours).toUtf16()), kLongPathPrefix + widen(plain));
    if (kWindows) {
        const std::string share = "\\\\server\\share" + plain.substr(2);
        EXPECT_EQ(text(FileSystemPath(share).toUtf16()), widen(share));
    }
}

TEST(ToUtf16, NonAsciiNames) {
    const std::u16string name = u"d\u00e4t";
    // The name's bytes in the file-API code page (Windows) or in UTF-8 (POSIX).
    const std::string bytes = FileSystemPath::fromUtf16(name.c_str());
    ASSERT_FALSE(bytes.empty());
    const std::string cwd = FileSystemPath::getCurrentDirectory().getString();
    const std::u16string converted = text(FileSystemPath(cwd + kSep + bytes).toUtf16());
    EXPECT_EQ(converted, kLongPathPrefix + widen(cwd) + widen(kSep) + name);

    if (!kWindows) {
        // Characters beyond the basic plane become surrogate pairs.
        EXPECT_EQ(text(FileSystemPath("/d\xC3\xA4t/\xF0\x9F\x98\x80").toUtf16()),
                  u"/d\u00e4t/\U0001F600");
        EXPECT_EQ(text(FileSystemPath("/\xE2\x82\xAC\xEF\xBF\xBF").toUtf16()), u"/\u20ac\uffff");
    }
}

TEST(ToUtf16, InvalidUtf8FailsWithTheCallersText) {
    if (kWindows) {
        GTEST_SKIP() << "the Windows code pages give every byte a UTF-16 form";
    }
    const char* const cases[] = {
        "x\xFF",              // never a UTF-8 byte
        "x\x80",              // continuation without a lead byte
        "x\xC3",              // sequence cut off at the end
        "x\xC3x",             // lead byte without continuation
        "x\xC0\xAF",          // overlong '/'
        "x\xE0\x80\xAF",      // overlong, three bytes
        "x\xF0\x80\x80\xAF",  // overlong, four bytes
        "x\xED\xA0\x80",      // a surrogate
        "x\xF4\x90\x80\x80",  // beyond U+10FFFF
        "x\xF5\x80\x80\x80",  // lead byte beyond U+10FFFF
    };
    for (const char* name : cases) {
        // Thrown inside noltapi, caught here by type.
        const NoltException e = thrownBy([&] { FileSystemPath(name).toUtf16(); });
        EXPECT_EQ(e.getFehlercode(), 610001001) << name;
        EXPECT_EQ(e.getFehlertext(), std::string("Fehler bei der Pfadkonvertierung von ") + name +
                                         " nach UTF-16, Systemfehlercode " +
                                         toDecimalString(static_cast<std::int32_t>(EILSEQ)));
    }
}

TEST(FromUtf16, NullAndEmpty) {
    EXPECT_EQ(FileSystemPath::fromUtf16(nullptr), "");
    EXPECT_EQ(FileSystemPath::fromUtf16(u""), "");
    EXPECT_EQ(FileSystemPath::fromUtf16(u"C:\\plugins\\x.dll"), "C:\\plugins\\x.dll");
}

TEST(FromUtf16, Utf8OnPosix) {
    if (kWindows) {
        GTEST_SKIP() << "names are in the file-API code page on Windows";
    }
    EXPECT_EQ(FileSystemPath::fromUtf16(u"d\u00e4t"), "d\xC3\xA4t");
    EXPECT_EQ(FileSystemPath::fromUtf16(u"\u20ac\U0001F600"), "\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(FileSystemPath::fromUtf16(u"\u07ff\u0800\uffff"), "\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF");
}

// Cyrillic, CJK, Thai and Hebrew: no single-byte or double-byte code page holds all four. If the
// file-API code page does (UTF-8), the conversion must be lossless instead.
TEST(FromUtf16, CharactersTheCodePageLacks) {
    const std::u16string name = u"x\u0416\u6f22\u0e01\u05d0";
    std::string bytes;
    try {
        bytes = FileSystemPath::fromUtf16(name.c_str());
    } catch (const NoltException& e) {
        EXPECT_EQ(e.getFehlercode(), 610001014);
        EXPECT_EQ(e.getFehlertext(), kMissingCharacter);
        return;
    }
    const std::string cwd = FileSystemPath::getCurrentDirectory().getString();
    EXPECT_EQ(text(FileSystemPath(cwd + kSep + bytes).toUtf16()),
              kLongPathPrefix + widen(cwd) + widen(kSep) + name)
        << "characters were replaced";
}

TEST(FromUtf16, LoneSurrogatesHaveNoForm) {
    const std::u16string cases[] = {
        std::u16string(u"a") + char16_t(0xD800),
        std::u16string(u"a") + char16_t(0xDC00) + u"b",
        std::u16string(u"a") + char16_t(0xD83D) + u"b",
        std::u16string(1, char16_t(0xDBFF)) + char16_t(0xD800),
    };
    for (const std::u16string& name : cases) {
        const NoltException e = thrownBy([&] { FileSystemPath::fromUtf16(name.c_str()); });
        EXPECT_EQ(e.getFehlercode(), 610001014);
        EXPECT_EQ(e.getFehlertext(), kMissingCharacter);
    }
}
