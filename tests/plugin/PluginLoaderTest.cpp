// The plugin loader over real fixture libraries: what it accepts, the kind and text of every
// failure, and that no outcome leaves the library mapped.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <new>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/plugin/NOlTPluginLoader.h>
#include <noltplugin/plugin/PluginLoaderException.h>

#include "PluginTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

// Returns a handle that has not loaded the file yet. loadPlugin takes it over as a unique_ptr, so
// a caller that needs the path later has to keep it separately.
std::unique_ptr<nolt::tools::SharedLib> handleFor(const std::filesystem::path& file) {
    return std::make_unique<nolt::tools::SharedLib>(nolt::util::FileSystemPath(file.string()),
                                                    false);
}

// Why the system refuses to load the file.
std::string loadError(const std::filesystem::path& file) {
    // Uses a handle of its own to get the system's words for this file, which the loader's message
    // is then compared with. If the file did load, the expectation below would fail the test.
    nolt::tools::SharedLib probe(nolt::util::FileSystemPath(file.string()), false);
    EXPECT_FALSE(probe.load());
    return probe.getLastError();
}

// Gives each test an empty directory tree and a logger that is already recording when the loader
// runs.
class PluginLoaderTest : public ::testing::Test {
  protected:
    // The call counters live outside this object and would otherwise carry over from the test
    // before.
    void SetUp() override { nolt_fixture_reset(); }

    std::filesystem::path install(const std::string& variant) {
        // Every variant is installed under the name noltcheck. Records therefore report that name,
        // while the counters are looked up by the variant's name.
        return fixtures().install(tree, variant, plugin("noltcheck"));
    }

    TempDir tree;
    RecordingLogger logger;
};

TEST_F(PluginLoaderTest, AcceptsAVersionOnePluginWithTheCoreVersion) {
    const std::filesystem::path library = install("good");
    const std::unique_ptr<NoltPlugin> record = NOlTPluginLoader::loadPlugin(handleFor(library));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getVersion(), nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1);
    // The version number is only what the record reports about itself; the cast proves that the
    // matching class was built.
    EXPECT_NE(dynamic_cast<NoltPluginV1*>(record.get()), nullptr);
    EXPECT_EQ(record->getName(), "noltcheck");
    EXPECT_EQ(calls("good", "get_types"), 1);
    EXPECT_EQ(calls("good", "initialize"), 1);
    // Initialising a plugin is not yet using it: this count stays 0 here and becomes 1 only when a
    // service is first fetched.
    EXPECT_EQ(calls("good", "load"), 0);
    // The library is needed only while loadPlugin questions and initialises it. The record keeps
    // the handle but starts unloaded, with no use and in the state NEU.
    EXPECT_FALSE(record->getSharedLib()->isLoaded());
    EXPECT_FALSE(isLibraryMapped(library));
    EXPECT_EQ(record->getUseCount(), 0);
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_NEU);
    const std::vector<std::string> lines = logger.texts();
    // The entry and exit lines enclose the whole call, so the trace of initialize lies between
    // them.
    EXPECT_EQ(lines.front(), "{{ Einstieg >>NOlTPluginLoader::loadPlugin<< ");
    EXPECT_EQ(lines.back(), "}} Ausstieg >>NOlTPluginLoader::loadPlugin<< ");
    EXPECT_TRUE(contains(lines, "{{ Einstieg >>NoltPluginV1::initialize<< "));
    // This is the one message at level 2. The failure tests rely on it, because its absence shows
    // that no plugin was accepted.
    EXPECT_EQ(logger.texts(2), (std::vector<std::string>{"Kompatibles Plugin gefunden : "
                                                         "Type=1,Version=38, 4, 2, 0 "
                                                         "Fileversion=2023, 1, 0, 7"}));
}

TEST_F(PluginLoaderTest, AcceptsEveryTextThatParsesToTheCoreVersion) {
    // This variant writes its version with dots, not as "38, 4, 2, 0". The parsed numbers are what
    // must match, and the record still returns the dotted text.
    const auto record = NOlTPluginLoader::loadPlugin(handleFor(install("version_dotted")));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->getProductVersion(), "38.4.2.0");
}

