/*
 * Exercises the extension classes as plain objects, with no record and no plugin library behind
 * them. Each test builds its extensions directly, changes them through their setters and reads the
 * result back through the getters, so no test depends on another. Where a class is cloned, the
 * clone goes straight into a unique_ptr, because clone() returns a new object that the caller
 * owns. The last test leaves the extensions aside and checks how the keys that describe a use case
 * compare.
 */
#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <stdexcept>
#include <string>

#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTFeldInfoDatenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>

#include "registry/RegistryTestSupport.h"

using nolt::test::zeitraum;

TEST(ExtensionClasses, CarryTheirTypeAndFactoryName) {
    const NOlTValidierungsServiceErweiterung check(Unterfallart(10), zeitraum(2021));
    const NOlTFeldInfoDatenServiceErweiterung feldinfo(Unterfallart(10), zeitraum(2021));
    const NOlTDruckvorlagenServiceErweiterung druck;
    const NOlTVerarbeitungsinformationserweiterung verarbeitung;
    // The rows hold references to the base class, so one loop can check four classes through the
    // same getters. The objects above must outlive the table.
    const struct {
        const NOlTServiceErweiterung& erweiterung;
        tag_erweiterung_typ typ;
        const char* factory;
    } faelle[] = {
        {check, NOLT_CHECK_SERVICE_ERWEITERUNG, "nolt_plugin_get_check_service"},
        {feldinfo, NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, "nolt_plugin_get_feldinfo_daten_service"},
        {druck, NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG, "nolt_plugin_get_druckvorlagen_service"},
        {verarbeitung, NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG,
         "nolt_plugin_get_verarbeitungsinformationsservice"},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(fall.erweiterung.getTyp(), fall.typ);
        EXPECT_EQ(fall.erweiterung.getServiceFactoryName(), fall.factory);
        // An extension points to a plugin only once a record has adopted it. None has adopted
        // these, so the pointer must still be null.
        EXPECT_EQ(fall.erweiterung.getPlugin(), nullptr);
        EXPECT_EQ(fall.erweiterung.getAusgegeben(), 0);
        // Flags 0 to 4 are the valid positions, and all five start unset in each of the four
        // classes.
        for (int flag = 0; flag < 5; ++flag) {
            EXPECT_FALSE(
                fall.erweiterung.istFlagGesetzt(static_cast<nolt_erweiterung_flag_t>(flag)));
        }
    }
    // The default constructor leaves the coverage map empty, while the check extension already
    // covers the pair given to its constructor.
    EXPECT_TRUE(druck.getVeranlagungszeitraumUnterfallartMap().empty());
    EXPECT_TRUE(
        check.istUnterfallartUndVeranlagungszeitraumUnterstuetzt(Unterfallart(10), zeitraum(2021)));
}

TEST(ExtensionClasses, FactoryNameCanBeReplaced) {
    NOlTDruckvorlagenServiceErweiterung druck;
    druck.setServiceFactoryName("meine_fabrik");
    EXPECT_EQ(druck.getServiceFactoryName(), "meine_fabrik");
    // The replaced name belongs to the object, so a clone must carry it on instead of falling back
    // to the name its class starts with.
    const std::unique_ptr<NOlTDruckvorlagenServiceErweiterung> kopie(druck.clone());
    EXPECT_EQ(kopie->getServiceFactoryName(), "meine_fabrik");
}

TEST(ExtensionFlags, SetsOnlyFlagsZeroToFour) {
    NOlTDruckvorlagenServiceErweiterung druck;
    // Flag 4 is the highest valid position. The loop below shows that setting it leaves 0 to 3
    // untouched.
    druck.setzeFlag(NOLT_ERWEITERUNG_FLAG_4, true);
    for (int flag = 0; flag < 4; ++flag) {
        EXPECT_FALSE(druck.istFlagGesetzt(static_cast<nolt_erweiterung_flag_t>(flag)));
    }
    EXPECT_TRUE(druck.istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_4));
    // Setter and getter treat a bad position differently: setzeFlag throws std::out_of_range,
    // while istFlagGesetzt just answers false. The values are the first one past the end, a
    // negative one and one far outside.
    for (const int ungueltig : {5, -1, 100}) {
        try {
            druck.setzeFlag(static_cast<nolt_erweiterung_flag_t>(ungueltig), true);
            // ADD_FAILURE records the failure and goes on, so the remaining values are still
            // tried.
            ADD_FAILURE() << "no exception for flag " << ungueltig;
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "invalid bitset position");
        }
        EXPECT_FALSE(druck.istFlagGesetzt(static_cast<nolt_erweiterung_flag_t>(ungueltig)));
    }
    // The three rejected calls must not have disturbed the flag that was set before them.
    EXPECT_TRUE(druck.istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_4));
    druck.setzeFlag(NOLT_ERWEITERUNG_FLAG_4, false);
    EXPECT_FALSE(druck.istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_4));
}

