// The manager's list of the candidates of the last discovery that were not loaded: one entry per
// failed candidate, in reading order, with the kind of failure and exactly the level-4 line that
// reported it; replaced by every discovery; kept on the lack-of-memory path.
#include <gtest/gtest.h>

#include <new>

#include "PluginTestSupport.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

class RejectedCandidatesTest : public ::testing::Test {
  protected:
    void SetUp() override { nolt_fixture_reset(); }

    std::string install(const std::string& variant, const std::string& relative) const {
        return canonicalText(fixtures().install(tree, variant, relative));
    }

    TempDir tree;
    TempDir empty;
    RecordingLogger logger;
};

TEST_F(RejectedCandidatesTest, EveryFailedCandidateIsListedWithItsKindAndItsLine) {
    const struct {
        const char* variant;
        nolt_ablehnung_t art;
    } cases[] = {
        {"types_2", NOLT_ABLEHNUNG_PLUGINVERSION},
        {"no_get_types", NOLT_ABLEHNUNG_EINSPRUNGPUNKT},
        {"init_false", NOLT_ABLEHNUNG_INITIALISIERUNG},
        {"init_missing", NOLT_ABLEHNUNG_INITIALISIERUNG},
        {"init_throws", NOLT_ABLEHNUNG_INITIALISIERUNG},
        {"version_38_4_2_1", NOLT_ABLEHNUNG_PRODUKTVERSION},
        {"types_none", NOLT_ABLEHNUNG_KEINE_PLUGINVERSION},
    };
    TestManager manager(nullptr, empty.text());
    for (const auto& c : cases) {
        const std::string path =
            install(c.variant, std::string(c.variant) + "/" + plugin("noltcheck"));
        logger.clear();
        ASSERT_FALSE(manager.ladePlugin(path)) << c.variant;
        const std::vector<AbgelehnterKandidat> list = manager.getAbgelehnteKandidaten();
        ASSERT_FALSE(list.empty()) << c.variant;
        EXPECT_EQ(list.back().pfad, path) << c.variant;
        EXPECT_EQ(list.back().art, c.art) << c.variant;
        EXPECT_EQ(std::vector<std::string>{list.back().meldung}, logger.texts(4)) << c.variant;
    }
    const std::string text = canonicalText(tree.writeFile("text/" + plugin("noltcheck"), "Text"));
    ASSERT_FALSE(manager.ladePlugin(text));
    EXPECT_EQ(manager.getAbgelehnteKandidaten().back().art, NOLT_ABLEHNUNG_BIBLIOTHEK);
    EXPECT_EQ(manager.getAbgelehnteKandidaten().size(), std::size(cases) + 1);
}

TEST_F(RejectedCandidatesTest, EachDiscoveryReplacesTheListAndLoadedCandidatesAreNotInIt) {
    install("good", "a/" + plugin("noltcheck"));
    const std::string broken = install("init_false", "b/" + plugin("noltdruck"));
    TestManager manager(nullptr, tree.text());
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
    ASSERT_EQ(manager.getAbgelehnteKandidaten().size(), 1u);
    EXPECT_EQ(manager.getAbgelehnteKandidaten().front().pfad, broken);
    manager.reload();
    EXPECT_EQ(manager.getAbgelehnteKandidaten().size(), 1u);
    manager.setPluginSuchPfad(empty.text());
    EXPECT_TRUE(manager.getAbgelehnteKandidaten().empty());
}

TEST_F(RejectedCandidatesTest, AFailingObserverIsTheKindOfTheFailure) {
    const std::string path = install("good", plugin("noltcheck"));
    FailingObserver failing(1, false);
    TestManager manager(nullptr, empty.text());
    manager.addObserver(&failing);
    logger.clear();
    ASSERT_FALSE(manager.ladePlugin(path));
    ASSERT_EQ(manager.getAbgelehnteKandidaten().size(), 1u);
    EXPECT_EQ(manager.getAbgelehnteKandidaten().front().art, NOLT_ABLEHNUNG_OBSERVER);
    EXPECT_EQ(std::vector<std::string>{manager.getAbgelehnteKandidaten().front().meldung},
              logger.texts(4));
}

TEST_F(RejectedCandidatesTest, LackOfMemoryIsListedBeforeItEndsDiscovery) {
    const std::string path = install("good", plugin("noltcheck"));
    for (const auto schritt :
         {TestManager::TestLadeschritt::handleErzeugen, TestManager::TestLadeschritt::vorDemLoader,
          TestManager::TestLadeschritt::nachDerBenachrichtigung}) {
        TestManager manager(nullptr, tree.text());
        manager.testSimuliereSpeichermangel(schritt);
        logger.clear();
        EXPECT_THROW(manager.reload(), std::bad_alloc);
        const std::vector<AbgelehnterKandidat> list = manager.getAbgelehnteKandidaten();
        ASSERT_EQ(list.size(), 1u);
        const AbgelehnterKandidat& entry = list.front();
        EXPECT_EQ(entry.pfad, path);
        EXPECT_EQ(entry.art, NOLT_ABLEHNUNG_SPEICHERMANGEL);
        // The handle step writes no line; the others write the one line.
        EXPECT_EQ(entry.meldung.empty(), logger.texts(4).empty());
        if (!entry.meldung.empty()) {
            EXPECT_EQ(std::vector<std::string>{entry.meldung}, logger.texts(4));
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace nolt
