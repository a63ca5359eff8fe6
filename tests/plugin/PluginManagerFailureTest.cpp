// Failures around a plugin that did load: observers that fail while hearing of it, and lack of
// memory at each step of loading one candidate (injected through the manager's test hook). No
// failure may leave a record behind that an observer still refers to, nor a library mapped.
#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <stdexcept>

#include "PluginTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

// Compared as the whole content of level 4, so a second line or a changed wording fails the tests
// that use it.
const char kOutOfMemoryLine[] =
    "NOlTPluginManager: Fehler beim Laden des Plugins. Zu wenig Arbeitsspeicher.";
const std::string kReadPrefix = "NOlTPluginManager: Lese Bibliothek: ";

// Counts the candidates that discovery has begun to read. Starting the search at position 0 with
// rfind makes it a pure prefix test, so a line that carries the prefix further in does not count.
std::size_t readLines(const RecordingLogger& logger) {
    std::size_t count = 0;
    for (const std::string& line : logger.texts(2)) {
        count += line.rfind(kReadPrefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Once armed, fails in its next pluginZerstoert call (after forgetting the record).
class FailingOnRemoval : public RecordingObserver {
  public:
    void pluginZerstoert(NoltPlugin* p) override {
        RecordingObserver::pluginZerstoert(p);
        if (armed) {
            // Disarmed before the throw, so the failure happens once and later removals, including
            // those of the manager's destructor, go through.
            armed = false;
            throw std::runtime_error("Beobachter scheitert beim Entfernen");
        }
    }
    bool armed = false;
};

class PluginManagerFailureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        nolt_fixture_reset();
        // The two libraries are different variants, so their initialise calls can be counted
        // apart. Which one the walk meets first is left open, and no test here may depend on it.
        first = fixtures().install(tree, "good", "a/" + plugin("noltcheck"));
        second = fixtures().install(tree, "other", "b/" + plugin("noltdruck"));
    }
    // Checks both libraries because either may have been the first candidate.
    void expectNothingMapped() const {
        EXPECT_FALSE(isLibraryMapped(first));
        EXPECT_FALSE(isLibraryMapped(second));
    }

    TempDir tree;
    // Gets no files, so a manager built on it loads nothing and the test itself chooses the moment
    // of the first load.
    TempDir empty;
    RecordingLogger logger;
    std::filesystem::path first;
    std::filesystem::path second;
};

TEST_F(PluginManagerFailureTest, AnObserverFailingInPluginErzeugtMakesTheLoadFail) {
    RecordingObserver before;
    // With false the observer fails with an ordinary error, whose text ends up in the level-4
    // line; with true, as in the next test, it throws std::bad_alloc.
    FailingObserver failing(1, false);
    RecordingObserver after;
    // The order of registration matters: before comes first through the constructor, then failing,
    // then after, so the failure falls in the middle of the list.
    TestManager manager(&before, empty.text());
    manager.addObserver(&failing);
    manager.addObserver(&after);
    logger.clear();
    EXPECT_FALSE(manager.ladePlugin(canonicalText(first)));
    EXPECT_EQ(logger.texts(4), (std::vector<std::string>{"NOlTPluginManager: Plugin nicht "
                                                         "geladen: Beobachter lehnt ab"}));
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    // Those told of the record, and the failing one, are told of its end before it goes.
    for (const RecordingObserver* o :
         {static_cast<RecordingObserver*>(&before), static_cast<RecordingObserver*>(&failing)}) {
        ASSERT_EQ(o->events.size(), 2u);
        EXPECT_EQ(o->events[0].kind, 'E');
        EXPECT_EQ(o->events[1].kind, 'Z');
        EXPECT_EQ(o->events[0].plugin, o->events[1].plugin);
        EXPECT_TRUE(o->held.empty());
    }
    // The failure stopped the notice before it got this far, and an observer that never heard of a
    // record must not hear of its end either.
    EXPECT_TRUE(after.events.empty());
    expectNothingMapped();
    // The next candidate loads as usual.
    EXPECT_TRUE(manager.ladePlugin(canonicalText(second)));
    EXPECT_EQ(manager.getRegistriertePlugins().size(), 1u);
}

TEST_F(PluginManagerFailureTest, AnObserverRunningOutOfMemoryEndsDiscovery) {
    FailingObserver failing(1, true);
    TestManager manager(nullptr, empty.text());
    manager.addObserver(&failing);
    // This directory does not exist, so it offers no candidate and the observer's failure is still
    // unspent when the real tree is searched.
    manager.setPluginSuchPfad(empty.text() + "/nichts");
    logger.clear();
    // An ordinary observer error only costs the one candidate, but lack of memory has to pass
    // through discovery to the caller.
    EXPECT_THROW(manager.setPluginSuchPfad(tree.text()), std::bad_alloc);
    EXPECT_EQ(logger.texts(4), (std::vector<std::string>{kOutOfMemoryLine}));
    // The tree holds two candidates, so a single read line shows that the walk stopped at the
    // first.
    EXPECT_EQ(readLines(logger), 1u);
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    EXPECT_TRUE(failing.held.empty());
    expectNothingMapped();
}

TEST_F(PluginManagerFailureTest, AnObserverFailingOnRemovalLetsTheOthersForgetTheRecord) {
    RecordingObserver before;
    FailingOnRemoval failing;
    RecordingObserver after;
    // Only before is registered while the constructor loads; the other two first hear of the
    // records through the reload below.
    TestManager manager(&before, tree.text());
    manager.addObserver(&failing);
    manager.addObserver(&after);
    manager.reload();  // all three now hold both records
    ASSERT_EQ(after.held.size(), 2u);
    // Armed only after the reload, because the removals of the reload call pluginZerstoert as well
    // and would use up the failure.
    failing.armed = true;
    // The exception leaves only after the remaining observers have heard of the same record; it
    // then ends the removal before the second one.
    EXPECT_THROW(manager.entfernePlugins(), std::runtime_error);
    // The first record is gone and forgotten by all; the second is still loaded and held.
    EXPECT_EQ(manager.getRegistriertePlugins().size(), 1u);
    for (const RecordingObserver* o :
         {&before, static_cast<RecordingObserver*>(&failing), &after}) {
        EXPECT_EQ(o->held.size(), 1u);
        EXPECT_EQ(*o->held.begin(), manager.getRegistriertePlugins().front());
    }
    EXPECT_TRUE(manager.entfernePlugins());
    EXPECT_TRUE(after.held.empty());
}

TEST_F(PluginManagerFailureTest, ARemovalLineThatFailsCannotSkipTheNotification) {
    RecordingObserver observer;
    TestManager manager(&observer, tree.text());
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 2u);
    // Removal runs in load order, so the front record goes first. Marking it as used makes its
    // removal write a line, which is the line that fails below.
    NoltPlugin* const inUse = manager.getRegistriertePlugins().front();
    // Copied now, because the record is destroyed before the path is checked.
    const std::string path = inUse->getSharedLib()->getName().getString();
    inUse->notifyUse();
    // Declared after the manager and so destroyed before it, which leaves the manager's destructor
    // with a working logger.
    FailingLogger failing("NOlTPluginManager: entferne Plugin ", false);
    EXPECT_THROW(manager.entfernePlugins(), std::runtime_error);
    EXPECT_EQ(failing.failures, 1);
    // The plugin of the failed line was told of and destroyed; the other stays.
    EXPECT_EQ(observer.held.count(inUse), 0u);
    EXPECT_EQ(observer.names('Z').size(), 1u);
    EXPECT_FALSE(isLibraryMapped(path));
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
    EXPECT_EQ(observer.held.count(manager.getRegistriertePlugins().front()), 1u);
}