TEST_F(PluginLoaderTest, VersionOneReportedTwiceMakesOneRecordInitialisedOnce) {
    const auto record = NOlTPluginLoader::loadPlugin(handleFor(install("types_1_1")));
    ASSERT_NE(record, nullptr);
    // A repeated version 1 must not run the plugin's initialisation a second time.
    EXPECT_EQ(calls("types_1_1", "initialize"), 1);
}

TEST_F(PluginLoaderTest, ALibraryReportingNoVersionGivesNoRecord) {
    const std::filesystem::path library = install("types_none");
    // A library that reports no version is not an error: the result is null instead of an
    // exception, and initialisation is never reached.
    EXPECT_EQ(NOlTPluginLoader::loadPlugin(handleFor(library)), nullptr);
    EXPECT_EQ(calls("types_none", "get_types"), 1);
    EXPECT_EQ(calls("types_none", "initialize"), 0);
    EXPECT_FALSE(isLibraryMapped(library));
    EXPECT_TRUE(logger.texts(2).empty());
}

TEST_F(PluginLoaderTest, AnAlreadyLoadedLibraryIsAcceptedAndUnloadedByTheRecord) {
    const std::filesystem::path library = install("good");
    auto lib = handleFor(library);
    // Loaded before the call, so the loader meets a handle that is already open. It must still
    // come back unloaded, as with a fresh one.
    ASSERT_TRUE(lib->load());
    const auto record = NOlTPluginLoader::loadPlugin(std::move(lib));
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->getSharedLib()->isLoaded());
    EXPECT_FALSE(isLibraryMapped(library));
}

TEST_F(PluginLoaderTest, ARecordThatCannotBeMadeLeavesTheHandleToItsOneOwner) {
    // The record fails after it has taken the handle, in its constructor's trace line.
    const std::filesystem::path library = install("good");
    // Throws std::bad_alloc when the given trace line is written, which puts the failure inside
    // the constructor, after the handle has changed owner. If two owners remained at that point,
    // the handle would be destroyed twice.
    FailingLogger failing("{{ Einstieg >>NoltPlugin::NoltPlugin<< ", true);
    EXPECT_THROW(NOlTPluginLoader::loadPlugin(handleFor(library)), std::bad_alloc);
    // Shows that the exception came from the chosen trace line and not from a real shortage of
    // memory.
    EXPECT_EQ(failing.failures, 1);
    EXPECT_EQ(calls("good", "initialize"), 0);
    EXPECT_FALSE(isLibraryMapped(library));
}

// Which exception a case expects: a loader failure of a kind, a record failure with a code, or
// the allocation failure.
struct Expected {
    // Selects the handler that a case must end in. It also decides the meaning of kindOrCode: the
    // kind of a loader failure or the error code of a record failure. For outOfMemory the number
    // is not looked at.
    enum { loader, init, outOfMemory } what;
    int kindOrCode;
};

// One row of the failure table. An empty message is meant for the allocation failure, where the
// text is not compared.
struct FailureCase {
    // Becomes part of the test's name in GoogleTest, so it must be unique in the table and use
    // only letters, digits and underscores.
    const char* name;
    // Puts the candidate into the tree and returns its path.
    std::function<std::filesystem::path(PluginLoaderTest&)> make;
    Expected expected;
    // The text of what(); computed for the candidate where it holds the system's own words.
    std::function<std::string(const std::filesystem::path&)> message;
    const char* variant;  // whose initialisation count to check, or null
    int initialisations;
};

// Makes install and the tree reachable from outside, because the functions that prepare a
// candidate are free lambdas and cannot use the protected members of the fixture.
class PluginLoaderFailureTest : public PluginLoaderTest,
                                public ::testing::WithParamInterface<FailureCase> {
  public:
    using PluginLoaderTest::install;
    const TempDir& temp() const { return tree; }
};

std::function<std::filesystem::path(PluginLoaderTest&)> variant(const char* name);

