// Veranlagungszeitraum: construction, copying of all seven fields, the order by year and the
// components that take part, and the not-set value.
#include <noltplugin/domain/Veranlagungszeitraum.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// Takes the expected values in the order of the constructor's arguments. EXPECT instead of ASSERT
// lets one run report every field that differs.
void expectFields(const Veranlagungszeitraum& vz, std::int32_t art, std::int32_t jahr,
                  std::int32_t wert1, std::int32_t wert2, std::int32_t wert3, const char* text,
                  std::int32_t zusatz) {
    EXPECT_EQ(vz.getArt(), art);
    EXPECT_EQ(vz.getJahr(), jahr);
    EXPECT_EQ(vz.getWert1(), wert1);
    EXPECT_EQ(vz.getWert2(), wert2);
    EXPECT_EQ(vz.getWert3(), wert3);
    EXPECT_EQ(vz.getText(), text);
    EXPECT_EQ(vz.getZusatz(), zusatz);
}

// The not-set period is not all zeros: art is 5 and wert3 is -1. Code that builds one by hand must
// set wert3 to -1 to be equal to it.
TEST(VeranlagungszeitraumValue, DefaultIsTheNotSetPeriod) {
    expectFields(Veranlagungszeitraum(), 5, 0, 0, 0, -1, "", 0);
    expectFields(VZ_NICHT_GESETZT, 5, 0, 0, 0, -1, "", 0);
}

TEST(VeranlagungszeitraumValue, ConstructorSetsTheFieldsInOrder) {
    expectFields(Veranlagungszeitraum(1, 2023, 4, 5, 6, "2023/Q4", 7), 1, 2023, 4, 5, 6, "2023/Q4",
                 7);
}

// All seven values differ from each other, so a field that is skipped or swapped with another
// shows up.
TEST(VeranlagungszeitraumValue, CopyAndAssignmentTakeAllSevenFields) {
    const Veranlagungszeitraum original(3, 2021, -4, -5, -6, "Text", 99);
    const Veranlagungszeitraum copy(original);
    expectFields(copy, 3, 2021, -4, -5, -6, "Text", 99);
    // Starts as the not-set period, which differs from the original in each field, so any field
    // the assignment left out would keep its old value and fail.
    Veranlagungszeitraum assigned;
    assigned = original;
    expectFields(assigned, 3, 2021, -4, -5, -6, "Text", 99);
}

TEST(VeranlagungszeitraumValue, InterfaceOperationsReturnThePeriodItself) {
    // Held through the interface, so the period is also destroyed through it; that is only defined
    // if the interface has a virtual destructor.
    const std::unique_ptr<nolt::noltplugin::iface::IVeranlagungszeitraum> period =
        std::make_unique<Veranlagungszeitraum>(0, 2022, 0, 0, 0, "2022", 0);
    Veranlagungszeitraum& mutablePeriod = period->getZeitraum();
    // Compared as void pointers because the static types differ. The interface part must lie at
    // the very start of the period for the two addresses to match.
    EXPECT_EQ(static_cast<void*>(&mutablePeriod), static_cast<void*>(period.get()));
    const nolt::noltplugin::iface::IVeranlagungszeitraum& constView = *period;
    EXPECT_EQ(&constView.getZeitraumConst(), &mutablePeriod);
    EXPECT_EQ(mutablePeriod.getJahr(), 2022);
}

// expected is the exact result of a.compare(b); the swapped call must give its negative.
struct Order {
    Veranlagungszeitraum a;
    Veranlagungszeitraum b;
    int expected;
};

class VeranlagungszeitraumOrder : public ::testing::TestWithParam<Order> {};

// The first component that differs decides, in the order jahr, wert3, wert1, wert2. The operators
// must give the same answer as compare.
TEST_P(VeranlagungszeitraumOrder, ComparesJahrThenWert3Wert1Wert2) {
    const Order& c = GetParam();
    EXPECT_EQ(c.a.compare(c.b), c.expected);
    EXPECT_EQ(c.b.compare(c.a), -c.expected);
    EXPECT_EQ(c.a < c.b, c.expected < 0);
    EXPECT_EQ(c.a == c.b, c.expected == 0);
    EXPECT_EQ(c.a != c.b, c.expected != 0);
}

using VZ = Veranlagungszeitraum;

// Most rows make a later component point the other way, so a wrong order of comparison fails. In
// the first, 2020 is smaller than 2021 although its three other values are 9 against 0. In the
// last, year 0 is equal on both sides and wert3 0 against -1 gives 1.
INSTANTIATE_TEST_SUITE_P(Pairs, VeranlagungszeitraumOrder,
                         ::testing::Values(
                             // jahr decides before everything else
                             Order{VZ(0, 2020, 9, 9, 9, "", 0), VZ(0, 2021, 0, 0, 0, "", 0), -1},
                             // then wert3, before wert1
                             Order{VZ(0, 2021, 9, 0, 1, "", 0), VZ(0, 2021, 0, 0, 2, "", 0), -1},
                             // then wert1, before wert2
                             Order{VZ(0, 2021, 1, 9, 0, "", 0), VZ(0, 2021, 2, 0, 0, "", 0), -1},
                             Order{VZ(0, 2021, 1, 1, 0, "", 0), VZ(0, 2021, 1, 2, 0, "", 0), -1},
                             // signed comparison
                             Order{VZ(0, -1, 0, 0, 0, "", 0), VZ(0, 0, 0, 0, 0, "", 0), -1},
                             // art, text and zusatz take no part
                             Order{VZ(0, 2021, 1, 2, 3, "a", 1), VZ(6, 2021, 1, 2, 3, "b", 2), 0},
                             Order{VZ(0, 0, 0, 0, -1, "irgendwas", 0), VZ_NICHT_GESETZT, 0},
                             Order{VZ(5, 0, 0, 0, 0, "", 0), VZ_NICHT_GESETZT, 1}));

TEST(VeranlagungszeitraumOrder, SetHoldsOnePeriodPerIdentifyingComponents) {
    std::set<Veranlagungszeitraum> periods;
    periods.insert(VZ(0, 2022, 0, 0, 0, "2022", 0));
    // Equal to the period before it, since art, text and zusatz take no part, so the set refuses
    // it. Four inserts therefore leave three periods.
    periods.insert(VZ(1, 2022, 0, 0, 0, "anders", 5));
    periods.insert(VZ(0, 2021, 0, 0, 0, "2021", 0));
    periods.insert(VZ_NICHT_GESETZT);
    ASSERT_EQ(periods.size(), 3u);
    // The not-set period has year 0 and sorts before 2021.
    EXPECT_EQ(*periods.begin(), VZ_NICHT_GESETZT);
    // The text tells which of the two equal periods was kept: the first one, not "anders".
    EXPECT_EQ(periods.rbegin()->getText(), "2022");
}

}  // namespace
