// Its own program: it counts heap allocations with a replaced global operator new. A lookup in a
// registry of 10,000 keys with numbered case types, or of 1,000 named ones, must not allocate.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "registry/RegistryTestSupport.h"
#include "testkit/AllocationCounter.h"
#include "testkit/TempDir.h"

using nolt::test::kCounterSeesLibraryAllocations;

namespace {

// The process's registry over an empty directory.
class LookupAllocation : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kCounterSeesLibraryAllocations) {
            GTEST_SKIP() << "allocations inside the framework library are not visible here";
        }
        registry = NoltErweiterungsManager::getInstanz();
        registry->getPluginManager().setPluginSuchPfad(leer.text());
    }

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
    for (std::int32_t ufa = 1; ufa <= 10000; ufa += 7) {
        gefragt.emplace_back(ufa);
    }
    const Veranlagungszeitraum treffer(0, 2023, 0, 0, 0,
                                       "Veranlagungszeitraum 2023 mit langem Text", 0);
    const Veranlagungszeitraum fehlt(0, 2024, 0, 0, 0, "Veranlagungszeitraum 2024 mit langem Text",
                                     0);

    std::size_t gefunden = 0;
    const long vorher = nolt::test::allocationCount();
    for (const Unterfallart& ufa : gefragt) {
        gefunden += registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        ufa, treffer) != nullptr;
        gefunden += registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        ufa, fehlt) != nullptr;
        gefunden += registry->istUnterfallartUndJahrUnterstuetzt(NOLT_CHECK_SERVICE_ERWEITERUNG,
                                                                 ufa, treffer)
                        ? 1
                        : 0;
    }
    const long allokationen = nolt::test::allocationCount() - vorher;
    EXPECT_EQ(allokationen, 0);
    // The counter does see allocations made inside the framework library.
    const long vorDemText = nolt::test::allocationCount();
    const Unterfallart langerText(
        "Eine Unterfallart mit einem Namen, der nicht in den Puffer passt");
    EXPECT_GT(nolt::test::allocationCount(), vorDemText);
    EXPECT_EQ(gefunden, 2 * gefragt.size());
    registry->pluginZerstoert(&record);
}

TEST_F(LookupAllocation, LookupOfNamedCaseTypesInAnotherLetterCaseAllocatesNothing) {
    const std::string lang(200, 'L');
    NOlTUaVzServiceErweiterung::Abdeckung abdeckung;
    for (std::int32_t i = 1; i <= 1000; ++i) {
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
    // Longer than any buffer a lookup might lower a name into.
    gefragt.emplace_back(std::string(200, 'l'));
    const Veranlagungszeitraum jahr = nolt::test::zeitraum(2023);

    std::size_t gefunden = 0;
    const long vorher = nolt::test::allocationCount();
    for (const Unterfallart& ufa : gefragt) {
        gefunden += registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                        ufa, jahr) != nullptr;
    }
    EXPECT_EQ(nolt::test::allocationCount() - vorher, 0);
    EXPECT_EQ(gefunden, gefragt.size());
    registry->pluginZerstoert(&record);
}
