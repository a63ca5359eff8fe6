// Unterfallart: construction from numbers and texts, the number-text rules with their failures,
// and the order by number or by lower-cased text.
#include <noltplugin/domain/Unterfallart.h>

#include <gtest/gtest.h>

#include <boost/lexical_cast.hpp>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// The smallest value is built by subtraction because 2147483648 does not fit an int literal.
TEST(UnterfallartNumber, CarriesTheNumberAndItsDecimalText) {
    const struct {
        std::int32_t nummer;
        const char* text;
    } cases[] = {{42, "42"},
                 {-7, "-7"},
                 {0, "0"},
                 {2147483647, "2147483647"},
                 {-2147483647 - 1, "-2147483648"},
                 {-99, "-99"}};
    for (const auto& c : cases) {
        const Unterfallart u(c.nummer);
        EXPECT_EQ(u.getNummer(), c.nummer);
        EXPECT_EQ(u.getText(), c.text);
    }
}

// -99 doubles as the marker for "no number", so a case type made from the integer -99 behaves like
// a named one with the text "-99". Its neighbour -98 is an ordinary number.
TEST(UnterfallartNumber, MinusNinetyNineCountsAsNoNumber) {
    EXPECT_FALSE(Unterfallart(-99).hatNummer());
    EXPECT_TRUE(Unterfallart(-98).hatNummer());
    // Compared as texts: "-99" against "5".
    EXPECT_EQ(Unterfallart(-99).compare(Unterfallart(5)), -1);
    // Neither side has a number, so equality rests on the text "-99" that both carry.
    EXPECT_EQ(Unterfallart(-99), Unterfallart("-99"));
}

struct TextCase {
    const char* text;
    std::int32_t nummer;
};

class UnterfallartText : public ::testing::TestWithParam<TextCase> {};

// The text is kept as it was given even when a number is read from it: "007" yields 7 but stays
// "007".
TEST_P(UnterfallartText, KeepsTheTextAndReadsNumberTexts) {
    const Unterfallart u(GetParam().text);
    EXPECT_EQ(u.getNummer(), GetParam().nummer);
    EXPECT_EQ(u.getText(), GetParam().text);
}

// An optional single sign followed by digits is read as a number, up to both ends of the 32-bit
// range. Other texts here, such as a lone sign, two signs, digits with letters, inner blanks or
// nothing but whitespace, quietly become names with -99.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnterfallartText,
    ::testing::Values(TextCase{"AntraegeRechteLoeschen", -99}, TextCase{"123", 123},
                      TextCase{"+5", 5}, TextCase{"-5", -5}, TextCase{"007", 7}, TextCase{"-0", 0},
                      TextCase{"2147483647", 2147483647}, TextCase{"-2147483648", -2147483647 - 1},
                      TextCase{"+", -99}, TextCase{"-", -99}, TextCase{"+-1", -99},
                      TextCase{"++1", -99}, TextCase{"", -99}, TextCase{" \t\r\n", -99},
                      TextCase{"+ \t", -99}, TextCase{"12a", -99}, TextCase{"1 2", -99},
                      TextCase{"\xD9\xA3", -99}, TextCase{"ESt", -99}, TextCase{"notset", -99}));

// Texts near enough to a number that the constructor throws instead of falling back to -99: values
// outside 32 bits, and digits with whitespace before, after or behind the sign. So "12 " throws,
// while "1 2" in the list above is taken as a name.
class UnterfallartBadNumberText : public ::testing::TestWithParam<const char*> {};

TEST_P(UnterfallartBadNumberText, ThrowsBadLexicalCast) {
    // The braces matter: with parentheses the statement would declare a function named GetParam,
    // and no case type would be constructed.
    EXPECT_THROW(Unterfallart{GetParam()}, boost::bad_lexical_cast);
}

INSTANTIATE_TEST_SUITE_P(Texts, UnterfallartBadNumberText,
                         ::testing::Values("2147483648", "-2147483649", "99999999999999999999",
                                           " 12", "12 ", "\t5", "5\n", "\r\n7", "- 5", "+ 5",
                                           " -5 "));

TEST(UnterfallartText, NullPointerIsRejected) {
    const char* const none = nullptr;
    // Braces again, since Unterfallart(none) as a statement would declare a new variable called
    // none and never pass the pointer.
    EXPECT_THROW(Unterfallart{none}, std::invalid_argument);
}

TEST(UnterfallartText, StringAndPointerAgree) {
    EXPECT_EQ(Unterfallart(std::string("123")).getNummer(), 123);
    // The explicit length keeps the zero byte in the string. A plain C string would end after "12"
    // and read as 12, whereas these three characters are no number.
    const Unterfallart withZero(std::string("12\0", 3));
    EXPECT_EQ(withZero.getNummer(), -99);
    EXPECT_EQ(withZero.getText().size(), 3u);
}

