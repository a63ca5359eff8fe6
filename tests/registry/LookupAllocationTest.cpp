// Its own program: it counts heap allocations with a replaced global operator new, and can make
// one of them fail. A lookup in a registry of 10,000 keys with numbered case types, or of 1,000
// named ones, or of processing information, must not allocate; a registration that runs out of
// memory at any allocation leaves the registry as it was.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "registry/RegistryAccess.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/AllocationCounter.h"
#include "testkit/TempDir.h"

using nolt::test::kCounterSeesLibraryAllocations;

namespace {

// The process's registry over an empty directory.
class LookupAllocation : public ::testing::Test {
  protected:
    // A skip in SetUp also keeps the test body from running, so registry stays null only where
    // nobody uses it.
    void SetUp() override {
        if (!kCounterSeesLibraryAllocations) {
            GTEST_SKIP() << "allocations inside the framework library are not visible here";
        }
        // This is the one registry of the process, shared by the tests, so each test has to take
        // its records out again before they go out of scope.
        registry = NoltErweiterungsManager::getInstanz();
        registry->getPluginManager().setPluginSuchPfad(leer.text());
    }

    // Every test gets its own fixture object and with it a directory of its own; SetUp points the
    // search path to the new one each time.
    const nolt::test::TempDir leer;
    NoltErweiterungsManager* registry = nullptr;
};

}  // namespace

TEST_F(LookupAllocation, LookupOnTenThousandNumberedKeysAllocatesNothing) {
    NOlTUaVzServiceErweiterung::Abdeckung abdeckung;
    for (std::int32_t ufa = 1; ufa <= 10000; ++ufa) {
        abdeckung[Unterfallart(ufa)] = {nolt::test::zeitraum(2023)};
    }
    nolt::test::TestRecord record("nirgends/noltcheck.so");
    record.addErweiterung(NOlTValidierungsServiceErweiterung(abdeckung));
    registry->pluginErzeugt(&record);
    // Periods with long texts and case types made before counting: only the lookups count.
    std::vector<Unterfallart> gefragt;
    // Steps of seven from 1 to 9997 give 1429 case types, spread over the whole range of keys.
    for (std::int32_t ufa = 1; ufa <= 10000; ufa += 7) {
        gefragt.emplace_back(ufa);
    }
    // The texts are too long for a string's inner buffer, so a lookup that copied a period would
    // show up as an allocation.
    const Veranlagungszeitraum treffer(0, 2023, 0, 0, 0,
                                       "Veranlagungszeitraum 2023 mit langem Text", 0);
    const Veranlagungszeitraum fehlt(0, 2024, 0, 0, 0, "Veranlagungszeitraum 2024 mit langem Text",
                                     0);

    // Hits are summed and checked afterwards, which keeps the test macros out of the counted
    // stretch.
    std::size_t gefunden = 0;
    const long vorher = nolt::test::allocationCount();
    for (const Unterfallart& ufa : gefragt) {
        gefunden += registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        ufa, treffer) != nullptr;
        // This miss takes the longer way: 2024 is not filed, and neither is the not-set period
        // that is tried next.
        gefunden += registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        ufa, fehlt) != nullptr;
        gefunden += registry->istUnterfallartUndJahrUnterstuetzt(NOLT_CHECK_SERVICE_ERWEITERUNG,
                                                                 ufa, treffer)
                        ? 1
                        : 0;
        // Kinds that are not filed: both probes miss.
        gefunden += registry->findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                        ufa, treffer) != nullptr;
        gefunden += registry->findeDruckvorlagenServiceErweiterung(ufa, fehlt) != nullptr;
    }
    const long allokationen = nolt::test::allocationCount() - vorher;
    EXPECT_EQ(allokationen, 0);
    // The counter does see allocations made inside the framework library.
    const long vorDemText = nolt::test::allocationCount();
    const Unterfallart langerText(
        "Eine Unterfallart mit einem Namen, der nicht in den Puffer passt");
    // If the counter were blind to the library, the zero above would prove nothing.
    EXPECT_GT(nolt::test::allocationCount(), vorDemText);
    // Two of the five calls per case type hit, the check lookup and the support query for 2023,
    // which makes 2 * 1429 = 2858.
    EXPECT_EQ(gefunden, 2 * gefragt.size());
    registry->pluginZerstoert(&record);
}

