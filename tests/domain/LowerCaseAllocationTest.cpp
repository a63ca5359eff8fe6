// Its own program: it replaces the global operator new to count heap allocations, which would
// disturb every other test. Checks that comparing case types and lower-casing texts that need no
// change allocate nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/domain/Unterfallart.h>

namespace {

std::atomic<long> g_allocations{0};

void* countedAllocation(std::size_t size) {
    ++g_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
    void* const memory = countedAllocation(size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocation(size);
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

namespace {

// Whether this program's replacement sees allocations made inside the framework library (not so
// for a Windows DLL, whose operator new is the C++ runtime DLL's).
bool counterSeesLibraryAllocations() {
    const std::string longText(1000, 'A');
    const long before = g_allocations;
    const std::string lower = nolt::util::toLowerUtf8(longText);
    return g_allocations > before && lower.size() == longText.size();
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
    const long before = g_allocations;
    EXPECT_EQ(nolt::util::compareLowerUtf8(a, b), -1);
    EXPECT_EQ(left.compare(right), 0);
    EXPECT_EQ(Unterfallart(10).compare(Unterfallart(12)), -1);
    EXPECT_EQ(g_allocations - before, 0);
}

TEST_F(LowerCaseAllocation, InPlaceLowerCasingAllocatesNothing) {
    std::string nothingToMap = std::string(300, 'k') + "\xC3\xA4\xE2\x82\xAC";
    std::string shrinking = std::string(300, 'K') + "\xE1\xBA\x9E";
    const long before = g_allocations;
    EXPECT_FALSE(nolt::util::lowerUtf8InPlace(nothingToMap));
    EXPECT_TRUE(nolt::util::lowerUtf8InPlace(shrinking));
    EXPECT_EQ(g_allocations - before, 0);
}

}  // namespace