TEST(UnterfallartDefault, IsTheNotSetValue) {
    const Unterfallart u;
    EXPECT_EQ(u.getNummer(), -99);
    EXPECT_EQ(u.getText(), "notset");
    EXPECT_EQ(UFA_NICHT_GESETZT.getNummer(), -99);
    EXPECT_EQ(UFA_NICHT_GESETZT.getText(), "notset");
    // Both carry -99, so this equality comes from the text "notset" and not from the number.
    EXPECT_EQ(u, UFA_NICHT_GESETZT);
}

// expected is the exact result of a.compare(b), so the tests hold compare to -1, 0 or 1 and not
// just to a sign.
struct Order {
    Unterfallart a;
    Unterfallart b;
    int expected;
};

class UnterfallartOrder : public ::testing::TestWithParam<Order> {};

// Checks the swapped call and the three operators against the same expected value, so none of them
// can drift away from compare.
TEST_P(UnterfallartOrder, ComparesByNumberOrByLowerCasedText) {
    const Order& c = GetParam();
    EXPECT_EQ(c.a.compare(c.b), c.expected);
    EXPECT_EQ(c.b.compare(c.a), -c.expected);
    EXPECT_EQ(c.a < c.b, c.expected < 0);
    EXPECT_EQ(c.a == c.b, c.expected == 0);
    EXPECT_EQ(c.a != c.b, c.expected != 0);
}

// Numbers are compared only when both sides have one; otherwise the lower-cased texts decide. So
// -99 against the not-set value is "-99" against "notset", and '-' sorts before 'n'. The pair
// starting with an umlaut shows that lower-casing reaches beyond ASCII.
INSTANTIATE_TEST_SUITE_P(
    Pairs, UnterfallartOrder,
    ::testing::Values(
        Order{Unterfallart(5), Unterfallart(10), -1}, Order{Unterfallart(10), Unterfallart(10), 0},
        Order{Unterfallart(-3), Unterfallart(2), -1},
        Order{Unterfallart("+5"), Unterfallart(5), 0},  // numbers decide, texts differ
        Order{Unterfallart("ESt"), Unterfallart("est"), 0},
        Order{Unterfallart(10), Unterfallart("9a"), -1},  // text against text: '1' before '9'
        Order{Unterfallart(10), Unterfallart("ESt"), -1},
        Order{Unterfallart("NOTSET"), UFA_NICHT_GESETZT, 0},
        Order{Unterfallart("nOtSeT"), UFA_NICHT_GESETZT, 0},
        Order{Unterfallart(-99), UFA_NICHT_GESETZT, -1},
        Order{Unterfallart("Bilanz_5_0"), Unterfallart("Bilanz_5_1"), -1},
        Order{Unterfallart("\xC3\x84nderung"), Unterfallart("\xC3\xA4NDERUNG"), 0},
        Order{Unterfallart("abc"), Unterfallart("ABCD"), -1}));

// Uses the case type's own less-than, which is consistent for these keys: 5 < 10 < "est". "est"
// replaces the value stored under "ESt" and the text "10" the one under the number 10, so five
// assignments leave three entries.
TEST(UnterfallartOrder, KeysAMapCaseInsensitively) {
    std::map<Unterfallart, int> map;
    map[Unterfallart("ESt")] = 1;
    map[Unterfallart("est")] = 2;
    map[Unterfallart(10)] = 3;
    map[Unterfallart("10")] = 4;
    map[Unterfallart(5)] = 5;
    ASSERT_EQ(map.size(), 3u);
    EXPECT_EQ(map.begin()->first.getNummer(), 5);
    EXPECT_EQ(map.at(Unterfallart("EST")), 2);
    EXPECT_EQ(map.at(Unterfallart(10)), 4);
}

TEST(UnterfallartValue, CopiesBothFields) {
    const Unterfallart original("Lohnersatzleistung");
    Unterfallart copy(original);
    EXPECT_EQ(copy.getText(), "Lohnersatzleistung");
    EXPECT_EQ(copy.getNummer(), -99);
    // Assigning to the copy replaces its text and number, and the original must not notice.
    copy = Unterfallart(12);
    EXPECT_EQ(copy.getText(), "12");
    EXPECT_EQ(copy.getNummer(), 12);
    EXPECT_EQ(original.getText(), "Lohnersatzleistung");
}

TEST(UnterfallartValue, NumberIsTheFirstField) {
    // Standard layout guarantees that the object's address is also that of its first field, which
    // the cast below relies on. A virtual function would break this, and a field placed before the
    // number would change what the cast reads.
    static_assert(std::is_standard_layout<Unterfallart>::value, "shared layout");
    static_assert(!std::is_polymorphic<Unterfallart>::value, "no virtual operations");
    const Unterfallart u(1234);
    EXPECT_EQ(*reinterpret_cast<const std::int32_t*>(&u), 1234);
}

}  // namespace