TEST_F(LookupAllocation, LookupOfNamedCaseTypesInAnotherLetterCaseAllocatesNothing) {
    // Longer than a lookup lowers at once.
    const std::string lang(600, 'L');
    NOlTUaVzServiceErweiterung::Abdeckung abdeckung;
    for (std::int32_t i = 1; i <= 1000; ++i) {
        // The names hold a letter outside ASCII, and the questions write it in the other case, so
        // lowering has to handle more than single bytes without using the heap.
        abdeckung[Unterfallart("Ufa_Äpfel_" + std::to_string(i))] = {nolt::test::zeitraum(2023)};
    }
    abdeckung[Unterfallart(lang)] = {nolt::test::zeitraum(2023)};
    nolt::test::TestRecord record("nirgends/noltcheck.so");
    record.addErweiterung(NOlTValidierungsServiceErweiterung(abdeckung));
    registry->pluginErzeugt(&record);
    std::vector<Unterfallart> gefragt;
    for (std::int32_t i = 1; i <= 1000; i += 7) {
        gefragt.emplace_back("uFA_äPFEL_" + std::to_string(i));
    }
    gefragt.emplace_back(std::string(600, 'l'));
    const Veranlagungszeitraum jahr = nolt::test::zeitraum(2023);

    std::size_t gefunden = 0;
    const long vorher = nolt::test::allocationCount();
    for (const Unterfallart& ufa : gefragt) {
        gefunden += registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        ufa, jahr) != nullptr;
    }
    // The counter is read before anything else is done with the results, so just the lookups lie
    // between the two readings.
    EXPECT_EQ(nolt::test::allocationCount() - vorher, 0);
    // 143 short names and the one of 600 letters are asked, and each of them must hit; a lookup
    // that gave up early would also allocate nothing.
    EXPECT_EQ(gefunden, gefragt.size());
    registry->pluginZerstoert(&record);
}

TEST_F(LookupAllocation, ProcessingInformationLookupAllocatesNothing) {
    // Procedure and data type longer than a string holds without the heap.
    const std::string verfahren = "SteuerAnmeldungVerfahrenMitLangemNamen";
    const std::string datenart = "UmsatzsteuerVoranmeldungDatenart";
    NOlTVerarbeitungsinformationserweiterung e;
    // Filed for the not-set period and asked for 2023 below, so the hit comes from the second
    // probe and both probes are counted.
    e.fuegeAnwendungsfallHinzu(verfahren, datenart, Unterfallart("Unterfallart mit langem Namen"),
                               VZ_NICHT_GESETZT);
    nolt::test::TestRecord record("nirgends/noltverarbeitung.so");
    record.addErweiterung(e);
    registry->pluginErzeugt(&record);
    const Unterfallart ufa("UNTERFALLART MIT LANGEM NAMEN");
    const Veranlagungszeitraum jahr = nolt::test::zeitraum(2023);

    const long vorher = nolt::test::allocationCount();
    const NOlTVerarbeitungsinformationserweiterung* const gefunden =
        registry->findeVerarbeitungsinformationserweiterung(verfahren, datenart, ufa, jahr);
    // The procedure is passed as the data type too, a pair that is not filed, so this lookup
    // misses with the year and with the not-set period.
    const NOlTVerarbeitungsinformationserweiterung* const fehlt =
        registry->findeVerarbeitungsinformationserweiterung(verfahren, verfahren, ufa, jahr);
    EXPECT_EQ(nolt::test::allocationCount() - vorher, 0);
    EXPECT_EQ(gefunden, record.listeErweiterungen().front());
    EXPECT_EQ(fehlt, nullptr);
    registry->pluginZerstoert(&record);
}

