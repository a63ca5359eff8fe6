/*
 * Tests the key under which extensions are filed: how its type is printed, how two keys are
 * ordered, and which parts of a case type and a period make keys equal. Small helpers build keys
 * from plain integers, so a test can also use type values that have no name. No registry is
 * involved and the tests share no state; maps keyed by the class show whether two keys count as
 * one. The order is checked as the keys' own less-than and as Ordnung, because the two part ways
 * once numbered and named case types are mixed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "fixtures/registry/MixedCaseTypes.h"
#include "registry/RegistryTestSupport.h"

using nolt::test::zeitraum;

namespace {

// The cast lets a test print values that no enumerator has, such as 3 or -1; the text comes from
// the enum's stream operator.
std::string gedruckt(const std::int32_t wert) {
    std::ostringstream out;
    out << static_cast<tag_erweiterung_typ>(wert);
    return out.str();
}

ErweiterungsSchluessel schluessel(const std::int32_t typ, const Unterfallart& ufa,
                                  const Veranlagungszeitraum& vz) {
    return ErweiterungsSchluessel(static_cast<tag_erweiterung_typ>(typ), ufa, vz);
}

}  // namespace

TEST(ErweiterungsTyp, PrintsItsNameAndUnbekanntForEveryOtherValue) {
    // 3 and 6 lie in the gap between the named values 2 and 7, 9 follows the last named one, and
    // the negative values would reach outside a table indexed by the value.
    const std::map<std::int32_t, std::string> erwartet{
        {0, "NONE"},
        {1, "NOLT_CHECK_SERVICE_ERWEITERUNG"},
        {2, "NOLT_UFA_DATEN_SERVICE_ERWEITERUNG"},
        {3, "UNBEKANNT"},
        {6, "UNBEKANNT"},
        {7, "NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG"},
        {8, "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG"},
        {9, "UNBEKANNT"},
        {-1, "UNBEKANNT"},
        {INT32_MIN, "UNBEKANNT"}};
    for (const auto& [wert, name] : erwartet) {
        EXPECT_EQ(gedruckt(wert), name) << wert;
    }
}

TEST(ErweiterungsSchluessel, OrdersByTypeThenYearThenCaseType) {
    struct Fall {
        ErweiterungsSchluessel kleiner;
        ErweiterungsSchluessel groesser;
    };
    // In the first pair the case types alone would give the opposite answer, since 10 is above 5;
    // 2019 before 2020 has to win.
    const Fall faelle[] = {
        // The year is compared before the case type.
        {schluessel(1, Unterfallart(10), zeitraum(2019)),
         schluessel(1, Unterfallart(5), zeitraum(2020))},
        // The type decides first.
        {schluessel(1, Unterfallart(5), zeitraum(2030)),
         schluessel(2, Unterfallart(5), zeitraum(2019))},
        {schluessel(1, Unterfallart(5), zeitraum(2020)),
         schluessel(1, Unterfallart(10), zeitraum(2020))},
        // Negative years and types compare as signed numbers.
        {schluessel(-1, Unterfallart(5), zeitraum(2020)),
         schluessel(0, Unterfallart(5), zeitraum(2020))},
        {schluessel(1, Unterfallart(5), zeitraum(-5)), schluessel(1, Unterfallart(5), zeitraum(0))},
        {schluessel(1, Unterfallart("ESt"), zeitraum(2020)),
         schluessel(1, Unterfallart("USt"), zeitraum(2020))},
    };
    for (const Fall& fall : faelle) {
        EXPECT_TRUE(fall.kleiner < fall.groesser)
            << fall.kleiner.toString() << " " << fall.groesser.toString();
        // A comparison that answered true in both directions would pass the check above, so the
        // reverse is asked as well.
        EXPECT_FALSE(fall.groesser < fall.kleiner);
        EXPECT_NE(fall.kleiner, fall.groesser);
        // The order of containers agrees where the case types are of one kind.
        EXPECT_TRUE(ErweiterungsSchluessel::Ordnung()(fall.kleiner, fall.groesser));
        EXPECT_FALSE(ErweiterungsSchluessel::Ordnung()(fall.groesser, fall.kleiner));
    }
}

TEST(ErweiterungsSchluessel, OrdnungKeepsMixedCaseTypesOfOneTypeAndYearEachOnce) {
    // The keys' own less-than orders their case types by Unterfallart's, 9 < 10 < "5x" < 9; a map
    // keyed by it would lose keys. Each rotation goes into two years and two types.
    const auto tabelle = nolt::test::gemischteUnterfallarten();
    // The shape of a map's tree depends on the order of insertion, so a contradictory order may
    // lose a key in one rotation and none in another.
    for (std::size_t r = 0; r < tabelle.size(); ++r) {
        std::map<ErweiterungsSchluessel, std::size_t, ErweiterungsSchluessel::Ordnung> karte;
        for (const std::int32_t typ : {1, 8}) {
            for (const std::int32_t jahr : {2021, 0}) {
                for (const Unterfallart& u : nolt::test::rotation(r)) {
                    karte.emplace(schluessel(typ, u, zeitraum(jahr)), karte.size());
                }
            }
        }
        // Two types times two years make four keys per case type; a smaller map means that two
        // different keys were taken for one.
        ASSERT_EQ(karte.size(), 4 * tabelle.size()) << r;
        for (const auto& eintrag : tabelle) {
            // Another spelling and other values beside the year 2021 must still give the same key,
            // so count finds it and emplace refuses it.
            const ErweiterungsSchluessel anders =
                schluessel(8, eintrag.andereSchreibung, zeitraum(2021, 3, 1, 2, 3));
            EXPECT_EQ(karte.count(anders), 1u) << r << " " << eintrag.wert.getText();
            EXPECT_FALSE(karte.emplace(anders, 99).second) << r << " " << eintrag.wert.getText();
        }
        for (const Unterfallart& fremd : nolt::test::fremdeUnterfallarten()) {
            EXPECT_EQ(karte.count(schluessel(1, fremd, zeitraum(2021))), 0u)
                << r << " " << fremd.getText();
        }
        // Type first, then year, as in the keys' own order.
        EXPECT_EQ(karte.begin()->first.getTyp(), 1);
        // The loops insert 2021 before 0, so the year 0 at the front is the work of the order, not
        // of the insertion.
        EXPECT_EQ(karte.begin()->first.getVeranlagungszeitraum().getJahr(), 0);
        EXPECT_EQ(karte.rbegin()->first.getTyp(), 8);
        EXPECT_EQ(karte.rbegin()->first.getVeranlagungszeitraum().getJahr(), 2021);
    }
}

TEST(ErweiterungsSchluessel, OnlyTheYearOfThePeriodCounts) {
    const ErweiterungsSchluessel basis = schluessel(1, Unterfallart(10), zeitraum(2021));
    // The periods vary every argument but the year 2021, up to the text and the last number.
    const Veranlagungszeitraum andere[] = {
        zeitraum(2021, 3, 7, 8, 9), zeitraum(2021, 1, 1, 0, 0),
        Veranlagungszeitraum(0, 2021, 0, 0, 0, "ganz anders", 42)};
    // This map uses the keys' own less-than, which is enough here because its keys share a single
    // case type.
    std::map<ErweiterungsSchluessel, int> registry{{basis, 1}};
    for (const Veranlagungszeitraum& vz : andere) {
        const ErweiterungsSchluessel gleich = schluessel(1, Unterfallart(10), vz);
        EXPECT_EQ(basis, gleich);
        EXPECT_FALSE(registry.emplace(gleich, 2).second);
    }
    EXPECT_EQ(registry.size(), 1u);
}

TEST(ErweiterungsSchluessel, CaseTypesWithoutNumberIgnoreLetterCase) {
    EXPECT_EQ(schluessel(1, Unterfallart("AntraegeRechteLoeschen"), zeitraum(2020)),
              schluessel(1, Unterfallart("antraegerechteloeschen"), zeitraum(2020)));
}

TEST(ErweiterungsSchluessel, CopiesItsValuesAndPrintsTypeCaseTypeAndPeriodText) {
    Unterfallart ufa("ESt");
    const ErweiterungsSchluessel original(NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG, ufa,
                                          Veranlagungszeitraum(0, 2023, 0, 0, 0, "VZ 2023", 0));
    // The variable changes after the key was built from it; a key that only referred to it would
    // now say USt.
    ufa = Unterfallart("USt");
    const ErweiterungsSchluessel kopie(original);
    EXPECT_EQ(kopie.getUnterfallart().getText(), "ESt");
    EXPECT_EQ(kopie.getVeranlagungszeitraum().getText(), "VZ 2023");
    // The last part is the period's text, VZ 2023, and not its year.
    EXPECT_EQ(kopie.toString(), "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG/ESt/VZ 2023");
}
