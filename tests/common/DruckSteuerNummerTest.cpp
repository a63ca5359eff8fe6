// Tax-number formatting: every state's layout, cut pieces, zero characters, the Saarland rule,
// and the bound of 13 characters.
#include <noltplugin/common/DruckSteuerNummer.h>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

using nolt::noltplugin::common::Format_StNr;
using nolt::noltplugin::common::getDruckSteuerNummer;

// The input is a std::string and not a C string because some examples hold zero characters, which
// have to reach the function. The name becomes the suffix of the test's name, so it must be unique
// and made of letters and digits.
struct Example {
    const char* name;
    std::string input;
    std::string printed;
};

class FormatStNr : public ::testing::TestWithParam<Example> {};

TEST_P(FormatStNr, GivesThePrintedForm) {
    // The earlier text makes sure that a result, above all an empty one, really is written and not
    // just left as it was.
    std::string out = "vorher";
    Format_StNr(GetParam().input, out);
    EXPECT_EQ(out, GetParam().printed);
    // Only the first 13 characters ever count, so both functions agree on every input.
    EXPECT_EQ(getDruckSteuerNummer(GetParam().input), GetParam().printed);
}

// In "91FF0BBBUUUUP" the first two characters choose the layout, FF is copied, the fifth is
// skipped, and BBB, UUUU and P follow: "1FF/BBB/UUUUP", the leading 1 being the second state
// digit. Hessen gets a fixed 0 instead. Nordrhein-Westfalen divides after BBBU. Saarland uses
// slashes and a leading 0 if the 13th character is a digit, otherwise blanks without that
// character. Short input leaves pieces empty but keeps the separators, so "28" gives "/". A zero
// character ends only its own piece: "24FF0B\0BUUUUP" gives "FF B UUUUP". Unknown state numbers
// give an empty text.
INSTANTIATE_TEST_SUITE_P(
    Examples, FormatStNr,
    ::testing::Values(Example{"BadenWuertemberg", "28FF0BBBUUUUP", "FFBBB/UUUUP"},
                      Example{"Bayern91", "91FF0BBBUUUUP", "1FF/BBB/UUUUP"},
                      Example{"Bayern92", "92FF0BBBUUUUP", "2FF/BBB/UUUUP"},
                      Example{"Brandenburg", "30FF0BBBUUUUP", "0FF/BBB/UUUUP"},
                      Example{"MecklenburgVorpommern", "40FF0BBBUUUUP", "0FF/BBB/UUUUP"},
                      Example{"Sachsen", "32FF0BBBUUUUP", "2FF/BBB/UUUUP"},
                      Example{"SachsenAnhalt", "31FF0BBBUUUUP", "1FF/BBB/UUUUP"},
                      Example{"Thueringen", "41FF0BBBUUUUP", "1FF/BBB/UUUUP"},
                      Example{"Berlin", "11FF0BBBUUUUP", "FF/BBB/UUUUP"},
                      Example{"Hamburg", "22FF0BBBUUUUP", "FF/BBB/UUUUP"},
                      Example{"Niedersachsen", "23FF0BBBUUUUP", "FF/BBB/UUUUP"},
                      Example{"RheinlandPfalz", "27FF0BBBUUUUP", "FF/BBB/UUUUP"},
                      Example{"SchleswigHolstein", "21FF0BBBUUUUP", "FF/BBB/UUUUP"},
                      Example{"Bremen", "24FF0BBBUUUUP", "FF BBB UUUUP"},
                      Example{"Hessen", "26FF0BBBUUUUP", "0FF BBB UUUUP"},
                      Example{"NordrheinWestfalen51", "51FF0BBBUUUUP", "1FF/BBBU/UUUP"},
                      Example{"NordrheinWestfalen56", "56FF0BBBUUUUP", "6FF/BBBU/UUUP"},
                      Example{"SaarlandDigit", "10FF0BBBUUUU7", "0FF/BBB/UUUU7"},
                      Example{"SaarlandTwelve", "10FF0BBBUUUU", "FF BBB UUUU"},
                      Example{"SaarlandUnderscore", "10FF0BBBUUUU_", "FF BBB UUUU"},
                      Example{"SaarlandLetter", "10FF0BBBUUUUP", "FF BBB UUUU"},
                      Example{"SaarlandBlank", "10FF0BBBUUUU ", "FF BBB UUUU"},
                      Example{"SaarlandZero", std::string("10FF0BBBUUUU\0", 13), "FF BBB UUUU"},
                      Example{"SaarlandLongDigit", "10FF0BBBUUUU7XYZ", "0FF/BBB/UUUU7"},
                      Example{"SaarlandShort", "10FF0B", "FF B "},
                      Example{"FinanceOffice", "05FF0BBBUUUUP", ""},
                      Example{"Unknown99", "99FF0BBBUUUUP", ""}, Example{"Empty", "", ""},
                      Example{"StateNumberNine", "9xFF0BBBUUUUP", ""}, Example{"OneDigit", "2", ""},
                      Example{"LeadingBlankReadsTwo", " 28FF0BBBUUUUP", ""},
                      Example{"SignedFive", "+5FF0BBBUUUUP", ""}, Example{"StateOnly", "28", "/"},
                      Example{"BerlinShort", "11F", "F//"},
                      Example{"BerlinToFive", "11FF0", "FF//"}, Example{"HessenShort", "26", "0  "},
                      Example{"ZeroInOffice",
                              std::string("91F\0"
                                          "0BBBUUUUP",
                                          13),
                              "1F/BBB/UUUUP"},
                      Example{"ZeroInDistrict", std::string("24FF0B\0BUUUUP", 13), "FF B UUUUP"},
                      Example{"ZeroAtFifthIsNotCopied", std::string("24FF\0BBBUUUUP", 13),
                              "FF BBB UUUUP"},
                      Example{"ZeroInStateNumber", std::string("2\0FF0BBBUUUUP", 13), ""},
                      Example{"LongInputUsesFirstThirteen", "28FF0BBBUUUUPXYZ", "FFBBB/UUUUP"},
                      Example{"BayernSixteen", "91FF0BBBUUUUPXYZ", "1FF/BBB/UUUUP"},
                      Example{"BayernCut", "91FF0B", "1FF/B/"}),
    [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

// The output is replaced, not appended to, and that also holds when the state number 99 has no
// layout: the old text must not survive as if it were a result.
TEST(FormatStNrOutput, ReplacesEarlierTextAlsoByTheEmptyResult) {
    std::string out = "alter Inhalt";
    Format_StNr("99FF0BBBUUUUP", out);
    EXPECT_EQ(out, "");
    out = "alter Inhalt";
    Format_StNr("24FF0BBBUUUUP", out);
    EXPECT_EQ(out, "FF BBB UUUUP");
}

// With one string as input and output, the result must be complete before the output is changed.
// For Hessen the first printed character is already different, 0 in place of 2, so writing early
// would destroy the state number.
TEST(FormatStNrOutput, InputAndOutputMayBeTheSameString) {
    std::string text = "26FF0BBBUUUUP";
    Format_StNr(text, text);
    EXPECT_EQ(text, "0FF BBB UUUUP");
}

// The cut to 13 characters comes before the choice of layout: "XYZ" disappears from the Bayern
// input. The two Saarland inputs differ only in their 13th character, and its presence as a digit
// changes the whole layout.
TEST(DruckSteuerNummer, UsesTheFirstThirteenCharacters) {
    const struct {
        std::string input;
        std::string printed;
    } cases[] = {
        {"91FF0BBBUUUUPXYZ", "1FF/BBB/UUUUP"},
        {"91FF0B", "1FF/B/"},
        {"10FF0BBBUUUU", "FF BBB UUUU"},
        {"10FF0BBBUUUU7", "0FF/BBB/UUUU7"},
        {"", ""},
        {"51FF0BBBUUUUP", "1FF/BBBU/UUUP"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(getDruckSteuerNummer(c.input), c.printed) << c.input;
    }
}

// The longest layouts fill the bound exactly: "1FF/BBB/UUUUP" has 3 + 1 + 3 + 1 + 5 = 13
// characters. Random input looks for any mix of state, length and odd characters that would go
// past it, or on which the two functions differ.
TEST(DruckSteuerNummer, NeverLongerThanThirteenCharacters) {
    // A fixed seed, so that a failing input comes up again on the next run of the same build.
    std::mt19937 random(1322u);
    // 15 visible characters and the zero character, which has to be appended separately because it
    // would end a literal read as a C string.
    const std::string alphabet = std::string("0123456789 _xP/", 15) + '\0';
    // Most prefixes lead into a layout, so that the runs do not mostly end in the empty result; 05
    // and 99 do have an empty result, and the empty prefix leaves the state number to chance.
    const char* const prefixes[] = {"28", "91", "11", "24", "26", "51", "10", "05", "99", ""};
    std::uniform_int_distribution<std::size_t> length(0, 20);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<std::size_t> prefix(0, 9);
    for (int i = 0; i < 20000; ++i) {
        // With up to 20 random characters behind the prefix, the input has 0 to 22 characters and
        // falls on both sides of the 13.
        std::string input = prefixes[prefix(random)];
        for (std::size_t n = length(random); n > 0; --n) {
            input += alphabet[pick(random)];
        }
        std::string out;
        Format_StNr(input, out);
        // Fatal checks stop at the first bad input instead of repeating the message thousands of
        // times. PrintToString makes zero characters in the input visible.
        ASSERT_LE(out.size(), 13u) << ::testing::PrintToString(input);
        ASSERT_EQ(getDruckSteuerNummer(input), out) << ::testing::PrintToString(input);
    }
}

}  // namespace
