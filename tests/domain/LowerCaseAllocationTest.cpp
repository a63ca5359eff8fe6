// Its own program: it counts heap allocations with a replaced global operator new. Checks that
// comparing case types and lower-casing texts that need no change allocate nothing.
#include <gtest/gtest.h>

#include "testkit/AllocationCounter.h"

#include <string>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/Unterfallart.h>

using nolt::test::allocationCount;

namespace {

// Whether this program's replacement sees allocations made inside the framework library (not so
// for a Windows DLL, whose operator new is the C++ runtime DLL's).
bool counterSeesLibraryAllocations() {
    const std::string longText(1000, 'A');
    const long before = allocationCount();
    const std::string lower = nolt::util::toLowerUtf8(longText);
    return allocationCount() > before && lower.size() == longText.size();
}

class LowerCaseAllocation : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!counterSeesLibraryAllocations()) {
            GTEST_SKIP() << "allocations inside the library are not visible to this program";
        }
    }
};

TEST_F(LowerCaseAllocation, ComparisonAllocatesNothing) {
    const std::string a = std::string(300, 'K') + "\xC3\x84\xE1\xBA\x9E" + "x";
    const std::string b = std::string(300, 'k') + "\xC3\xA4\xC3\x9F" + "y";
    const Unterfallart left("Zuwendungsbestaetigung_mit_einem_langen_Namen");
    const Unterfallart right("ZUWENDUNGSBESTAETIGUNG_MIT_EINEM_LANGEN_NAMEN");
    const auto forms = nolt::util::testCompareLowerForms();
    const long before = allocationCount();
    EXPECT_EQ(nolt::util::compareLowerUtf8(a, b), -1);
    for (const auto form : forms) {
        EXPECT_EQ(form(a, b), -1);
        EXPECT_EQ(form("SpezRechtListe", "SPEZRECHTSTORNO"), -1);
    }
    EXPECT_EQ(left.compare(right), 0);
    EXPECT_EQ(Unterfallart(10).compare(Unterfallart(12)), -1);
    EXPECT_EQ(allocationCount() - before, 0);
}

TEST_F(LowerCaseAllocation, InPlaceLowerCasingAllocatesNothing) {
    std::string nothingToMap = std::string(300, 'k') + "\xC3\xA4\xE2\x82\xAC";
    std::string shrinking = std::string(300, 'K') + "\xE1\xBA\x9E";
    const long before = allocationCount();
    EXPECT_FALSE(nolt::util::lowerUtf8InPlace(nothingToMap));
    EXPECT_TRUE(nolt::util::lowerUtf8InPlace(shrinking));
    EXPECT_EQ(allocationCount() - before, 0);
}

}  // namespace
