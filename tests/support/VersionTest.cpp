/*
 * Tests how Version turns text or four numbers into 16-bit components, prints them and compares
 * them. Two tables drive the parameterized tests: one gives the components and printed form for
 * each text, the other the expected order of two texts. Parsing may keep more than four
 * components, but printing and comparing use just the first four. Single tests cover null and
 * embedded zero bytes, numbers above the signed range, copying and moving, and a global locale
 * that groups digits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <noltplugin/support/Version.h>

#include "testkit/GroupingLocale.h"

using nolt::util::Version;

namespace {

struct ParseCase {
    const char* text;
    // May hold more than four entries, since parsing keeps extra components; shorter texts are
    // filled up with zeros to four.
    std::vector<std::int16_t> components;
    const char* printed;
};

// Each run of digits is a component and everything else separates. A run above 32767 ends the
// parsing: in 38, 4, 65535, 1 the first two are kept, the final 1 is never read, and zeros fill
// the rest.
const ParseCase kParseCases[] = {
    {"38, 4, 2, 0", {38, 4, 2, 0}, "38, 4, 2, 0"},
    {"38.4.2.0", {38, 4, 2, 0}, "38, 4, 2, 0"},
    {"38,4,2,0,7", {38, 4, 2, 0, 7}, "38, 4, 2, 0"},
    {"38, 4, 2", {38, 4, 2, 0}, "38, 4, 2, 0"},
    {"", {0, 0, 0, 0}, "0, 0, 0, 0"},
    {"keine Ziffern", {0, 0, 0, 0}, "0, 0, 0, 0"},
    {"38, 4, 65535, 1", {38, 4, 0, 0}, "38, 4, 0, 0"},
    {"x38-4", {38, 4, 0, 0}, "38, 4, 0, 0"},
    {"32767", {32767, 0, 0, 0}, "32767, 0, 0, 0"},
    {"32768", {0, 0, 0, 0}, "0, 0, 0, 0"},
    {"1, 2, 3, 4, 5, 6", {1, 2, 3, 4, 5, 6}, "1, 2, 3, 4"},
    // Runs of separators give no empty components; signs are separators too.
    {",, 1 ,,.. 2..", {1, 2, 0, 0}, "1, 2, 0, 0"},
    {"-1, +2", {1, 2, 0, 0}, "1, 2, 0, 0"},
    // Bytes outside ASCII separate like any other non-digit.
    {"38\xC2\xA7"
     "4\xFF"
     "2",
     {38, 4, 2, 0},
     "38, 4, 2, 0"},
    // Leading zeros are allowed however many there are.
    {"0000000000000038, 04", {38, 4, 0, 0}, "38, 4, 0, 0"},
    {"00000000000000000000000000000000000000032767", {32767, 0, 0, 0}, "32767, 0, 0, 0"},
    {"0, 00, 000", {0, 0, 0, 0}, "0, 0, 0, 0"},
    // Values that would wrap in 16 bits still fail instead of giving 0 or a small number.
    {"7, 65536", {7, 0, 0, 0}, "7, 0, 0, 0"},
    {"7, 98304, 1", {7, 0, 0, 0}, "7, 0, 0, 0"},
    {"1, 100000000000000000000000000, 3", {1, 0, 0, 0}, "1, 0, 0, 0"},
    // A failure after four components keeps the four and drops the rest.
    {"1, 2, 3, 4, 5, 40000, 7", {1, 2, 3, 4, 5}, "1, 2, 3, 4"},
};

// Adds nothing of its own; it ties the parse table to the test below, which runs once per row.
class VersionParse : public testing::TestWithParam<ParseCase> {};

}  // namespace

TEST_P(VersionParse, BothTextConstructorsGiveTheComponentsAndTextForm) {
    const ParseCase& c = GetParam();
    const Version fromString{std::string(c.text)};
    const Version fromPointer{c.text};
    EXPECT_EQ(fromString.getComponents(), c.components);
    EXPECT_EQ(fromPointer.getComponents(), c.components);
    EXPECT_EQ(fromString.toString(), c.printed);
    std::ostringstream streamed;
    // Uses the pointer-built object, so both constructors and both ways of printing are covered by
    // each row.
    streamed << fromPointer;
    EXPECT_EQ(streamed.str(), c.printed);
}

INSTANTIATE_TEST_SUITE_P(Texts, VersionParse, testing::ValuesIn(kParseCases));

namespace {

struct CompareCase {
    const char* left;
    const char* right;
    // The exact result of compare, which is -1, 0 or 1 and not just any negative or positive
    // number.
    int expected;
};

// The texts are parsed first, so rows can be equal or ordered in unexpected ways: 32767 beats
// 32768, because the latter is out of range and parses to four zeros.
const CompareCase kCompareCases[] = {
    {"38, 4, 2, 0", "38, 4, 2, 0", 0},
    {"38, 4, 2, 0", "38.4.2.0", 0},
    {"38, 4, 2, 0", "38,4,2,0,7", 0},
    {"38, 4, 2", "38, 4, 2, 0", 0},
    {"", "0.0.0.0", 0},
    {"keine Ziffern", "", 0},
    {"1, 10, 0, 0", "1, 9, 0, 0", 1},
    {"2023, 38, 4, 2", "38, 4, 2, 0", 1},
    {"38, 4, 65535, 1", "38, 4", 0},
    {"x38-4", "38, 4, 0, 0", 0},
    {"32767", "32768", 1},
    // Only the first four components take part.
    {"1, 2, 3, 4, 9", "1, 2, 3, 4, 1", 0},
    {"1, 2, 3, 4", "1, 2, 3, 5", -1},
    {"1, 2, 4, 0", "1, 2, 3, 9", 1},
    {"2, 0, 0, 0", "1, 32767, 32767, 32767", 1},
};

class VersionCompare : public testing::TestWithParam<CompareCase> {};

}  // namespace

TEST_P(VersionCompare, CompareAndAllSixOperatorsAgreeInBothDirections) {
    const CompareCase& c = GetParam();
    const Version left(c.left);
    const Version right(c.right);
    // Derives all six operators from the one expected number, so an operator that disagrees with
    // compare fails on its own line.
    const auto check = [](const Version& a, const Version& b, int expected) {
        EXPECT_EQ(Version::compare(a, b), expected);
        EXPECT_EQ(a == b, expected == 0);
        EXPECT_EQ(a != b, expected != 0);
        EXPECT_EQ(a < b, expected == -1);
        EXPECT_EQ(a <= b, expected != 1);
        EXPECT_EQ(a > b, expected == 1);
        EXPECT_EQ(a >= b, expected != -1);
    };
    {
        SCOPED_TRACE("left against right");
        check(left, right, c.expected);
    }
    {
        SCOPED_TRACE("right against left");
        // Swapping the sides must flip the sign, while 0 stays 0, so each pair is listed in one
        // direction only.
        check(right, left, -c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Pairs, VersionCompare, testing::ValuesIn(kCompareCases));

TEST(Version, DefaultAndNullPointerGiveFourZeros) {
    const std::vector<std::int16_t> zeros{0, 0, 0, 0};
    EXPECT_EQ(Version().getComponents(), zeros);
    // The cast picks the pointer constructor; null is accepted there and gives the same zeros as
    // no argument.
    EXPECT_EQ(Version(static_cast<const char*>(nullptr)).getComponents(), zeros);
    EXPECT_EQ(Version().toString(), "0, 0, 0, 0");
}

TEST(Version, StringConstructorReadsPastAnEmbeddedNulWherePointerStops) {
    // The literal is split because \02 would be read as a single octal escape. The explicit length
    // 3 keeps the zero byte and the 2 behind it.
    const std::string text(
        "1\0"
        "2",
        3);
    // In a std::string the zero byte is one more separator, so 1 and 2 are both found; through the
    // pointer the text ends after the 1.
    EXPECT_EQ(Version(text).getComponents(), (std::vector<std::int16_t>{1, 2, 0, 0}));
    EXPECT_EQ(Version(text.c_str()).getComponents(), (std::vector<std::int16_t>{1, 0, 0, 0}));
}

TEST(Version, FourNumberConstructorStoresExactlyTheseComponents) {
    const Version v(38, 4, 2, 0);
    EXPECT_EQ(v.getComponents(), (std::vector<std::int16_t>{38, 4, 2, 0}));
    EXPECT_EQ(v, Version("38, 4, 2, 0"));
    EXPECT_EQ(v.toString(), "38, 4, 2, 0");
    // The first component decides: 2023 is greater than 38, whatever follows.
    EXPECT_GT(Version(2023, 38, 4, 2), v);
}

TEST(Version, FourNumberConstructorKeepsValuesAbove32767AsSigned16Bit) {
    const Version high(40000, 0, 0, 65535);
    // The stored value is the number less 65536: 40000 becomes -25536 and 65535 becomes -1. Text
    // cannot produce these, since parsing stops at values above 32767.
    EXPECT_EQ(high.getComponents(), (std::vector<std::int16_t>{-25536, 0, 0, -1}));
    EXPECT_EQ(high.toString(), "-25536, 0, 0, -1");
    // Compared as signed numbers, as the components are stored.
    EXPECT_LT(high, Version(1, 0, 0, 0));
}

TEST(Version, CopiesAreIndependentAndMovedFromVersionsStayComparable) {
    Version original("1, 2, 3, 4, 5");
    const Version copy(original);
    // Assigning to the original must leave the copy alone, including its fifth component.
    original = Version("9");
    EXPECT_EQ(copy.getComponents(), (std::vector<std::int16_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(original.getComponents(), (std::vector<std::int16_t>{9, 0, 0, 0}));

    Version source("7, 8");
    const Version target(std::move(source));
    EXPECT_EQ(target, Version("7, 8"));
    // Moving copies, so the source keeps its four components and compare stays in bounds.
    EXPECT_GE(source.getComponents().size(), 4U);  // NOLINT(bugprone-use-after-move)
    // Equal, not merely comparable: the source still holds the values it had before the move.
    EXPECT_EQ(Version::compare(source, target), 0);
}

TEST(Version, TextFormIgnoresAGroupingGlobalLocale) {
    // Must exist before the streams below are built, because a stream takes the global locale at
    // its construction.
    const nolt::test::GroupingLocale grouping;
    std::ostringstream check;
    check << 12345;
    // Proves that the locale really groups digits; without that, the checks below would pass even
    // if Version used the locale.
    ASSERT_EQ(check.str(), "12.345") << "the test locale must group";

    const Version v("12345, 32767");
    EXPECT_EQ(v.getComponents(), (std::vector<std::int16_t>{12345, 32767, 0, 0}));
    // With the grouping applied this would read 12.345, 32.767, 0, 0, and the dots would parse as
    // separators.
    EXPECT_EQ(v.toString(), "12345, 32767, 0, 0");
    std::ostringstream streamed;
    // This stream carries the grouping locale itself, so the output operator has to write the
    // digits without using it.
    streamed << v;
    EXPECT_EQ(streamed.str(), "12345, 32767, 0, 0");
}
