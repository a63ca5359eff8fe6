#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "registry/RegistryTestSupport.h"

using nolt::test::zeitraum;

namespace {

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
        EXPECT_FALSE(fall.groesser < fall.kleiner);
        EXPECT_NE(fall.kleiner, fall.groesser);
    }
}

TEST(ErweiterungsSchluessel, OnlyTheYearOfThePeriodCounts) {
    const ErweiterungsSchluessel basis = schluessel(1, Unterfallart(10), zeitraum(2021));
    const Veranlagungszeitraum andere[] = {
        zeitraum(2021, 3, 7, 8, 9), zeitraum(2021, 1, 1, 0, 0),
        Veranlagungszeitraum(0, 2021, 0, 0, 0, "ganz anders", 42)};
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
    ufa = Unterfallart("USt");
    const ErweiterungsSchluessel kopie(original);
    EXPECT_EQ(kopie.getUnterfallart().getText(), "ESt");
    EXPECT_EQ(kopie.getVeranlagungszeitraum().getText(), "VZ 2023");
    EXPECT_EQ(kopie.toString(), "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG/ESt/VZ 2023");
}