// Registers b over and over, letting a later allocation fail each time, until one attempt gets
// through. After each failure the registry must equal the snapshot that holds a alone, so the undo
// has to cover keys taken from a as well as new ones.
TEST_F(LookupAllocation, RegistrationFailingAtAnyAllocationLeavesTheRegistryAsItWas) {
    // b's higher version takes some of a's keys; its many others make the table, the names and
    // the undo records grow while it is filed.
    using Zugang = NoltErweiterungsManagerTestZugang;
    const auto abdeckung = [](const std::int32_t von, const std::int32_t bis) {
        NOlTUaVzServiceErweiterung::Abdeckung karte;
        for (std::int32_t i = von; i <= bis; ++i) {
            karte[Unterfallart(i)] = {nolt::test::zeitraum(2023)};
        }
        return karte;
    };
    const auto namen = [](const std::int32_t von, const std::int32_t bis) {
        NOlTUaVzServiceErweiterung::Abdeckung karte;
        for (std::int32_t i = von; i <= bis; ++i) {
            // Every third name is over 300 characters long, the others over 20, so all of them
            // need the heap. Two periods per name make two keys.
            karte[Unterfallart("Name_" + std::string(i % 3 == 0 ? 300 : 20, 'n') +
                               std::to_string(i))] = {nolt::test::zeitraum(2023), VZ_NICHT_GESETZT};
        }
        return karte;
    };
    nolt::test::TestRecord a("nirgends/a.so", "38, 4, 2, 0");
    a.addErweiterung(NOlTValidierungsServiceErweiterung(abdeckung(1, 20)));
    a.addErweiterung(NOlTFeldInfoDatenServiceErweiterung(namen(1, 20)));
    nolt::test::TestRecord b("nirgends/b.so", "38, 4, 2, 1");
    b.addErweiterung(NOlTValidierungsServiceErweiterung(abdeckung(15, 400)));
    b.addErweiterung(NOlTFeldInfoDatenServiceErweiterung(namen(15, 200)));
    NOlTVerarbeitungsinformationserweiterung verarbeitung;
    verarbeitung.fuegeAnwendungsfallHinzu("Verfahren", "Datenart", Unterfallart(10),
                                          nolt::test::zeitraum(2023));
    b.addErweiterung(verarbeitung);

    // b is filed alone first, just to learn what the registry holds with it; it is taken out again
    // before a goes in.
    registry->pluginErzeugt(&b);
    const Zugang::Stand nachher = Zugang::stand(*registry);
    registry->pluginZerstoert(&b);
    registry->pluginErzeugt(&a);
    const Zugang::Stand vorher = Zugang::stand(*registry);
    // 20 numbers with one period and 20 names with two periods: 20 + 40 = 60 keys.
    ASSERT_EQ(vorher.service.size(), 60u);

    bool gelungen = false;
    // The upper limit ends the loop even if no attempt succeeds; the assertion after it then
    // reports that.
    for (long nach = 0; !gelungen && nach < 100000; ++nach) {
        nolt::test::failAllocationAfter(nach);
        try {
            registry->pluginErzeugt(&b);
            gelungen = true;
        } catch (const std::bad_alloc&) {
        }
        // The failure is switched off before any check, since the snapshots and test macros
        // allocate as well.
        nolt::test::failAllocationAfter(-1);
        if (gelungen) {
            break;
        }
        ASSERT_EQ(Zugang::stand(*registry), vorher) << nach;
        // Case type 15 is covered by both plugins and b's version is higher, so b would hold it
        // after a full registration. After the undo it has to be a's again.
        EXPECT_EQ((registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                      Unterfallart(15), nolt::test::zeitraum(2023))),
                  a.listeErweiterungen().front())
            << nach;
        // The manager's report of the plugin's end follows: nothing is left to remove.
        registry->pluginZerstoert(&b);
        ASSERT_EQ(Zugang::stand(*registry), vorher) << nach;
    }
    ASSERT_TRUE(gelungen);
    // a's remaining keys and all of b's.
    const Zugang::Stand beide = Zugang::stand(*registry);
    // b starts at 15, so a keeps 1 to 14: 14 numbered keys and 14 names with two periods each, 42
    // keys more than with b alone.
    EXPECT_EQ(beide.service.size(), nachher.service.size() + 14 + 2 * 14);
    EXPECT_EQ(beide.verarbeitung, nachher.verarbeitung);
    registry->pluginZerstoert(&b);
    // The keys 15 to 20 went with b, so a's removal has to cope with keys of its own that are no
    // longer there.
    registry->pluginZerstoert(&a);
    EXPECT_TRUE(Zugang::stand(*registry).service.empty());
}