TEST(ExtensionClone, CopiesCoverageConditionsAndFlagsIndependently) {
    NOlTValidierungsServiceErweiterung check(Unterfallart(10), zeitraum(2021));
    check.addVorbedingung(Bedingung(1));
    check.addVorbedingung(Bedingung(2));
    check.addNachbedingung(Bedingung(3));
    check.setzeFlag(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN, true);
    // The copy is compared while both objects are still equal and changed only afterwards, so the
    // first half proves completeness and the second half independence.
    const std::unique_ptr<NOlTValidierungsServiceErweiterung> kopie(check.clone());
    EXPECT_EQ(kopie->getVorbedingungen(), check.getVorbedingungen());
    EXPECT_EQ(kopie->getNachbedingungen(), check.getNachbedingungen());
    EXPECT_TRUE(kopie->istFlagGesetzt(NOLT_ERWEITERUNG_FLAG_SERVICE_ZERSTOEREN));
    EXPECT_EQ(kopie->getVeranlagungszeitraumUnterfallartMap(),
              check.getVeranlagungszeitraumUnterfallartMap());

    // The copy now has three preconditions and a second period in its map. The original must stay
    // at two preconditions and one map entry, which fails if the two share a list or the map.
    kopie->addVorbedingung(Bedingung(4));
    kopie->addUnterstuetzteUnterfallArt(Unterfallart(11), zeitraum(2022));
    EXPECT_EQ(check.getVorbedingungen().size(), 2u);
    EXPECT_EQ(check.getVeranlagungszeitraumUnterfallartMap().size(), 1u);
}

TEST(CheckConditions, AddAndReplaceKeepOrder) {
    NOlTValidierungsServiceErweiterung check(Unterfallart(10), zeitraum(2021));
    check.addVorbedingung(Bedingung(1));
    check.addVorbedingung(Bedingung(2));
    check.addNachbedingung(Bedingung(3));
    EXPECT_EQ(check.getVorbedingungen(), (std::list<Bedingung>{Bedingung(1), Bedingung(2)}));
    EXPECT_EQ(check.getNachbedingungen(), std::list<Bedingung>{Bedingung(3)});
    // The setters replace the whole list and do not append. An empty list is allowed and clears
    // only the postconditions; further down, setting {9} drops conditions 1 and 2.
    check.setNachbedingungen({});
    EXPECT_TRUE(check.getNachbedingungen().empty());
    EXPECT_EQ(check.getVorbedingungen().size(), 2u);
    check.setVorbedingungen({Bedingung(9)});
    EXPECT_EQ(check.getVorbedingungen(), std::list<Bedingung>{Bedingung(9)});
}

TEST(ProcessingInformation, UseCasesAreAppendedAsTypeSevenKeysAlsoTwice) {
    NOlTVerarbeitungsinformationserweiterung verarbeitung;
    EXPECT_TRUE(verarbeitung.holeUnterstuetzteAnwendungsfaelle().empty());
    verarbeitung.fuegeAnwendungsfallHinzu("NoltAnmeldung", "UStVA", Unterfallart(10),
                                          zeitraum(2023));
    // The same use case is added a second time on purpose: entries are appended without a check
    // for duplicates, so two equal keys are expected.
    verarbeitung.fuegeAnwendungsfallHinzu("NoltAnmeldung", "UStVA", Unterfallart(10),
                                          zeitraum(2023));
    const auto faelle = verarbeitung.holeUnterstuetzteAnwendungsfaelle();
    // This has to be an ASSERT, since the next line reads entries 0 and 1.
    ASSERT_EQ(faelle.size(), 2u);
    EXPECT_EQ(faelle[0], faelle[1]);
    for (const auto& fall : faelle) {
        EXPECT_EQ(fall.getTyp(), NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG);
        EXPECT_EQ(fall.getVerfahren(), "NoltAnmeldung");
        EXPECT_EQ(fall.getDatenart(), "UStVA");
    }
    const std::unique_ptr<NOlTVerarbeitungsinformationserweiterung> kopie(verarbeitung.clone());
    EXPECT_EQ(kopie->holeUnterstuetzteAnwendungsfaelle().size(), 2u);
}

TEST(ProcessingInformationKey, OrderIsExactOnNamesAndYearOnlyOnPeriods) {
    // Type, data kind and Unterfallart are the same in every key, so only the name and the period
    // can decide the comparisons below.
    const auto key = [](const std::string& verfahren, const Veranlagungszeitraum& vz) {
        return Verarbeitungsinformationsschluessel(
            NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG, verfahren, "", UFA_NICHT_GESETZT,
            vz);
    };
    // The two periods differ only in their third argument and still compare equal, because only
    // the year 2021 counts.
    EXPECT_EQ(key("A", zeitraum(2021, 0, 1)), key("A", zeitraum(2021, 0, 2)));
    // Names are compared exactly, so upper and lower case make different keys.
    EXPECT_NE(key("A", zeitraum(2021)), key("a", zeitraum(2021)));
    // The name is compared before the year: "A" with 2021 sorts before "B" with 2020, although
    // 2021 is the later year.
    EXPECT_TRUE(key("A", zeitraum(2021)) < key("B", zeitraum(2020)));
    // Both keys leave the Unterfallart unset, so here the period alone decides whether a key
    // counts as independent.
    EXPECT_TRUE(key("A", VZ_NICHT_GESETZT).istUnabhaengig());
    EXPECT_FALSE(key("A", zeitraum(2021)).istUnabhaengig());
}
