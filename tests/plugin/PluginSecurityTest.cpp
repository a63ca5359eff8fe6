// How plugin libraries are loaded: by their full canonical path, with missing symbols failing
// at load time, and without one plugin's symbols standing in for another's.
#include <gtest/gtest.h>

#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/plugin/PluginLoaderException.h>

#include "PluginTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

#if defined(_WIN32)
// Checks which file and which symbols the system's loader really uses for a plugin. The tests
// place fixture libraries in a temporary tree, load them through the manager, the loader or
// SharedLib directly, and then ask a function in the library who it is, or ask the process what is
// mapped. The rules for finding symbols and dependencies differ by platform, so this constant
// decides which tests are skipped.
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

using HelperFunction = const char* (*)();

// The library must be loaded, and the returned text belongs to it, so it has to be read before the
// record is released. A missing symbol gives a null pointer. The cast is there because the record
// is taken as const while its library handle is fetched from a non-const one.
const char* callHelper(const NoltPlugin& record) {
    auto* const lib = const_cast<NoltPlugin&>(record).getSharedLib();
    void* const symbol = lib->getSymbol("nolt_fixture_call_helper");
    return symbol != nullptr ? reinterpret_cast<HelperFunction>(symbol)() : nullptr;
}

class PluginSecurityTest : public ::testing::Test {
  protected:
    void SetUp() override { nolt_fixture_reset(); }
    TempDir tree;
    RecordingLogger logger;
};

TEST_F(PluginSecurityTest, TwoPluginsWithTheSameHelperNameEachCallTheirOwn) {
    fixtures().install(tree, "good", "a/" + plugin("noltcheck"));
    fixtures().install(tree, "other", "b/" + plugin("noltdruck"));
    TestManager manager(nullptr, tree.text());
    // The constructor has already searched the tree, so no separate call is needed to find the two
    // plugins.
    ASSERT_EQ(manager.getRegistriertePlugins().size(), 2u);
    // Both libraries have to be loaded at the same time before either is asked, since one can
    // stand in for the other just while both are present.
    for (NoltPlugin* p : manager.getRegistriertePlugins()) {
        p->notifyUse();
    }
    for (NoltPlugin* p : manager.getRegistriertePlugins()) {
        const std::string expected = p->getName() == "noltcheck" ? "good" : "other";
        const char* const answer = callHelper(*p);
        ASSERT_NE(answer, nullptr) << p->getName();
        EXPECT_EQ(std::string(answer), expected) << p->getName();
    }
    // Released after all answers were compared, because the answers point into the libraries.
    for (NoltPlugin* p : manager.getRegistriertePlugins()) {
        p->release();
    }
}