TEST_P(PluginLoaderFailureTest, ReportsKindAndTextAndLeavesNothingMapped) {
    const FailureCase& c = GetParam();
    const std::filesystem::path file = c.make(*this);
    // Worked out before loadPlugin runs, since for damaged files it makes a load attempt of its
    // own to get the system's error text.
    const std::string message = c.message ? c.message(file) : std::string();
    try {
        NOlTPluginLoader::loadPlugin(handleFor(file));
        FAIL() << "no exception";
    } catch (const PluginLoaderException& e) {
        // Each handler first checks that it is the one the case expects, so a wrong exception type
        // is reported as a mismatch. An exception of another type leaves the test body and fails
        // the test.
        EXPECT_EQ(c.expected.what, Expected::loader);
        EXPECT_EQ(e.getArt(), c.expected.kindOrCode);
        EXPECT_EQ(std::string(e.what()), message);
    } catch (const nolt::exception::NoltPluginInitException& e) {
        EXPECT_EQ(c.expected.what, Expected::init);
        EXPECT_EQ(e.getFehlercode(), c.expected.kindOrCode);
        EXPECT_EQ(std::string(e.what()), message);
    } catch (const std::bad_alloc&) {
        EXPECT_EQ(c.expected.what, Expected::outOfMemory);
    }
    // Cases without a countable initialisation function, such as damaged files, pass null and skip
    // this check.
    if (c.variant != nullptr) {
        EXPECT_EQ(calls(c.variant, "initialize"), c.initialisations);
    }
    // Checked after the handlers have ended, so the exception object is already gone. A text or
    // type that still needed the library would have kept it mapped or failed earlier.
    EXPECT_FALSE(isLibraryMapped(file));
    EXPECT_TRUE(logger.texts(2).empty()) << "no plugin may be reported as compatible";
}

std::function<std::filesystem::path(PluginLoaderTest&)> variant(const char* name) {
    return [name](PluginLoaderTest& test) {
        // The cast is valid because the table is used only by TEST_P of PluginLoaderFailureTest,
        // which passes itself as the argument.
        return static_cast<PluginLoaderFailureTest&>(test).install(name);
    };
}

// Takes a function instead of a finished string, so the content is made when the case runs and not
// when the table is built. For the truncated library this means the fixture is read only then.
std::function<std::filesystem::path(PluginLoaderTest&)> file(std::function<std::string()> content) {
    return [content](PluginLoaderTest& test) {
        return static_cast<PluginLoaderFailureTest&>(test).temp().writeFile(plugin("noltcheck"),
                                                                            content());
    };
}

// Wraps a fixed message in the signature the table needs; the path of the candidate is ignored.
std::function<std::string(const std::filesystem::path&)> text(const std::string& message) {
    return [message](const std::filesystem::path&) { return message; };
}