TEST_F(PluginManagerFailureTest, DestructionRemovesOnceWithItsTraceAlsoWithoutPlugins) {
    {
        TestManager manager(nullptr, empty.text());
        logger.clear();
    }
    // Level 1 carries the entry and exit traces. The inner pair stands once between the outer
    // pair: removal runs even with nothing loaded, and it is not repeated.
    EXPECT_EQ(logger.texts(1),
              (std::vector<std::string>{"{{ Einstieg >>NOlTPluginManager::~NOlTPluginManager<< ",
                                        "{{ Einstieg >>NOlTPluginManager::entfernePlugins<< ",
                                        "}} Ausstieg >>NOlTPluginManager::entfernePlugins<< ",
                                        "}} Ausstieg >>NOlTPluginManager::~NOlTPluginManager<< "}));
}

TEST_F(PluginManagerFailureTest, DestructionEndsWithALoggerThatKeepsFailing) {
    for (const bool outOfMemory : {false, true}) {
        SCOPED_TRACE(outOfMemory ? "out of memory" : "standard error");
        RecordingObserver observer;
        // Held by pointer so that reset() can destroy the manager while the failing logger is
        // still in place.
        auto manager = std::make_unique<TestManager>(&observer, tree.text());
        // A library in use gives the destructor both a removal line to write and a mapping to
        // release.
        manager->getRegistriertePlugins().front()->notifyUse();
        {
            FailingLogger failing("", outOfMemory);
            // A destructor is noexcept by default, so an exception leaving it would end the whole
            // test program; returning from here is already part of the check.
            manager.reset();
            // Proves that the destructor really ran into the failing logger.
            EXPECT_GT(failing.failures, 0);
        }
        expectNothingMapped();
    }
}

