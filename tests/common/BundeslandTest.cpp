// Federal states: the table, the lookups by id, number and short name, and the tax-office value.
#include <noltplugin/common/Bundesland.h>
#include <noltplugin/common/BundeslandInfo.h>
#include <noltplugin/common/Finanzamt.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using nolt::noltplugin::common::Bundesland;
using nolt::noltplugin::common::BundeslandInfo;
using nolt::noltplugin::common::Finanzamt;
using Id = Bundesland::BundeslandId;

// The 23 rows cover 17 ids, because Bayern has two state numbers and Nordrhein-Westfalen six, each
// with a row of its own. The order is part of what is checked: BF stands last here although its
// enumerator is 0.
TEST(BundeslandTabelle, HasTheTwentyThreeRowsInLookupOrder) {
    const struct {
        Id id;
        std::int32_t landesNr;
        const char* name;
        const char* kurzName;
    } expected[] = {
        {Bundesland::BW, 28, "Baden-Wuertemberg", "BW"},
        {Bundesland::BY, 91, "Bayern", "BY"},
        {Bundesland::BY, 92, "Bayern", "BY"},
        {Bundesland::BE, 11, "Berlin", "BE"},
        {Bundesland::BB, 30, "Brandenburg", "BB"},
        {Bundesland::HB, 24, "Bremen", "HB"},
        {Bundesland::HH, 22, "Hamburg", "HH"},
        {Bundesland::HE, 26, "Hessen", "HE"},
        {Bundesland::MV, 40, "Mecklenburg-Vorpommern", "MV"},
        {Bundesland::NI, 23, "Niedersachsen", "NI"},
        {Bundesland::NW, 51, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 52, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 53, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 54, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 55, "Nordrhein-Westfalen", "NW"},
        {Bundesland::NW, 56, "Nordrhein-Westfalen", "NW"},
        {Bundesland::RP, 27, "Rheinland-Pfalz", "RP"},
        {Bundesland::SL, 10, "Saarland", "SL"},
        {Bundesland::SN, 32, "Sachsen", "SN"},
        {Bundesland::ST, 31, "Sachsen-Anhalt", "ST"},
        {Bundesland::SH, 21, "Schleswig-Holstein", "SH"},
        {Bundesland::TH, 41, "Thueringen", "TH"},
        {Bundesland::BF, 5, "Bundesamt fuer Finanzen", "BF"},
    };
    const auto& rows = Bundesland::getBundeslandTabelle();
    // A fatal check, because the loop indexes expected by the size of the real table; a longer
    // table would read past the end of the 23 expected rows.
    ASSERT_EQ(rows.size(), 23u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // The message counts rows from 1, while the index counts from 0.
        EXPECT_EQ(rows[i].id, expected[i].id) << "row " << i + 1;
        EXPECT_EQ(rows[i].landesNr, expected[i].landesNr) << "row " << i + 1;
        EXPECT_EQ(rows[i].name, expected[i].name) << "row " << i + 1;
        EXPECT_EQ(rows[i].kurzName, expected[i].kurzName) << "row " << i + 1;
    }
}

// The array lists the enumerators in the order of their values, BF = 0, BW = 1, BY = 2 up to TH =
// 16, so each index is the expected value. Inserting or reordering an enumerator shifts the
// numbers and fails here.
TEST(BundeslandTabelle, EnumeratorsHaveTheirValues) {
    const Id ids[] = {Bundesland::BF, Bundesland::BW, Bundesland::BY, Bundesland::BE,
                      Bundesland::BB, Bundesland::HB, Bundesland::HH, Bundesland::HE,
                      Bundesland::MV, Bundesland::NI, Bundesland::NW, Bundesland::RP,
                      Bundesland::SL, Bundesland::SN, Bundesland::ST, Bundesland::SH,
                      Bundesland::TH};
    for (std::int32_t i = 0; i < 17; ++i) {
        EXPECT_EQ(static_cast<std::int32_t>(ids[i]), i);
    }
    // Checked when compiling, so a change of the underlying type already breaks the build.
    static_assert(sizeof(Id) == 4, "32-bit enumeration");
}

// A number without a row gives BF, the same answer as the real number 5, so a caller cannot tell
// the two apart by the result. The case -28 shows that the sign counts: it must not find the row
// of 28.
TEST(BundeslandLookup, ByLandesNr) {
    const struct {
        std::int32_t landesNr;
        Id id;
        const char* name;
        const char* kurzName;
    } cases[] = {
        {91, Bundesland::BY, "Bayern", "BY"},
        {92, Bundesland::BY, "Bayern", "BY"},
        {55, Bundesland::NW, "Nordrhein-Westfalen", "NW"},
        {10, Bundesland::SL, "Saarland", "SL"},
        {5, Bundesland::BF, "Bundesamt fuer Finanzen", "BF"},
        {99, Bundesland::BF, "Bundesamt fuer Finanzen", "BF"},
        {0, Bundesland::BF, "Bundesamt fuer Finanzen", "BF"},
        {-28, Bundesland::BF, "Bundesamt fuer Finanzen", "BF"},
    };
    for (const auto& c : cases) {
        const Bundesland land = Bundesland::getByLandesNr(c.landesNr);
        EXPECT_EQ(land.getId(), c.id) << c.landesNr;
        EXPECT_EQ(land.getName(), c.name) << c.landesNr;
        EXPECT_EQ(land.getKurzName(), c.kurzName) << c.landesNr;
    }
}