// Returns the first 4096 bytes of a working library, so the file begins correctly but its later
// parts are missing. Should the file be shorter, gcount() trims the buffer to what was read.
std::string truncatedLibrary() {
    std::ifstream in(fixtures().library("good"), std::ios::binary);
    std::string bytes(4096, '\0');
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

const std::string kVersionOneOnly =
    "UNGUELTIGE_PLUGIN_VERSION: Plugin unterstuetzt die Pluginversion 1 nicht";

// The initialisation counts show how far the loader got. A plugin with only version 2 is refused
// before initialisation, so 0 is expected. With versions 1 and 2 the count is 1, because the first
// was initialised before the second was refused. The version mismatch also expects 1, as the
// version is compared after initialisation. Error code 610001228 stands for a missing or failed
// initialisation, while 610001229 appears for the framework's own exception type and for the wrong
// version.
INSTANTIATE_TEST_SUITE_P(
    Failures, PluginLoaderFailureTest,
    ::testing::Values(
        FailureCase{"version2only",
                    variant("types_2"),
                    {Expected::loader, 1},
                    text(kVersionOneOnly),
                    "types_2",
                    0},
        FailureCase{"version1then2",
                    variant("types_1_2"),
                    {Expected::loader, 1},
                    text(kVersionOneOnly),
                    "types_1_2",
                    1},
        FailureCase{"noGetTypes",
                    variant("no_get_types"),
                    {Expected::loader, 2},
                    text("STRUKTUR_FEHLER: Einsprungpunkt(nolt_plugin_get_types) in Bibliothek "
                         "nicht gefunden."),
                    "no_get_types",
                    0},
        FailureCase{
            "emptyFile",
            file([] { return std::string(); }),
            {Expected::loader, 3},
            [](const std::filesystem::path& f) { return "BIBLIOTHEK_FEHLER: " + loadError(f); },
            nullptr,
            0},
        FailureCase{
            "textFile",
            file([] { return std::string("Dies ist kein Programm.\n"); }),
            {Expected::loader, 3},
            [](const std::filesystem::path& f) { return "BIBLIOTHEK_FEHLER: " + loadError(f); },
            nullptr,
            0},
        FailureCase{
            "truncatedLibrary",
            file(truncatedLibrary),
            {Expected::loader, 3},
            [](const std::filesystem::path& f) { return "BIBLIOTHEK_FEHLER: " + loadError(f); },
            nullptr,
            0},
        FailureCase{"initMissing",
                    variant("init_missing"),
                    {Expected::init, 610001228},
                    text("Initialisierungsfunktion \"nolt_plugin_initialize\" nicht gefunden."),
                    nullptr,
                    0},
        FailureCase{"initFalse",
                    variant("init_false"),
                    {Expected::init, 610001228},
                    text("Fehler im Aufruf von nolt_plugin_initalize."),
                    "init_false",
                    1},
        FailureCase{"initThrows",
                    variant("init_throws"),
                    {Expected::init, 610001228},
                    text("Initialisierung abgelehnt von init_throws"),
                    "init_throws",
                    1},
        // The exception's type lives in the plugin; its text survives the unloading.
        FailureCase{"initThrowsOwnType",
                    variant("init_throws_own"),
                    {Expected::init, 610001228},
                    text("Fehler der Testbibliothek init_throws_own"),
                    "init_throws_own",
                    1},
        FailureCase{"initThrowsFrameworkType",
                    variant("init_throws_framework"),
                    {Expected::init, 610001229},
                    text("Plugin meldet eigene Ausnahme"),
                    "init_throws_framework",
                    1},
        FailureCase{"initThrowsNoStandardType",
                    variant("init_throws_int"),
                    {Expected::init, 610001228},
                    text("Die Pluginbibliothek warf eine unbekannte Ausnahme"),
                    "init_throws_int",
                    1},
        FailureCase{"initOutOfMemory",
                    variant("init_out_of_memory"),
                    {Expected::outOfMemory, 0},
                    nullptr,
                    "init_out_of_memory",
                    1},
        FailureCase{"version38_4_2_1",
                    variant("version_38_4_2_1"),
                    {Expected::init, 610001229},
                    [](const std::filesystem::path& f) {
                        // The message names the installed file, whose path differs from run to
                        // run, so it is built for each candidate. The version differs from the
                        // accepted 38, 4, 2, 0 only in its last number.
                        return "Die Version 38, 4, 2, 1 der Pluginbibliothek '" + f.string() +
                               "' stimmt nicht mit der Version der NOlT-Kernbibliotheken "
                               "ueberein";
                    },
                    "version_38_4_2_1",
                    1}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The fourth row uses a value outside the three known kinds. It gets no prefix, so what() is just
// "x", and getArt() still returns the value passed in.
TEST(PluginLoaderExceptionTest, MessageStartsWithTheKindsPrefix) {
    const struct {
        PluginLoaderFehler art;
        const char* what;
    } cases[] = {
        {UNGUELTIGE_PLUGIN_VERSION, "UNGUELTIGE_PLUGIN_VERSION: x"},
        {STRUKTUR_FEHLER, "STRUKTUR_FEHLER: x"},
        {BIBLIOTHEK_FEHLER, "BIBLIOTHEK_FEHLER: x"},
        {static_cast<PluginLoaderFehler>(7), "x"},
    };
    for (const auto& c : cases) {
        const PluginLoaderException original(c.art, "x");
        // Exceptions may be copied while they are thrown and caught, so the copy must keep both
        // the finished text and the kind.
        const PluginLoaderException copy = original;
        EXPECT_EQ(std::string(copy.what()), c.what);
        EXPECT_EQ(copy.getArt(), c.art);
        // Handlers often catch std::exception, so the prefixed text must also come back through a
        // reference to the base.
        const std::exception& base = original;
        EXPECT_EQ(std::string(base.what()), c.what);
    }
}

}  // namespace
}  // namespace test
}  // namespace nolt
