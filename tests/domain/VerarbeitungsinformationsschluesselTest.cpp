// Processing-information keys: copies of all five parts and the registry's order over them.
#include <noltplugin/domain/Verarbeitungsinformationsschluessel.h>

#include <gtest/gtest.h>

#include <map>

namespace {

using VZ = Veranlagungszeitraum;
using Key = Verarbeitungsinformationsschluessel;

// Shared by almost all keys below, so that the type decides only in the row that tests it.
const tag_erweiterung_typ kTyp = NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG;

TEST(VerarbeitungsinformationsschluesselValue, HoldsCopiesOfAllParts) {
    Unterfallart ufa("ESt");
    VZ vz(0, 2023, 1, 2, 3, "2023", 4);
    const Key key(kTyp, "NoltErklaerung", "Daten", ufa, vz);
    // The sources are overwritten after the key was built. A key that only referred to them would
    // now show number 1 and year 0 instead of "ESt" and 2023.
    ufa = Unterfallart(1);
    vz = VZ_NICHT_GESETZT;
    EXPECT_EQ(key.getTyp(), kTyp);
    EXPECT_EQ(key.getVerfahren(), "NoltErklaerung");
    EXPECT_EQ(key.getDatenart(), "Daten");
    EXPECT_EQ(key.getUnterfallart().getText(), "ESt");
    EXPECT_EQ(key.getVeranlagungszeitraum().getJahr(), 2023);
    EXPECT_EQ(key.getVeranlagungszeitraum().getZusatz(), 4);
    const Key copy(key);
    EXPECT_EQ(copy.getVeranlagungszeitraum().getText(), "2023");
    EXPECT_EQ(copy.getUnterfallart().getNummer(), -99);
}

TEST(VerarbeitungsinformationsschluesselValue, IndependentWhenCaseTypeAndPeriodAreNotSet) {
    // Independence rests on equality with the not-set values, not on identity. "NotSet" matches in
    // any letter case, and a period with year 0 and wert3 -1 matches whatever its art and text
    // are.
    EXPECT_TRUE(Key(kTyp, "V", "", UFA_NICHT_GESETZT, VZ_NICHT_GESETZT).istUnabhaengig());
    EXPECT_TRUE(
        Key(kTyp, "V", "", Unterfallart("NotSet"), VZ(0, 0, 0, 0, -1, "x", 0)).istUnabhaengig());
    // One part that is set is enough to end independence: here the case type, in the next check
    // the year.
    EXPECT_FALSE(Key(kTyp, "V", "", Unterfallart(10), VZ_NICHT_GESETZT).istUnabhaengig());
    EXPECT_FALSE(
        Key(kTyp, "V", "", UFA_NICHT_GESETZT, VZ(0, 2023, 0, 0, -1, "", 0)).istUnabhaengig());
}

struct Order {
    // Becomes part of the test's name through the lambda at the end of the list, so it must be
    // unique and made of letters, digits or underscores.
    const char* name;
    Key a;
    Key b;
    int expected;  // -1: a < b, 0: the same key, 1: b < a
};

class VerarbeitungsinformationsschluesselOrder : public ::testing::TestWithParam<Order> {};

// Each pair is asked in both directions, because only then does an expected 0 prove that neither
// key is smaller.
TEST_P(VerarbeitungsinformationsschluesselOrder, FirstDifferenceDecides) {
    const Order& c = GetParam();
    EXPECT_EQ(c.a < c.b, c.expected < 0);
    EXPECT_EQ(c.b<c.a, c.expected> 0);
    EXPECT_EQ(c.a == c.b, c.expected == 0);
    EXPECT_EQ(c.a != c.b, c.expected != 0);
}

// The usual case type and period of the pairs, equal on both sides unless a row tests one of them.
const Unterfallart u10(10);
const VZ y2022(0, 2022, 0, 0, 0, "2022", 0);

// Where a row tests precedence, a later part points the other way: 5 with year 2030 still sorts
// before 10 with 2022. Verfahren is compared byte by byte with case, so 'v' (0x76) comes after 'V'
// (0x56). Bytes count as unsigned: 'z' is 122 and 0xC3 is 195, while as a signed char 0xC3 would
// be -61 and sort first.
INSTANTIATE_TEST_SUITE_P(
    Pairs, VerarbeitungsinformationsschluesselOrder,
    ::testing::Values(Order{"typFirst", Key(NOLT_CHECK_SERVICE_ERWEITERUNG, "Z", "Z", u10, y2022),
                            Key(kTyp, "A", "A", u10, y2022), -1},
                      Order{"verfahrenBeforeDatenart", Key(kTyp, "A", "Z", u10, y2022),
                            Key(kTyp, "B", "A", u10, y2022), -1},
                      Order{"verfahrenCaseMatters", Key(kTyp, "verfahren", "", u10, y2022),
                            Key(kTyp, "Verfahren", "", u10, y2022), 1},
                      Order{"verfahrenUnsignedBytes", Key(kTyp, "z", "", u10, y2022),
                            Key(kTyp, "\xC3\xA4", "", u10, y2022), -1},
                      Order{"verfahrenPrefixSmaller", Key(kTyp, "Abc", "", u10, y2022),
                            Key(kTyp, "Abcd", "", u10, y2022), -1},
                      Order{"datenartEmptyFirst", Key(kTyp, "V", "", u10, y2022),
                            Key(kTyp, "V", "D", u10, y2022), -1},
                      Order{"unterfallartBeforeJahr",
                            Key(kTyp, "V", "D", Unterfallart(5), VZ(0, 2030, 0, 0, 0, "", 0)),
                            Key(kTyp, "V", "D", u10, y2022), -1},
                      Order{"unterfallartIgnoresCase",
                            Key(kTyp, "V", "D", Unterfallart("ESt"), y2022),
                            Key(kTyp, "V", "D", Unterfallart("est"), y2022), 0},
                      Order{"jahrLast", Key(kTyp, "V", "D", u10, VZ(0, 2021, 0, 0, 0, "", 0)),
                            Key(kTyp, "V", "D", u10, y2022), -1},
                      Order{"otherPeriodComponentsIgnored",
                            Key(kTyp, "V", "D", u10, VZ(1, 2022, 1, 2, 3, "a", 4)),
                            Key(kTyp, "V", "D", u10, VZ(2, 2022, 9, 8, 7, "b", 6)), 0}),
    [](const ::testing::TestParamInfo<Order>& info) { return std::string(info.param.name); });

// Periods on their own differ when wert1 differs, but a key looks only at their year. Two
// registrations that differ in wert1 alone therefore share one entry, and the later assignment
// wins.
TEST(VerarbeitungsinformationsschluesselOrder, MapHoldsKeysThatDifferOnlyInWert1Once) {
    std::map<Key, int> map;
    map[Key(kTyp, "V", "D", u10, VZ(0, 2022, 1, 0, 0, "", 0))] = 1;
    map[Key(kTyp, "V", "D", u10, VZ(0, 2022, 2, 0, 0, "", 0))] = 2;
    // The lower-case verfahren makes this a key of its own, sorted behind "V". The first entry is
    // thus the shared one, holding the 2 that replaced the 1.
    map[Key(kTyp, "v", "D", u10, y2022)] = 3;
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->second, 2);
}

}  // namespace