// Unlike getByLandesNr, this lookup answers an unknown number with an empty text and not with BF.
// So 99 and 0 give "", while 5, which has a row, gives "BF".
TEST(BundeslandLookup, KurznameByLandesnummer) {
    EXPECT_EQ(Bundesland::getBundeslandKurznameByLandesnummer(99), "");
    EXPECT_EQ(Bundesland::getBundeslandKurznameByLandesnummer(0), "");
    EXPECT_EQ(Bundesland::getBundeslandKurznameByLandesnummer(5), "BF");
    EXPECT_EQ(Bundesland::getBundeslandKurznameByLandesnummer(56), "NW");
    EXPECT_EQ(Bundesland::getBundeslandKurznameByLandesnummer(41), "TH");
}

TEST(BundeslandLookup, ById) {
    // 17 is one past the last enumerator, TH = 16. Such an id is kept as it is, with empty names,
    // and is not replaced by BF as an unknown state number is.
    const Bundesland unknown = Bundesland::getById(static_cast<Id>(17));
    EXPECT_EQ(static_cast<std::int32_t>(unknown.getId()), 17);
    EXPECT_EQ(unknown.getName(), "");
    EXPECT_EQ(unknown.getKurzName(), "");
    // The other side of the range: an id below zero must not reach into the table either.
    EXPECT_EQ(Bundesland::getById(static_cast<Id>(-1)).getName(), "");
    const Bundesland bf = Bundesland::getById(Bundesland::BF);
    EXPECT_EQ(bf.getName(), "Bundesamt fuer Finanzen");
    EXPECT_EQ(bf.getKurzName(), "BF");
    // The constructor taking an id fills in the names just as getById does.
    EXPECT_EQ(Bundesland(Bundesland::HE).getName(), "Hessen");
}

// Case and length both count: "nw" differs in case, "N" is only a beginning and "NWX" is too long.
// The empty text does not exist either, although it is the short name of an unknown id.
TEST(BundeslandLookup, ExistsKurznameIsExact) {
    const struct {
        const char* kurzName;
        bool exists;
    } cases[] = {{"NW", true}, {"BF", true}, {"TH", true},   {"nw", false},
                 {"N", false}, {"", false},  {"NWX", false}, {"XX", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Bundesland::existsBundeslandKurzname(c.kurzName), c.exists) << c.kurzName;
    }
    // The explicit length 3 keeps the zero character in the string. A comparison that stopped at
    // the zero would see "NW" and wrongly find it.
    EXPECT_FALSE(Bundesland::existsBundeslandKurzname(std::string("NW\0", 3)));
}

TEST(BundeslandEquality, ComparesIdsOnly) {
    const Bundesland a(Bundesland::BY);
    // The number 92 leads to the second Bayern row while a is built from the id alone; they are
    // equal because the state number plays no part.
    const Bundesland b = Bundesland::getByLandesNr(92);
    EXPECT_TRUE(a.equals(b));
    // 2 is the value of BY, so a cast number equals the enumerator. The argument may be an
    // enumerator or another Bundesland.
    EXPECT_TRUE(Bundesland(static_cast<Id>(2)).equals(Bundesland::BY));
    EXPECT_FALSE(a.equals(Bundesland::BW));
    EXPECT_FALSE(a.equals(Bundesland(Bundesland::BW)));
    // Ids outside the table are compared like others: two unknown states with the same id are
    // equal, although neither has a name.
    const Bundesland unknownA(static_cast<Id>(42));
    const Bundesland unknownB(static_cast<Id>(42));
    EXPECT_TRUE(unknownA.equals(unknownB));
}

// The source is assigned a new value after copying; the copy must keep "MV", so it may not share
// its fields with the source.
TEST(BundeslandValue, CopiesAllFields) {
    Bundesland land(Bundesland::MV);
    const Bundesland copy(land);
    EXPECT_EQ(copy.getName(), "Mecklenburg-Vorpommern");
    land = Bundesland(Bundesland::SH);
    EXPECT_EQ(land.getKurzName(), "SH");
    EXPECT_EQ(copy.getKurzName(), "MV");
}

TEST(BundeslandFinanzaemter, AreAlwaysEmpty) {
    // The range runs one step past the enumerators on both sides, -1 and 17, so unknown ids must
    // give empty lists as well.
    for (std::int32_t id = -1; id <= 17; ++id) {
        const Bundesland land(static_cast<Id>(id));
        EXPECT_TRUE(land.getFinanzaemter().empty());
        EXPECT_TRUE(land.getTestFinanzaemter().empty());
    }
}

// State 0 goes with a given number and state 1 with default construction. The number of an unset
// value is deliberately not compared here.
TEST(FinanzamtValue, ConstructorsSetNumberAndState) {
    const Finanzamt fromNumber(2801);
    EXPECT_EQ(fromNumber.getNummer(), 2801);
    EXPECT_EQ(fromNumber.getZustand(), 0);
    const Finanzamt unset;
    EXPECT_EQ(unset.getZustand(), 1);
    Finanzamt copy(unset);
    // The copy starts in state 1, so the checks below prove that assignment replaces the state
    // together with the number.
    copy = fromNumber;
    EXPECT_EQ(copy.getNummer(), 2801);
    EXPECT_EQ(copy.getZustand(), 0);
}

}  // namespace