struct OutOfMemoryCase {
    // Becomes part of the test's name, so it must be unique and made of characters that GoogleTest
    // accepts there.
    const char* name;
    TestManager::TestLadeschritt schritt;
    bool logged;  // whether the level-4 line is written
    // Summed over both libraries, since either may be the first candidate.
    int initialisations;
    bool announced;  // whether observers heard of the record before the failure
};

class OutOfMemoryTest : public PluginManagerFailureTest,
                        public ::testing::WithParamInterface<OutOfMemoryCase> {};

TEST_P(OutOfMemoryTest, EndsDiscoveryReachesTheCallerAndLeavesNothingBehind) {
    const OutOfMemoryCase& c = GetParam();
    RecordingObserver observer;
    // Loads both plugins without trouble, so the reload has records to remove before its own
    // loading fails.
    TestManager manager(&observer, tree.text());
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 2u);
    // Drops the initialise calls made by the constructor; otherwise they would be added to the
    // expected count.
    nolt_fixture_reset();
    manager.testSimuliereSpeichermangel(c.schritt);
    observer.events.clear();
    logger.clear();
    EXPECT_THROW(manager.reload(), std::bad_alloc);
    EXPECT_EQ(readLines(logger), 1u) << "discovery must end with the first candidate";
    EXPECT_EQ(logger.texts(4),
              c.logged ? std::vector<std::string>{kOutOfMemoryLine} : std::vector<std::string>{});
    // The closing line of reload is written only when it completes, and here the exception leaves
    // it earlier.
    EXPECT_FALSE(contains(logger.texts(2), "Reload NOlTPluginManager erfolgt."));
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    EXPECT_EQ(calls("good", "initialize") + calls("other", "initialize"), c.initialisations);
    EXPECT_TRUE(observer.held.empty());
    EXPECT_EQ(observer.names('E').size(), c.announced ? 1u : 0u);
    expectNothingMapped();
    // The hook is spent: the next reload loads everything again.
    manager.reload();
    EXPECT_EQ(manager.getRegistriertePlugins().size(), 2u);
}

// The rows follow the order of the loading steps. After appending, for example, the library was
// initialised once but nobody was told, hence 1 and false; one step later an observer has heard of
// the record and must also hear of its end. Only a failure while making the handle leaves no
// level-4 line.
INSTANTIATE_TEST_SUITE_P(
    Steps, OutOfMemoryTest,
    ::testing::Values(
        OutOfMemoryCase{"whileMakingTheHandle", TestManager::TestLadeschritt::handleErzeugen, false,
                        0, false},
        OutOfMemoryCase{"beforeTheLoader", TestManager::TestLadeschritt::vorDemLoader, true, 0,
                        false},
        OutOfMemoryCase{"afterTheLoader", TestManager::TestLadeschritt::nachDemLoader, true, 1,
                        false},
        OutOfMemoryCase{"afterAppending", TestManager::TestLadeschritt::nachDemAnhaengen, true, 1,
                        false},
        OutOfMemoryCase{"afterAnnouncing", TestManager::TestLadeschritt::nachDerBenachrichtigung,
                        true, 1, true}),
    [](const ::testing::TestParamInfo<OutOfMemoryCase>& info) { return info.param.name; });

TEST_F(PluginManagerFailureTest, APluginRunningOutOfMemoryLeavesTheConstructor) {
    const std::filesystem::path hungry =
        fixtures().install(tree, "init_out_of_memory", "c/" + plugin("noltlohn"));
    RecordingObserver observer;
    // The destructor does not run for an object whose constructor throws, so the constructor
    // itself has to take back what it loaded.
    EXPECT_THROW(TestManager(&observer, tree.text()), std::bad_alloc);
    EXPECT_EQ(logger.texts(4), (std::vector<std::string>{kOutOfMemoryLine}));
    // Whatever loaded before the failure was announced and then taken back.
    EXPECT_TRUE(observer.held.empty());
    // The hungry library may come first, second or third in the walk, so the number of
    // announcements is open; only their balance is fixed.
    EXPECT_EQ(observer.names('E').size(), observer.names('Z').size());
    expectNothingMapped();
    EXPECT_FALSE(isLibraryMapped(hungry));
}

}  // namespace
}  // namespace test
}  // namespace nolt
