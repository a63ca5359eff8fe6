// Failure paths of plugin management that the coverage report showed untested: an observer that
// fails with an exception of no standard type while a plugin is announced. The exception passes
// on to the caller; no record stays in the manager, no observer still refers to one, and the
// library is not left loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "plugin/PluginTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::test::fixtures;
using nolt::test::isLibraryMapped;
using nolt::test::plugin;
using nolt::test::RecordingObserver;
using nolt::test::TempDir;
using nolt::test::TestManager;

namespace {

// Takes the record like any observer, then fails on its first call with an int.
class ThrowingObserver : public RecordingObserver {
  public:
    void pluginErzeugt(NoltPlugin* p) override {
        RecordingObserver::pluginErzeugt(p);
        if (++m_calls == 1) {
            throw 17;
        }
    }

  private:
    int m_calls = 0;
};

TEST(FailurePaths, ObserverThrowingNoStandardTypeLeavesNoRecordBehind) {
    const TempDir tree;
    const std::filesystem::path library = fixtures().install(tree, "good", plugin("noltcheck"));
    const nolt::test::RecordingLogger log;
    ThrowingObserver observer;
    bool thrown = false;
    try {
        const TestManager manager(&observer, tree.text());
    } catch (const int value) {
        thrown = value == 17;
    }
    EXPECT_TRUE(thrown);
    // It heard of the plugin and was told that it went before the record was destroyed.
    EXPECT_EQ(observer.names('E'), std::vector<std::string>{"noltcheck"});
    EXPECT_EQ(observer.names('Z'), std::vector<std::string>{"noltcheck"});
    EXPECT_TRUE(observer.held.empty());
    EXPECT_FALSE(isLibraryMapped(library));
}

// The same through ladePlugin() of a running manager: the list stays as it was.
TEST(FailurePaths, ObserverThrowingNoStandardTypeWhileLoadingOneMore) {
    const TempDir tree;
    fixtures().install(tree, "good", "a/" + plugin("noltcheck"));
    const TempDir more;
    const std::filesystem::path second = fixtures().install(more, "other", plugin("noltdruck"));
    const nolt::test::RecordingLogger log;
    RecordingObserver quiet;
    TestManager manager(&quiet, tree.text());
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
    ThrowingObserver observer;
    manager.addObserver(&observer);
    EXPECT_THROW(manager.ladePlugin(nolt::test::canonicalText(second)), int);
    EXPECT_EQ(manager.getRegistriertePlugins().size(), 1u);
    EXPECT_TRUE(observer.held.empty());
    EXPECT_EQ(quiet.held.size(), 1u);
    EXPECT_FALSE(isLibraryMapped(second));
    manager.removeObserver(&observer);
}

}  // namespace
