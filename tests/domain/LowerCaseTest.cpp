// Lower-casing of UTF-8 texts: the mapped letters, the byte-level behaviour on valid and invalid
// UTF-8, and the comparison that lower-cases only as far as it needs to.
#include <noltplugin/domain/LowerCase.h>

#include <gtest/gtest.h>

#include <cctype>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using nolt::util::compareLowerUtf8;
using nolt::util::lowerUtf8InPlace;
using nolt::util::toLowerCodePoint;
using nolt::util::toLowerUtf8;

// The 198 mapped letters with their simple lower-case partners, taken from the Unicode character
// database independently of the implementation's runs.
const std::map<char32_t, char32_t> kExpectedPairs = {
    {0x0041, 0x0061}, {0x0042, 0x0062}, {0x0043, 0x0063}, {0x0044, 0x0064}, {0x0045, 0x0065},
    {0x0046, 0x0066}, {0x0047, 0x0067}, {0x0048, 0x0068}, {0x0049, 0x0069}, {0x004A, 0x006A},
    {0x004B, 0x006B}, {0x004C, 0x006C}, {0x004D, 0x006D}, {0x004E, 0x006E}, {0x004F, 0x006F},
    {0x0050, 0x0070}, {0x0051, 0x0071}, {0x0052, 0x0072}, {0x0053, 0x0073}, {0x0054, 0x0074},
    {0x0055, 0x0075}, {0x0056, 0x0076}, {0x0057, 0x0077}, {0x0058, 0x0078}, {0x0059, 0x0079},
    {0x005A, 0x007A}, {0x00C0, 0x00E0}, {0x00C1, 0x00E1}, {0x00C2, 0x00E2}, {0x00C3, 0x00E3},
    {0x00C4, 0x00E4}, {0x00C5, 0x00E5}, {0x00C6, 0x00E6}, {0x00C7, 0x00E7}, {0x00C8, 0x00E8},
    {0x00C9, 0x00E9}, {0x00CA, 0x00EA}, {0x00CB, 0x00EB}, {0x00CC, 0x00EC}, {0x00CD, 0x00ED},
    {0x00CE, 0x00EE}, {0x00CF, 0x00EF}, {0x00D0, 0x00F0}, {0x00D1, 0x00F1}, {0x00D2, 0x00F2},
    {0x00D3, 0x00F3}, {0x00D4, 0x00F4}, {0x00D5, 0x00F5}, {0x00D6, 0x00F6}, {0x00D8, 0x00F8},
    {0x00D9, 0x00F9}, {0x00DA, 0x00FA}, {0x00DB, 0x00FB}, {0x00DC, 0x00FC}, {0x00DD, 0x00FD},
    {0x00DE, 0x00FE}, {0x0100, 0x0101}, {0x0102, 0x0103}, {0x0104, 0x0105}, {0x0106, 0x0107},
    {0x010A, 0x010B}, {0x010C, 0x010D}, {0x010E, 0x010F}, {0x0110, 0x0111}, {0x0112, 0x0113},
    {0x0114, 0x0115}, {0x0116, 0x0117}, {0x0118, 0x0119}, {0x011A, 0x011B}, {0x011E, 0x011F},
    {0x0120, 0x0121}, {0x0122, 0x0123}, {0x0126, 0x0127}, {0x0128, 0x0129}, {0x012A, 0x012B},
    {0x012C, 0x012D}, {0x012E, 0x012F}, {0x0134, 0x0135}, {0x0136, 0x0137}, {0x0139, 0x013A},
    {0x013B, 0x013C}, {0x013D, 0x013E}, {0x013F, 0x0140}, {0x0141, 0x0142}, {0x0143, 0x0144},
    {0x0145, 0x0146}, {0x0147, 0x0148}, {0x014A, 0x014B}, {0x014C, 0x014D}, {0x014E, 0x014F},
    {0x0150, 0x0151}, {0x0152, 0x0153}, {0x0154, 0x0155}, {0x0156, 0x0157}, {0x0158, 0x0159},
    {0x015A, 0x015B}, {0x015E, 0x015F}, {0x0160, 0x0161}, {0x0162, 0x0163}, {0x0164, 0x0165},
    {0x0166, 0x0167}, {0x0168, 0x0169}, {0x016A, 0x016B}, {0x016E, 0x016F}, {0x0170, 0x0171},
    {0x0172, 0x0173}, {0x0174, 0x0175}, {0x0176, 0x0177}, {0x0178, 0x00FF}, {0x0179, 0x017A},
    {0x017B, 0x017C}, {0x017D, 0x017E}, {0x018F, 0x0259}, {0x01A0, 0x01A1}, {0x01AF, 0x01B0},
    {0x01B7, 0x0292}, {0x01CD, 0x01CE}, {0x01CF, 0x01D0}, {0x01D1, 0x01D2}, {0x01D3, 0x01D4},
    {0x01DE, 0x01DF}, {0x01E4, 0x01E5}, {0x01E6, 0x01E7}, {0x01E8, 0x01E9}, {0x01EA, 0x01EB},
    {0x01EC, 0x01ED}, {0x01EE, 0x01EF}, {0x01F4, 0x01F5}, {0x01FA, 0x01FB}, {0x01FC, 0x01FD},
    {0x01FE, 0x01FF}, {0x0218, 0x0219}, {0x021A, 0x021B}, {0x021E, 0x021F}, {0x022A, 0x022B},
    {0x022E, 0x022F}, {0x0230, 0x0231}, {0x0232, 0x0233}, {0x1E02, 0x1E03}, {0x1E0A, 0x1E0B},
    {0x1E10, 0x1E11}, {0x1E1E, 0x1E1F}, {0x1E20, 0x1E21}, {0x1E24, 0x1E25}, {0x1E26, 0x1E27},
    {0x1E30, 0x1E31}, {0x1E40, 0x1E41}, {0x1E44, 0x1E45}, {0x1E56, 0x1E57}, {0x1E60, 0x1E61},
    {0x1E62, 0x1E63}, {0x1E6A, 0x1E6B}, {0x1E80, 0x1E81}, {0x1E82, 0x1E83}, {0x1E84, 0x1E85},
    {0x1E8C, 0x1E8D}, {0x1E8E, 0x1E8F}, {0x1E90, 0x1E91}, {0x1E92, 0x1E93}, {0x1E9E, 0x00DF},
    {0x1EA0, 0x1EA1}, {0x1EA2, 0x1EA3}, {0x1EA4, 0x1EA5}, {0x1EA6, 0x1EA7}, {0x1EAA, 0x1EAB},
    {0x1EAE, 0x1EAF}, {0x1EB0, 0x1EB1}, {0x1EB2, 0x1EB3}, {0x1EB4, 0x1EB5}, {0x1EB6, 0x1EB7},
    {0x1EB8, 0x1EB9}, {0x1EBA, 0x1EBB}, {0x1EBC, 0x1EBD}, {0x1EBE, 0x1EBF}, {0x1EC0, 0x1EC1},
    {0x1EC4, 0x1EC5}, {0x1EC6, 0x1EC7}, {0x1EC8, 0x1EC9}, {0x1ECA, 0x1ECB}, {0x1ECC, 0x1ECD},
    {0x1ECE, 0x1ECF}, {0x1ED0, 0x1ED1}, {0x1ED2, 0x1ED3}, {0x1ED6, 0x1ED7}, {0x1ED8, 0x1ED9},
    {0x1EDA, 0x1EDB}, {0x1EDC, 0x1EDD}, {0x1EE4, 0x1EE5}, {0x1EE6, 0x1EE7}, {0x1EE8, 0x1EE9},
    {0x1EEA, 0x1EEB}, {0x1EEC, 0x1EED}, {0x1EEE, 0x1EEF}, {0x1EF0, 0x1EF1}, {0x1EF2, 0x1EF3},
    {0x1EF4, 0x1EF5}, {0x1EF6, 0x1EF7}, {0x1EF8, 0x1EF9},
};

