#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>

using nolt::exception::NoltException;
using nolt::exception::NoltPluginInitException;

TEST(NoltException, TextOnlyConstructorsCarryTheGeneralCode) {
    EXPECT_EQ(NoltException(std::string("a")).getFehlercode(), 610001001);
    EXPECT_EQ(NoltException("b").getFehlercode(), 610001001);
    EXPECT_STREQ(NoltException("b").what(), "b");
}

TEST(NoltException, NullTextGivesAnEmptyMessageNeverANullPointer) {
    const NoltException plain(static_cast<const char*>(nullptr));
    const NoltException coded(NOLT_FEHLER_DATEIZUGRIFF, static_cast<const char*>(nullptr));
    for (const NoltException* e : {&plain, static_cast<const NoltException*>(&coded)}) {
        ASSERT_NE(e->what(), nullptr);
        EXPECT_STREQ(e->what(), "");
        EXPECT_TRUE(e->getFehlertext().empty());
    }
    EXPECT_EQ(coded.getFehlercode(), 610001053);
}

TEST(NoltException, CopiesAreIndependentOfTheSource) {
    NoltException source(NOLT_FEHLER_DATEIZUGRIFF, std::string("Quelle"));
    const NoltException copy(source);
    NoltException assigned("anders");
    assigned = source;
    source = NoltException(NOLT_FEHLER_SYSTEMUMGEBUNG, "neu");
    for (const NoltException* e : {&copy, static_cast<const NoltException*>(&assigned)}) {
        EXPECT_EQ(e->getFehlercode(), 610001053);
        EXPECT_EQ(e->getFehlertext(), "Quelle");
        EXPECT_STREQ(e->what(), "Quelle");
    }
}

TEST(NoltException, CodesOutsideTheNamedOnesPassThrough) {
    const NoltException e(static_cast<nolt_fehlercode>(-7), "x");
    EXPECT_EQ(static_cast<int>(e.getFehlercode()), -7);
}

TEST(NoltException, PluginInitExceptionIsCaughtByTheBaseTypes) {
    try {
        throw NoltPluginInitException(NOLT_FEHLER_PLUGIN_VERSION, "Version passt nicht");
    } catch (const NoltException& e) {
        EXPECT_EQ(e.getFehlercode(), 610001229);
        EXPECT_STREQ(e.what(), "Version passt nicht");
    }
    try {
        throw NoltException(NOLT_FEHLER_ALLGEMEIN, "allgemein");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "allgemein");
    }
}

// The path code lives in noltapi: its exception crosses the library boundary and is caught here
// by the base types.
TEST(NoltException, ThrownInsideNoltapiIsCaughtByTheBaseTypes) {
    const nolt::util::FileSystemPath unusable(std::string("a\0b", 3));
    try {
        unusable.getCanonicalPath();
        ADD_FAILURE() << "no exception";
    } catch (const std::exception& e) {
        const auto* const coded = dynamic_cast<const NoltException*>(&e);
        ASSERT_NE(coded, nullptr);
        EXPECT_EQ(coded->getFehlercode(), 610001053);
        EXPECT_EQ(coded->getFehlertext(),
                  std::string("Der Dateipfad von \"a\0b\" konnte nicht kanonisiert werden", 55));
        // what() serves the message itself.
        EXPECT_EQ(static_cast<const void*>(e.what()),
                  static_cast<const void*>(coded->getFehlertext().c_str()));
    }
}
