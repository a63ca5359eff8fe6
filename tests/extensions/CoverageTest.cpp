/*
 * Checks which pairs of case type and period a service extension reports as supported, and how
 * that coverage comes about. It is filled by a constructor or by adding case types one at a time,
 * is held as a map from case type to a list of periods, and is then queried with one case type and
 * one period. The first entry for a case type stands, and the kind of the registered period
 * decides how closely a queried one must match. The last test repeats filling and querying for
 * each rotation of a mixed table, since insertion order must not change the result.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include <noltplugin/domain/UnterfallartOrdnung.h>
#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTFeldInfoDatenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>

#include "fixtures/registry/MixedCaseTypes.h"
#include "registry/RegistryTestSupport.h"

using nolt::test::gemischteUnterfallarten;
using nolt::test::zeitraum;

namespace {

// One question to an extension that covers case type 10 for the period registriert. That case type
// is fixed in the loop below, so a row varies only the registered period and the query; was labels
// a failure.
struct Fall {
    const char* was;
    Veranlagungszeitraum registriert;
    Unterfallart gefragtUfa;
    Veranlagungszeitraum gefragt;
    bool erwartet;
};

}  // namespace

TEST(Coverage, KindOfTheRegisteredPeriodDecidesWhichComponentsCount) {
    // After the year, zeitraum takes the kind and then wert1, wert2 and wert3. Registered as kind
    // 2 with 1, 2, 3, a query with 1, 9, 3 is covered because wert2 does not count, while 8, 2, 3
    // fails on wert1. A queried kind of 5 or -1 is covered even where the registered kind 9 covers
    // nothing else. A not-set case type lifts only the check of the case type; the period must
    // still match.
    const Fall faelle[] = {
        {"kind 0, same year", zeitraum(2021, 0), Unterfallart(10), zeitraum(2021, 0), true},
        {"kind 0, query of kind 3 with other wert3", zeitraum(2021, 0), Unterfallart(10),
         zeitraum(2021, 3, 0, 0, 77), true},
        {"kind 0, other year", zeitraum(2021, 0), Unterfallart(10), zeitraum(2022, 0), false},
        {"kind 0, other case type", zeitraum(2021, 0), Unterfallart(11), zeitraum(2021, 0), false},
        {"kind -1 covers any period", zeitraum(2021, -1), Unterfallart(10),
         zeitraum(1999, 0, 5, 6, 7), true},
        {"kind 4 covers any period", zeitraum(2021, 4), Unterfallart(10), zeitraum(1999), true},
        {"queried kind 5 is covered", zeitraum(2021, 0), Unterfallart(10), VZ_NICHT_GESETZT, true},
        {"queried kind -1 is covered", zeitraum(2021, 9), Unterfallart(10), zeitraum(1900, -1),
         true},
        {"kind 1 differs in wert2", zeitraum(2021, 1, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 1, 9, 3), false},
        {"kind 1 all equal", zeitraum(2021, 1, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 1, 2, 3), true},
        {"kind 2 ignores wert2", zeitraum(2021, 2, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 1, 9, 3), true},
        {"kind 2 needs wert1", zeitraum(2021, 2, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 8, 2, 3), false},
        {"kind 2 needs wert3", zeitraum(2021, 2, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 1, 2, 4), false},
        {"kind 3 needs wert3", zeitraum(2021, 3, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 1, 2, 4), false},
        {"kind 6 ignores wert1", zeitraum(2021, 6, 1, 2, 3), Unterfallart(10),
         zeitraum(2021, 0, 5, 5, 3), true},
        {"kind 9 covers nothing", zeitraum(2021, 9), Unterfallart(10), zeitraum(2021, 9), false},
        {"not-set case type, year covered somewhere", zeitraum(2021, 0), UFA_NICHT_GESETZT,
         zeitraum(2021), true},
        {"not-set case type, year covered nowhere", zeitraum(2021, 0), UFA_NICHT_GESETZT,
         zeitraum(2020), false},
    };
    for (const Fall& fall : faelle) {
        // A new extension for each row, so no row sees the coverage of another.
        const NOlTValidierungsServiceErweiterung check(Unterfallart(10), fall.registriert);
        EXPECT_EQ(
            check.istUnterfallartUndVeranlagungszeitraumUnterstuetzt(fall.gefragtUfa, fall.gefragt),
            fall.erwartet)
            << fall.was;
    }
}

TEST(Coverage, EmptyCoverageServesOnlyTheNotSetPair) {
    const NOlTDruckvorlagenServiceErweiterung druck;
    // With nothing registered, only the pair with both parts not set is served. If either part is
    // set, as in the next two checks, the answer is no.
    EXPECT_TRUE(druck.istUnterfallartUndVeranlagungszeitraumUnterstuetzt(UFA_NICHT_GESETZT,
                                                                         VZ_NICHT_GESETZT));
    EXPECT_FALSE(druck.istUnterfallartUndVeranlagungszeitraumUnterstuetzt(UFA_NICHT_GESETZT,
                                                                          zeitraum(2021)));
    EXPECT_FALSE(druck.istUnterfallartUndVeranlagungszeitraumUnterstuetzt(Unterfallart(10),
                                                                          VZ_NICHT_GESETZT));
}

TEST(Coverage, FirstCallForACaseTypeFixesItsPeriods) {
    NOlTDruckvorlagenServiceErweiterung druck;
    // Only this call takes effect. The next two name the same case type and are dropped whole,
    // neither merged nor replacing the first, also when a list is passed.
    druck.addUnterstuetzteUnterfallArt(Unterfallart(10), zeitraum(2021));
    druck.addUnterstuetzteUnterfallArt(Unterfallart(10), zeitraum(2022));
    druck.addUnterstuetzteUnterfallArt(Unterfallart(10),
                                       std::list<Veranlagungszeitraum>{zeitraum(2023)});
    // The map is read through a reference and not copied, so the entry added further down must
    // show up in it without a second call.
    const auto& abdeckung = druck.getVeranlagungszeitraumUnterfallartMap();
    ASSERT_EQ(abdeckung.size(), 1u);
    ASSERT_EQ(abdeckung.begin()->second.size(), 1u);
    EXPECT_EQ(abdeckung.begin()->second.front().getJahr(), 2021);
    EXPECT_FALSE(
        druck.istUnterfallartUndVeranlagungszeitraumUnterstuetzt(Unterfallart(10), zeitraum(2022)));

    druck.addUnterstuetzteUnterfallArt(Unterfallart("ESt"), zeitraum(2021));
    // "est" is the same case type as "ESt", so its 2022 is dropped as well. The map ends with two
    // entries, 10 and "ESt", and finds the latter under any spelling.
    druck.addUnterstuetzteUnterfallArt(Unterfallart("est"), zeitraum(2022));
    EXPECT_EQ(abdeckung.size(), 2u);
    EXPECT_EQ(abdeckung.at(Unterfallart("EST")).front().getJahr(), 2021);
}

TEST(Coverage, ConstructorsEnterEachCaseTypeOnceAndKeepPeriodOrder) {
    // Case type 10 is listed twice but gets one entry with one period; the repetition does not add
    // the period again.
    const NOlTFeldInfoDatenServiceErweiterung ausListe(
        std::list<Unterfallart>{Unterfallart(10), Unterfallart(11), Unterfallart(10)},
        zeitraum(2021));
    const auto& liste = ausListe.getVeranlagungszeitraumUnterfallartMap();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste.at(Unterfallart(10)).size(), 1u);
    EXPECT_EQ(liste.at(Unterfallart(11)).size(), 1u);

    // A list of periods is taken as it stands, neither sorted nor cleared of duplicates: 2023,
    // 2021, 2023 comes back with the same three elements in that order.
    const std::list<Veranlagungszeitraum> jahre{zeitraum(2023), zeitraum(2021), zeitraum(2023)};
    const NOlTFeldInfoDatenServiceErweiterung ausJahren(Unterfallart(10), jahre);
    EXPECT_EQ(ausJahren.getVeranlagungszeitraumUnterfallartMap().at(Unterfallart(10)), jahre);

    const NOlTUaVzServiceErweiterung::Abdeckung karte{{Unterfallart(5), jahre},
                                                      {Unterfallart(6), {zeitraum(2000)}}};
    // A ready-made map must come through unchanged. The comparison uses the periods' own equality,
    // which ignores kind, text and zusatz.
    const NOlTValidierungsServiceErweiterung ausKarte(karte);
    EXPECT_EQ(ausKarte.getVeranlagungszeitraumUnterfallartMap(), karte);
}

TEST(Coverage, NumberedAndNamedCaseTypesInAnyOrderAreEachCoveredOnce) {
    // By the case types' own less-than 9 < 10 < "5x" < 9, so the coverage map cannot be searched
    // by it alone.
    const auto tabelle = gemischteUnterfallarten();
    const Veranlagungszeitraum vz = zeitraum(2021);
    for (std::size_t r = 0; r < tabelle.size(); ++r) {
        // Three ways of filling get the same case types in the same rotation. Only this one is
        // also handed 2030, and the queries below expect that year to be uncovered in all three.
        const auto druck = nolt::test::einzelnGefuellt(nolt::test::rotation(r), vz, zeitraum(2030));
        const auto check = nolt::test::ausListe(nolt::test::rotation(r), vz);
        const auto feldinfo = nolt::test::ausKarte(nolt::test::rotation(r), vz);
        // The casts give the three pointers one common type, without which the braced list could
        // not be deduced for the loop.
        for (const NOlTUaVzServiceErweiterung* const e :
             {static_cast<const NOlTUaVzServiceErweiterung*>(&druck),
              static_cast<const NOlTUaVzServiceErweiterung*>(&check),
              static_cast<const NOlTUaVzServiceErweiterung*>(&feldinfo)}) {
            SCOPED_TRACE("type " + std::to_string(e->getTyp()) + ", rotation " + std::to_string(r));
            const NOlTUaVzServiceErweiterung::Abdeckung& abdeckung =
                e->getVeranlagungszeitraumUnterfallartMap();
            ASSERT_EQ(abdeckung.size(), tabelle.size());
            for (const auto& eintrag : tabelle) {
                // Counts matches with == over the whole map instead of using find. A lookup relies
                // on the map's order, so it could miss an entry or stop at one of two duplicates,
                // and those are the failures looked for here.
                std::size_t gleiche = 0;
                for (const auto& [ufa, zeitraeume] : abdeckung) {
                    if (ufa == eintrag.wert) {
                        ++gleiche;
                        EXPECT_EQ(zeitraeume, std::list<Veranlagungszeitraum>{vz})
                            << eintrag.wert.getText();
                    }
                }
                EXPECT_EQ(gleiche, 1u) << eintrag.wert.getText();
                // Both spellings must get the same answers: yes for the registered year, no for
                // 2030.
                for (const Unterfallart& u : {eintrag.wert, eintrag.andereSchreibung}) {
                    EXPECT_TRUE(e->istUnterfallartUndVeranlagungszeitraumUnterstuetzt(u, vz))
                        << u.getText();
                    EXPECT_FALSE(
                        e->istUnterfallartUndVeranlagungszeitraumUnterstuetzt(u, zeitraum(2030)))
                        << u.getText();
                }
            }
            // Case types that are not in the table must not be covered, even for the registered
            // period.
            for (const Unterfallart& fremd : nolt::test::fremdeUnterfallarten()) {
                EXPECT_FALSE(e->istUnterfallartUndVeranlagungszeitraumUnterstuetzt(fremd, vz))
                    << fremd.getText();
            }
            // A not-set case type asks whether the period is covered under some entry, so it is
            // answered with yes here.
            EXPECT_TRUE(
                e->istUnterfallartUndVeranlagungszeitraumUnterstuetzt(UFA_NICHT_GESETZT, vz));
            // Each kind in its own order, as a map of one kind would hold it.
            const Unterfallart* vorige[2] = {nullptr, nullptr};
            for (const auto& eintrag : abdeckung) {
                // One slot per kind holds the last key seen: index 1 for numbered types, 0 for
                // named ones. This is a reference to the pointer, so the assignment at the end of
                // the loop updates the slot itself. With the keys 9, "5x", 10 in the map, 10 would
                // be compared with 9 and not with "5x".
                const Unterfallart*& vorher = vorige[eintrag.first.hatNummer() ? 1 : 0];
                if (vorher != nullptr) {
                    // Must be strictly smaller, so two equal keys side by side fail too. How
                    // numbered and named types are mixed is left open here.
                    EXPECT_LT(UnterfallartOrdnung::vergleiche(*vorher, eintrag.first), 0)
                        << vorher->getText() << " " << eintrag.first.getText();
                }
                // Points at the key inside the map, not at a copy, and stays valid because the map
                // is not changed during the loop.
                vorher = &eintrag.first;
            }
        }
    }
}