std::string utf8(char32_t code) {
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

int sign(int value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

// compareLowerUtf8, and every other form of it that the build has for this processor checked
// against it: the forms must agree on every pair.
int compareInEveryForm(const std::string& a, const std::string& b) {
    static const auto forms = nolt::util::testCompareLowerForms();
    const int result = compareLowerUtf8(a, b);
    for (std::size_t form = 0; form < forms.size(); ++form) {
        EXPECT_EQ(forms[form](a, b), result)
            << "form " << form << ": " << ::testing::PrintToString(a) << " vs "
            << ::testing::PrintToString(b);
    }
    return result;
}

// The plain definition: lower-case both, then compare as unsigned bytes.
int referenceCompare(const std::string& a, const std::string& b) {
    return sign(toLowerUtf8(a).compare(toLowerUtf8(b)));
}

TEST(LowerCaseMapping, MapsExactlyTheListedLettersInTheBasicPlane) {
    ASSERT_EQ(kExpectedPairs.size(), 198u);
    std::size_t mapped = 0;
    for (char32_t code = 0; code < 0x10000; ++code) {
        const auto expected = kExpectedPairs.find(code);
        const char32_t lower = toLowerCodePoint(code);
        if (expected != kExpectedPairs.end()) {
            EXPECT_EQ(lower, expected->second) << std::hex << "U+" << code;
        } else {
            EXPECT_EQ(lower, code) << std::hex << "U+" << code;
        }
        mapped += lower != code ? 1 : 0;
    }
    EXPECT_EQ(mapped, 198u);
}

TEST(LowerCaseMapping, LowerCasesEveryMappedLetterAsUtf8) {
    for (const auto& pair : kExpectedPairs) {
        const std::string upper = "x" + utf8(pair.first) + "Y";
        EXPECT_EQ(toLowerUtf8(upper), "x" + utf8(pair.second) + "y")
            << std::hex << "U+" << pair.first;
    }
}

TEST(LowerCaseMapping, ComparisonTreatsEveryMappedLetterAsItsPartner) {
    for (const auto& pair : kExpectedPairs) {
        const std::string upper = "x" + utf8(pair.first) + "Y";
        const std::string lower = "x" + utf8(pair.second) + "y";
        EXPECT_EQ(compareInEveryForm(upper, lower), 0) << std::hex << "U+" << pair.first;
        EXPECT_EQ(compareInEveryForm(utf8(pair.first), utf8(pair.second)), 0)
            << std::hex << "U+" << pair.first;
    }
}

TEST(LowerCaseMapping, LeavesEveryOtherCharacterUnchangedAsUtf8) {
    for (char32_t code = 0x80; code < 0x10000; ++code) {
        if ((code >= 0xD800 && code <= 0xDFFF) || kExpectedPairs.count(code) != 0) {
            continue;
        }
        const std::string text = utf8(code);
        ASSERT_EQ(toLowerUtf8(text), text) << std::hex << "U+" << code;
    }
}

struct LowerCase {
    const char* name;
    std::string input;
    std::string expected;
};

class LowerCaseText : public ::testing::TestWithParam<LowerCase> {};

TEST_P(LowerCaseText, GivesTheExpectedBytes) {
    const LowerCase& c = GetParam();
    EXPECT_EQ(toLowerUtf8(c.input), c.expected);
    std::string inPlace = c.input;
    EXPECT_EQ(lowerUtf8InPlace(inPlace), c.input != c.expected);
    EXPECT_EQ(inPlace, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LowerCaseText,
    ::testing::Values(LowerCase{"empty", "", ""},
                      LowerCase{"ascii", "AntraegeRechteLoeschen", "antraegerechteloeschen"},
                      LowerCase{"asciiBorders", "@AZ[`az{", "@az[`az{"},
                      LowerCase{"umlauts", "\xC3\x84\xC3\x96\xC3\x9C", "\xC3\xA4\xC3\xB6\xC3\xBC"},
                      LowerCase{"timesSignStays", "\xC3\x97", "\xC3\x97"},
                      LowerCase{"capitalSharpSShrinks",
                                "STRA\xE1\xBA\x9E"
                                "E",
                                "stra\xC3\x9F"
                                "e"},
                      LowerCase{"excludedDottedI", "\xC4\xB0", "\xC4\xB0"},
                      LowerCase{"excludedCCircumflex", "\xC4\x88", "\xC4\x88"},
                      LowerCase{"yDiaeresisToLatin1", "\xC5\xB8", "\xC3\xBF"},
                      LowerCase{"schwa", "\xC6\x8F", "\xC9\x99"},
                      LowerCase{"greekStays", "\xCE\xA3", "\xCE\xA3"},
                      LowerCase{"fourByteStays",
                                "\xF0\x9F\x98\x80"
                                "A",
                                "\xF0\x9F\x98\x80"
                                "a"},
                      LowerCase{"embeddedZero", std::string("A\0B", 3), std::string("a\0b", 3)},
                      LowerCase{"loneLead", "\xC3", "\xC3"},
                      LowerCase{"leadBeforeAscii",
                                "\xC3"
                                "A",
                                "\xC3"
                                "a"},
                      LowerCase{"loneContinuation",
                                "\x84"
                                "A",
                                "\x84"
                                "a"},
                      LowerCase{"overlongTwoByte", "\xC1\x81", "\xC1\x81"},
                      LowerCase{"overlongThreeByte", "\xE0\x81\x81", "\xE0\x81\x81"},
                      LowerCase{"surrogate", "\xED\xA0\x80", "\xED\xA0\x80"},
                      LowerCase{"truncatedThreeByte", "\xE1\xBA", "\xE1\xBA"},
                      LowerCase{"brokenLeadThenLetter", "\xE1\xC3\x84", "\xE1\xC3\xA4"},
                      LowerCase{"brokenSharpSThenLetter",
                                "\xE1\xBA"
                                "A",
                                "\xE1\xBA"
                                "a"}),
    [](const ::testing::TestParamInfo<LowerCase>& info) { return std::string(info.param.name); });

TEST(LowerCaseInPlace, KeepsTheBufferWhenNothingIsMapped) {
    std::string text(200, 'x');
    text += "\xC3\xA4\xE2\x82\xAC";
    const std::string original = text;
    const char* const data = text.data();
    const std::size_t capacity = text.capacity();
    EXPECT_FALSE(lowerUtf8InPlace(text));
    EXPECT_EQ(text, original);
    EXPECT_EQ(text.data(), data);
    EXPECT_EQ(text.capacity(), capacity);
}

TEST(LowerCaseInPlace, ShrinksInTheSameBuffer) {
    std::string text(200, 'X');
    text += "\xE1\xBA\x9E\xE1\xBA\x9E";
    const char* const data = text.data();
    EXPECT_TRUE(lowerUtf8InPlace(text));
    EXPECT_EQ(text, std::string(200, 'x') + "\xC3\x9F\xC3\x9F");
    EXPECT_EQ(text.data(), data);
}

struct Comparison {
    std::string a;
    std::string b;
    int expected;
};

class LowerCaseComparison : public ::testing::TestWithParam<Comparison> {};

TEST_P(LowerCaseComparison, OrdersTheLowerCasedBytes) {
    const Comparison& c = GetParam();
    EXPECT_EQ(compareInEveryForm(c.a, c.b), c.expected);
    EXPECT_EQ(compareInEveryForm(c.b, c.a), -c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LowerCaseComparison,
    ::testing::Values(Comparison{"", "", 0}, Comparison{"", "a", -1}, Comparison{"ESt", "est", 0},
                      Comparison{"abc", "ABCD", -1}, Comparison{"10", "9a", -1},
                      Comparison{"NotSet", "notset", 0},
                      Comparison{"\xC3\x84rger", "\xC3\xA4RGER", 0},
                      Comparison{"STRA\xE1\xBA\x9E"
                                 "E",
                                 "stra\xC3\x9F"
                                 "e",
                                 0},
                      // 'z' (0x7A) sorts before the lead byte of "ä" (0xC3): unsigned bytes.
                      Comparison{"z", "\xC3\x84", -1},
                      Comparison{std::string("a\0b", 3), std::string("A\0B", 3), 0},
                      Comparison{std::string("a\0", 2), "a", 1},
                      Comparison{"\xC3",
                                 "\xC3"
                                 "A",
                                 -1},
                      // The capital sharp s lower-cases to the two bytes C3 9F, below the stray E1.
                      Comparison{"\xE1\xBA", "\xE1\xBA\x9E", 1}));

// Random texts from fragments that matter to the decoder: ASCII letters of both cases, mapped
// letters and their partners, unmapped characters, stray and truncated bytes.
class RandomTexts {
  public:
    explicit RandomTexts(std::uint32_t seed) : m_random(seed) {}

    std::string next() {
        static const std::vector<std::string> fragments = {"a",
                                                           "A",
                                                           "z",
                                                           "Z",
                                                           "0",
                                                           " ",
                                                           std::string(1, '\0'),
                                                           "\xC3\x84",
                                                           "\xC3\xA4",
                                                           "\xC3\x97",
                                                           "\xC5\xB8",
                                                           "\xC3\xBF",
                                                           "\xE1\xBA\x9E",
                                                           "\xC3\x9F",
                                                           "\xE1\xBB\xB8",
                                                           "\xE1\xBB\xB9",
                                                           "\xC4\xB0",
                                                           "\xCE\xA3",
                                                           "\xE2\x82\xAC",
                                                           "\xF0\x9F\x98\x80",
                                                           "\xC3",
                                                           "\xE1",
                                                           "\xE1\xBA",
                                                           "\x80",
                                                           "\xBF",
                                                           "\xFF",
                                                           "\xC0\x80",
                                                           "\xED\xA0\x80"};
        std::uniform_int_distribution<std::size_t> length(0, 6);
        std::uniform_int_distribution<std::size_t> pick(0, fragments.size() - 1);
        std::string text;
        for (std::size_t n = length(m_random); n > 0; --n) {
            text += fragments[pick(m_random)];
        }
        return text;
    }

  private:
    std::mt19937 m_random;
};

TEST(LowerCaseProperties, ComparisonEqualsLowerCaseThenCompare) {
    RandomTexts texts(20261222u);
    for (int i = 0; i < 50000; ++i) {
        const std::string a = texts.next();
        // Every other pair shares a prefix, so that the difference lies further in.
        const std::string b =
            (i % 2 == 0) ? texts.next() : a.substr(0, a.size() / 2) + texts.next();
        ASSERT_EQ(compareInEveryForm(a, b), referenceCompare(a, b))
            << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
    }
}

// Long, mostly ASCII texts and their case variants with one change somewhere: the comparison
// takes blocks of four to sixteen bytes at a time there, two per step, with a last block that may
// overlap the ones before, so differences before, inside and behind a block, non-ASCII bytes
// inside a block and lengths around multiples of the block sizes must all agree with the
// reference.
TEST(LowerCaseProperties, LongTextsCompareAsLowerCaseThenCompare) {
    std::mt19937 random(4711u);
    const std::string alphabet = "aAbBzZ_09@[`{";
    const std::vector<std::string> rare = {"\xC3\x84", "\xC3\xA4", "\xE1\xBA\x9E", "\xFF", "\x80"};
    std::uniform_int_distribution<std::size_t> length(0, 80);
    std::uniform_int_distribution<std::size_t> letter(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> rareLetter(0, rare.size() - 1);
    std::uniform_int_distribution<int> percent(0, 99);
    for (int i = 0; i < 50000; ++i) {
        std::string a;
        for (std::size_t n = length(random); n > 0; --n) {
            if (percent(random) < 3) {
                a += rare[rareLetter(random)];
            } else {
                a += alphabet[letter(random)];
            }
        }
        std::string b = a;
        for (char& c : b) {
            if (percent(random) < 50) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
        }
        if (!b.empty() && percent(random) < 70) {
            std::uniform_int_distribution<std::size_t> at(0, b.size() - 1);
            b[at(random)] = alphabet[letter(random)];
        }
        if (percent(random) < 10) {
            b.resize(b.size() / 2);
        }
        ASSERT_EQ(compareInEveryForm(a, b), referenceCompare(a, b))
            << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
        ASSERT_EQ(compareInEveryForm(b, a), referenceCompare(b, a));
    }
}

// A text of size bytes against its upper-case copy, and against it with the first difference at
// every place: a byte that sorts before or after the letter there, a byte outside ASCII, and the
// end of the shorter text.
void checkEveryPlaceOfTheFirstDifference(const std::size_t size) {
    const std::vector<std::string> changes = {"@", "{", "\xC3\x84", "\xFF"};
    std::string a;
    for (std::size_t i = 0; i < size; ++i) {
        a += static_cast<char>('a' + i % 26);
    }
    std::string upper = a;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    ASSERT_EQ(compareInEveryForm(a, upper), 0) << size;
    for (std::size_t at = 0; at < size; ++at) {
        std::vector<std::string> others = {upper.substr(0, at)};
        for (const std::string& change : changes) {
            others.push_back(upper.substr(0, at) + change + upper.substr(at + 1));
        }
        for (const std::string& b : others) {
            ASSERT_EQ(compareInEveryForm(a, b), referenceCompare(a, b))
                << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
            ASSERT_EQ(compareInEveryForm(b, a), referenceCompare(b, a));
        }
    }
}

// Every length up to beyond two blocks of the widest form and every place of the first
// difference, so that each start and end of a block of 4, 8, 16 or 32 bytes is among them.
TEST(LowerCaseProperties, EveryLengthAndPlaceOfTheFirstDifference) {
    for (std::size_t size = 0; size <= 70; ++size) {
        checkEveryPlaceOfTheFirstDifference(size);
    }
}

// Long texts are read several blocks per step, the last ones overlapping the step before: the
// lengths around the ends of the steps of 64 and 128 bytes and of two and three of them.
TEST(LowerCaseProperties, EveryPlaceOfTheFirstDifferenceAroundTheStepsOfLongTexts) {
    for (const std::size_t size :
         {95u, 96u, 97u, 127u, 128u, 129u, 160u, 161u, 192u, 193u, 255u, 256u, 257u, 289u, 385u}) {
        checkEveryPlaceOfTheFirstDifference(size);
    }
}

// Characters whose lower-case partner begins with another lead byte, so that lowering turns the
// order of the raw bytes round: the wide forms must take the order from the lowered characters,
// not from the block's bytes. Each pair at every place around the ends of blocks of 16, 32 and 64
// bytes, after ASCII that differs in case only, at the end of the text and before more ASCII.
TEST(LowerCaseForms, LoweringThatChangesTheLeadByteDecidesTheOrderInEveryForm) {
    const struct {
        const char* name;
        std::string a;
        std::string b;
        int expected;
    } pairs[] = {
        // U+0178 lowers to U+00FF (C3 BF), below U+0107 (C4 87); raw C5 is above C4.
        {"yDiaeresisBelowCAcute", "\xC5\xB8", "\xC4\x87", -1},
        // U+1E9E lowers to U+00DF (C3 9F), below U+00E1 (C3 A1); raw E1 is above C3.
        {"capitalSharpSBelowAAcute", "\xE1\xBA\x9E", "\xC3\xA1", -1},
        // U+018F lowers to U+0259 (C9 99), above U+0200 (C8 80, not mapped); raw C6 is below C8.
        {"schwaAboveAGrave", "\xC6\x8F", "\xC8\x80", 1},
        // U+01B7 lowers to U+0292 (CA 92), above U+0259 (C9 99).
        {"ezhAboveSchwa", "\xC6\xB7", "\xC9\x99", 1},
        // Equal once lowered, though their lead bytes differ.
        {"yDiaeresisEqualsItsPartner", "\xC5\xB8", "\xC3\xBF", 0},
        {"capitalSharpSEqualsSharpS", "\xE1\xBA\x9E", "\xC3\x9F", 0},
    };
    for (const auto& pair : pairs) {
        for (std::size_t before = 0; before <= 70; ++before) {
            std::string lower;
            for (std::size_t i = 0; i < before; ++i) {
                lower += static_cast<char>('a' + i % 26);
            }
            std::string upper = lower;
            for (char& c : upper) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            for (const std::string& after :
                 {std::string(), std::string("xYz0123456789abcdefghijklmnopq")}) {
                const std::string a = lower + pair.a + after;
                const std::string b = upper + pair.b + after;
                ASSERT_EQ(compareInEveryForm(a, b), pair.expected) << pair.name << " " << before;
                ASSERT_EQ(compareInEveryForm(b, a), -pair.expected) << pair.name << " " << before;
                ASSERT_EQ(referenceCompare(a, b), pair.expected) << pair.name;
            }
        }
    }
}

// Characters that share their first bytes and part at a later one, or where one text ends inside
// the character: the shared bytes do not decide, the lowered characters do. A difference of 0x20
// in a continuation byte is no difference of case. Each pair at every place around the ends of
// blocks, after ASCII that differs in case only, and after a character both texts share.
TEST(LowerCaseForms, CharactersPartingAfterTheirFirstBytesCompareLoweredInEveryForm) {
    const struct {
        const char* name;
        std::string a;
        std::string b;
        int expected;
    } pairs[] = {
        {"aUmlautEqualsItsPartner", "\xC3\x84", "\xC3\xA4", 0},
        {"aUmlautBelowARing", "\xC3\x84", "\xC3\x85", -1},
        // U+1E9E lowers to C3 9F, U+1EA0 to E1 BA A1.
        {"capitalSharpSBelowADotBelow", "\xE1\xBA\x9E", "\xE1\xBA\xA0", -1},
        {"capitalSharpSBelowItsFirstByte", "\xE1\xBA\x9E", "\xE1", -1},
        {"capitalSharpSBelowItsFirstTwoBytes", "\xE1\xBA\x9E", "\xE1\xBA", -1},
        {"aUmlautAboveItsFirstByte", "\xC3\x84", "\xC3", 1},
        // U+0178 lowers to C3 BF.
        {"yDiaeresisBelowItsFirstByte", "\xC5\xB8", "\xC5", -1},
    };
    for (const auto& pair : pairs) {
        for (const std::string& shared : {std::string(), std::string("\xC3\x96")}) {
            for (std::size_t before = 0; before <= 70; ++before) {
                std::string lower = shared;
                std::string upper = shared;
                for (std::size_t i = 0; i < before; ++i) {
                    lower += static_cast<char>('a' + i % 26);
                    upper += static_cast<char>('A' + i % 26);
                }
                for (const std::string& after :
                     {std::string(), std::string("xYz0123456789abcdefghijklmnopq")}) {
                    const std::string a = lower + pair.a + after;
                    const std::string b = upper + pair.b + after;
                    const int expected = after.empty() ? pair.expected : referenceCompare(a, b);
                    ASSERT_EQ(referenceCompare(a, b), expected) << pair.name;
                    ASSERT_EQ(compareInEveryForm(a, b), expected) << pair.name << " " << before;
                    ASSERT_EQ(compareInEveryForm(b, a), -expected) << pair.name << " " << before;
                }
            }
        }
    }
}

// Bytes that are not valid UTF-8 stay as they are and are compared as bytes: three-byte forms that
// are overlong (E0 followed by 80 to 9F) or surrogates (ED A0 to ED BF), and sequences cut short
// by the end of the text or of a block, at every place around the ends of blocks, against valid
// characters and letters next to them.
TEST(LowerCaseForms, InvalidUtf8AtEveryPlaceStaysAsItIsInEveryForm) {
    const std::vector<std::string> invalid = {
        "\xE0\x80\x80", "\xE0\x9F\xBF", "\xE0\x9E\x9E", "\xED\xA0\x80", "\xED\xBF\xBF",
        "\xED\xB0\x81", "\xE1\xBA",     "\xE1",         "\xC3",         "\xC5"};
    // Valid neighbours: the smallest three-byte character, the capital sharp s, a mapped two-byte
    // letter and its partner, an ASCII letter in both cases.
    const std::vector<std::string> others = {
        "\xE0\xA0\x80", "\xE1\xBA\x9E", "\xC3\x84", "\xC3\xA4", "A", "a"};
    for (const std::string& bad : invalid) {
        for (std::size_t before = 0; before <= 67; ++before) {
            std::string lower;
            for (std::size_t i = 0; i < before; ++i) {
                lower += static_cast<char>('a' + (i * 7) % 26);
            }
            std::string upper = lower;
            for (char& c : upper) {
                c = static_cast<char>(c - 'a' + 'A');
            }
            // Lowering leaves the invalid bytes as they are, wherever they stand.
            ASSERT_EQ(toLowerUtf8(upper + bad + "Q"), lower + bad + "q") << before;
            ASSERT_EQ(compareInEveryForm(lower + bad, upper + bad), 0) << before;
            ASSERT_EQ(compareInEveryForm(lower + bad + "q", upper + bad + "Q"), 0) << before;
            for (const std::string& other : others) {
                for (const std::string& tail :
                     {std::string(), std::string("Z"), std::string(40, 'k')}) {
                    const std::string a = lower + bad + tail;
                    const std::string b = upper + other + tail;
                    ASSERT_EQ(compareInEveryForm(a, b), referenceCompare(a, b))
                        << ::testing::PrintToString(a) << " vs " << ::testing::PrintToString(b);
                    ASSERT_EQ(compareInEveryForm(b, a), referenceCompare(b, a));
                }
            }
        }
    }
}

// Every ASCII byte at every position of texts long enough for several blocks: lowered as the byte
// rule says, by every form of the lowering.
TEST(LowerCaseProperties, LongAsciiTextsLowerByteForByte) {
    std::mt19937 random(2027u);
    std::uniform_int_distribution<std::size_t> length(0, 80);
    std::uniform_int_distribution<int> byte(0, 0x7F);
    for (int i = 0; i < 20000; ++i) {
        std::string text;
        for (std::size_t n = length(random); n > 0; --n) {
            text += static_cast<char>(byte(random));
        }
        std::string expected = text;
        for (char& c : expected) {
            if (c >= 'A' && c <= 'Z') {
                c = static_cast<char>(c + ('a' - 'A'));
            }
        }
        ASSERT_EQ(toLowerUtf8(text), expected) << ::testing::PrintToString(text);
        std::string inPlace = text;
        EXPECT_EQ(lowerUtf8InPlace(inPlace), expected != text);
        ASSERT_EQ(inPlace, expected);
        std::string copy(text.size(), '\0');
        ASSERT_EQ(nolt::util::lowerUtf8(text.data(), text.size(), &copy[0]), text.size());
        ASSERT_EQ(copy, expected);
    }
}

// Plugin discovery rejects a file name by its length alone, since every listed name is ASCII: that
// holds only while lowering keeps ASCII bytes one for one and leaves no text without a byte above
// ASCII that had one.
TEST(LowerCaseProperties, LowersAsciiByteForByteAndNothingElseIntoAscii) {
    RandomTexts texts(17u);
    const auto hasHighByte = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(),
                           [](char c) { return static_cast<unsigned char>(c) >= 0x80u; });
    };
    for (int i = 0; i < 20000; ++i) {
        const std::string text = texts.next();
        const std::string lower = toLowerUtf8(text);
        if (hasHighByte(text)) {
            ASSERT_TRUE(hasHighByte(lower)) << ::testing::PrintToString(text);
        } else {
            ASSERT_EQ(lower.size(), text.size()) << ::testing::PrintToString(text);
        }
    }
}

TEST(LowerCaseProperties, LowerCasingIsIdempotentAndInPlaceAgrees) {
    RandomTexts texts(7u);
    for (int i = 0; i < 20000; ++i) {
        const std::string text = texts.next();
        const std::string lower = toLowerUtf8(text);
        ASSERT_EQ(toLowerUtf8(lower), lower) << ::testing::PrintToString(text);
        ASSERT_EQ(compareInEveryForm(text, lower), 0) << ::testing::PrintToString(text);
        std::string inPlace = text;
        lowerUtf8InPlace(inPlace);
        ASSERT_EQ(inPlace, lower) << ::testing::PrintToString(text);
    }
}

}  // namespace