TEST_F(PluginSecurityTest, AMissingSymbolFailsWhenTheLibraryIsLoaded) {
    if (kWindows) {
        GTEST_SKIP() << "a Windows library cannot be linked with an unresolved symbol";
    }
    const std::filesystem::path library =
        fixtures().install(tree, "unresolved", plugin("noltcheck"));
    try {
        // Ownership of the handle passes to the loader, so after the failure nothing in the test
        // keeps the library open.
        NOlTPluginLoader::loadPlugin(std::make_unique<nolt::tools::SharedLib>(
            nolt::util::FileSystemPath(library.string()), false));
        FAIL() << "loaded although a symbol is missing";
    } catch (const PluginLoaderException& e) {
        EXPECT_EQ(e.getArt(), BIBLIOTHEK_FEHLER);
        // The name of the symbol in the message shows that it was resolved during loading. With
        // lazy binding the load would succeed and the first call of the function would fail.
        EXPECT_NE(std::string(e.what()).find("nolt_fixture_defined_nowhere"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(isLibraryMapped(library));
}

// Restores the working directory at the end of the scope.
class WorkingDirectory {
  public:
    // The old directory is read in the initialiser, before the change. If the change throws, the
    // working directory is still the old one.
    explicit WorkingDirectory(const std::filesystem::path& directory)
        : m_previous(std::filesystem::current_path()) {
        std::filesystem::current_path(directory);
    }
    ~WorkingDirectory() { std::filesystem::current_path(m_previous); }
    // A copy would restore the directory a second time, at the end of its own scope.
    WorkingDirectory(const WorkingDirectory&) = delete;
    WorkingDirectory& operator=(const WorkingDirectory&) = delete;

  private:
    std::filesystem::path m_previous;
};

TEST_F(PluginSecurityTest, ABareNameIsLoadedFromItsCanonicalPathNotFromASearchPath) {
    const std::filesystem::path library = fixtures().install(tree, "good", plugin("noltcheck"));
    // Declared after the fixture's tree, so the process leaves the directory before the tree goes.
    const WorkingDirectory cwd(tree.path());
    // On Linux, dlopen treats a name without a slash as one to look up in its search path, which
    // does not normally include the working directory. Loading succeeds here because the name is
    // first made a full path.
    nolt::tools::SharedLib lib(nolt::util::FileSystemPath(plugin("noltcheck")), false);
    ASSERT_TRUE(lib.load()) << lib.getLastError();
    EXPECT_TRUE(isLibraryMapped(library));
    using Helper = const char* (*)();
    const auto helper = reinterpret_cast<Helper>(lib.getSymbol("nolt_fixture_helper"));
    ASSERT_NE(helper, nullptr);
    // The text is copied into a string before unload takes its memory away.
    EXPECT_EQ(std::string(helper()), "good");
    lib.unload();
    EXPECT_FALSE(isLibraryMapped(library));
}

TEST_F(PluginSecurityTest, APluginsOwnDependencyComesFromItsDirectory) {
    if (!kWindows) {
        GTEST_SKIP() << "the dynamic linker searches no plugin directory or working directory";
    }
    const std::filesystem::path library =
        fixtures().install(tree, "with_dependency", "plugins/" + plugin("noltcheck"));
    const std::filesystem::path dependency =
        tree.path() / "plugins" /
        ("fixture_dependency" + std::string(PluginFixtures::librarySuffix()));
    std::filesystem::copy_file(fixtures().library("dependency"), dependency);
    nolt::tools::SharedLib lib(nolt::util::FileSystemPath(library.string()), false);
    ASSERT_TRUE(lib.load()) << lib.getLastError();
    // The dependency is never loaded by the test itself; it arrives and leaves together with the
    // plugin.
    EXPECT_TRUE(isLibraryMapped(dependency));
    lib.unload();
    EXPECT_FALSE(isLibraryMapped(dependency));
}

TEST_F(PluginSecurityTest, APluginsDependencyIsNeverTakenFromTheWorkingDirectory) {
    if (!kWindows) {
        GTEST_SKIP() << "the dynamic linker searches no plugin directory or working directory";
    }
    const std::filesystem::path library =
        fixtures().install(tree, "with_dependency", "plugins/" + plugin("noltcheck"));
    const std::string dependencyName =
        "fixture_dependency" + std::string(PluginFixtures::librarySuffix());
    // The one copy of the dependency lies in the working directory and not beside the plugin, so a
    // successful load could only mean that the wrong place was searched.
    const std::filesystem::path planted = tree.path() / "cwd" / dependencyName;
    std::filesystem::create_directories(planted.parent_path());
    std::filesystem::copy_file(fixtures().library("dependency"), planted);
    const WorkingDirectory cwd(planted.parent_path());
    nolt::tools::SharedLib lib(nolt::util::FileSystemPath(library.string()), false);
    EXPECT_FALSE(lib.load());
    EXPECT_FALSE(isLibraryMapped(planted));
    EXPECT_NE(lib.getLastError().find("126"), std::string::npos) << lib.getLastError();
}

}  // namespace
}  // namespace test
}  // namespace nolt
