// Plugin records over real fixture libraries: the fields a new record has, the version check,
// the text form, label entries, the initialisation and the use counting that loads and unloads
// the library.
#include <gtest/gtest.h>

#include <noltapi/NoltPluginInitException.h>
#include <noltplugin/plugin/NoltPluginV1.h>

#include "PluginTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

// Runs a single plugin record over a library file placed in a temporary tree and checks the effect
// from several sides: the record's getters, the lines it logs, the fixture's call counters and
// whether the library is mapped in the process. Initialisation comes before use, because the
// plugin then gives the record the names of its load and unload functions, which notifyUse and
// release look up later. The logger and the counters are shared by everything in one test, so
// tests clear the log before the step whose lines they compare. PluginUseTest builds on the same
// fixture and starts from an initialised record.
class PluginRecordTest : public ::testing::Test {
  protected:
    // The counters live outside the plugin libraries and keep their values after an unload, so
    // without this reset a count from one test would leak into the exact numbers expected by the
    // next.
    void SetUp() override { nolt_fixture_reset(); }

    // Installs the variant as noltcheck in the temporary tree.
    std::filesystem::path install(const std::string& variant) {
        // Whatever the variant, the file gets the same name, so a record's name stays "noltcheck"
        // and just the behaviour of the library differs.
        return fixtures().install(tree, variant, plugin("noltcheck"));
    }

    // Records are locals of the test body, so they are destroyed, and their libraries closed,
    // before this member goes.
    TempDir tree;
    // It exists before any record is made and therefore also receives the lines written by the
    // record's constructors.
    RecordingLogger logger;
};

TEST_F(PluginRecordTest, NewRecordIsEmptyAndNamedAfterItsLibrary) {
    const TestRecord record(install("good"));
    EXPECT_EQ(record.getVersion(), nolt::plugin2::iface::NOLT_PLUGIN_VERSION_1);
    EXPECT_EQ(record.getStatus(), NOLT_PLUGIN_STATUS_NEU);
    EXPECT_EQ(record.getUseCount(), 0);
    EXPECT_EQ(record.getName(), "noltcheck");
    EXPECT_EQ(record.getProductVersion(), "");
    EXPECT_EQ(record.getFileVersion(), "");
    EXPECT_EQ(record.getOnLoadFuncName(), "");
    EXPECT_EQ(record.getOnUnloadFuncName(), "");
    EXPECT_TRUE(record.getLabels().empty());
    // The base class constructor runs to its end before the body of the derived one starts, so the
    // two pairs follow each other instead of nesting.
    EXPECT_EQ(logger.texts(), (std::vector<std::string>{
                                  "{{ Einstieg >>NoltPlugin::NoltPlugin<< ",
                                  "}} Ausstieg >>NoltPlugin::NoltPlugin<< ",
                                  "{{ Einstieg >>NoltPluginV1::NoltPluginV1<< ",
                                  "}} Ausstieg >>NoltPluginV1::NoltPluginV1<< ",
                              }));
    // Making a record does not call into the plugin; that is left to initialize.
    EXPECT_EQ(calls("good", "initialize"), 0);
}

TEST_F(PluginRecordTest, CheckVersionComparesWithTheCoreVersion) {
    // Three numbers match like four with a trailing 0: "38, 4, 2" passes, while "38, 4, 2, 1"
    // fails on its last number. The comparison starts at the first number, so "2023, 38, 4, 2"
    // fails although the right numbers follow, and a text without numbers is refused. Commas and
    // dots both separate.
    const struct {
        const char* produktVersion;
        bool accepted;
    } cases[] = {
        {"38, 4, 2, 0", true},    {"38.4.2.0", true},        {"38, 4, 2", true},
        {"38, 4, 2, 1", false},   {"2023, 38, 4, 2", false}, {"", false},
        {"keine Version", false},
    };
    // One record serves all cases, because each setProduktVersion replaces the text that
    // checkVersion reads; no initialisation is needed for that.
    TestRecord record(install("good"));
    for (const auto& c : cases) {
        record.setProduktVersion(c.produktVersion);
        EXPECT_EQ(record.checkVersion(), c.accepted) << c.produktVersion;
    }
}

TEST_F(PluginRecordTest, SettersStoreTextsUnchanged) {
    TestRecord record(install("good"));
    logger.clear();
    // The two texts differ so that swapped arguments would show: the first is the product version,
    // the second the file version.
    record.setVersion("1, 0", "2, 0");
    EXPECT_EQ(record.getProductVersion(), "1, 0");
    EXPECT_EQ(record.getFileVersion(), "2, 0");
    EXPECT_EQ(logger.texts(),
              (std::vector<std::string>{"{{ Einstieg >>NoltPlugin::setVersion<< ",
                                        "}} Ausstieg >>NoltPlugin::setVersion<< "}));
    // The setters do not judge the text: an empty or meaningless version is stored, and refusing
    // it is left to checkVersion.
    record.setProduktVersion("");
    record.setFileVersion("beliebig");
    EXPECT_EQ(record.getProductVersion(), "");
    EXPECT_EQ(record.getFileVersion(), "beliebig");
    record.setOnLoadFuncName("laden");
    record.setOnUnloadFuncName("entladen");
    EXPECT_EQ(record.getOnLoadFuncName(), "laden");
    EXPECT_EQ(record.getOnUnloadFuncName(), "entladen");
    record.setStatus(NOLT_PLUGIN_STATUS_AKTIV);
    EXPECT_EQ(record.getStatus(), NOLT_PLUGIN_STATUS_AKTIV);
}

TEST_F(PluginRecordTest, ToStringStartsWithFourLines) {
    const std::filesystem::path library = install("good");
    TestRecord record(library);
    record.setVersion("38, 4, 2, 0", "2023, 1, 0, 7");
    // With a start position of 0, rfind can match at the very beginning or not at all, so this is
    // a prefix test. Whatever follows the fourth line is left open.
    EXPECT_EQ(record.toString().rfind("Typ: 1\nProduktVersion: 38, 4, 2, 0\nFileVersion: 2023, 1, "
                                      "0, 7\nBibliothek: " +
                                          library.string() + "\n",
                                      0),
              0u)
        << record.toString();
}

TEST_F(PluginRecordTest, LabelEntriesAreCopiesInCallOrder) {
    TestRecord record(install("good"));
    // The same entry object is changed and added three times; if the record kept a reference to
    // it, all the stored entries would show the last text.
    NoltPlugin::LabelEintrag eintrag{Unterfallart(10), Veranlagungszeitraum(), "a", "b"};
    for (const char* text : {"eins", "zwei", "drei"}) {
        eintrag.text1 = text;
        record.addLabelInformation(eintrag);
    }
    // A change after the last call must not reach the record either, so "drei" has to survive.
    eintrag.text1 = "geaendert";
    ASSERT_EQ(record.getLabels().size(), 3u);
    std::vector<std::string> texts;
    for (const NoltPlugin::LabelEintrag& e : record.getLabels()) {
        texts.push_back(e.text1);
        EXPECT_EQ(e.text2, "b");
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"eins", "zwei", "drei"}));
}

TEST_F(PluginRecordTest, DestroyingTheRecordClosesItsHandleOnce) {
    const std::filesystem::path library = install("good");
    // The test's own reference keeps the library mapped; a second close by the record would
    // take it away.
    nolt::tools::SharedLib own(nolt::util::FileSystemPath(library.string()), true);
    // The true passed above makes the object load at construction; elsewhere in these tests false
    // is passed and load() is called separately.
    ASSERT_TRUE(own.isLoaded());
    {
        TestRecord record(library);
        record.initialize();
        // No release follows, so the record is destroyed with a use count of 1 and a loaded
        // library, and its destruction has to give the handle back.
        record.notifyUse();
        EXPECT_TRUE(record.getSharedLib()->isLoaded());
    }
    // The system counts the openings of a library: own and the record hold one each, and the
    // record may take back just its own.
    EXPECT_TRUE(isLibraryMapped(library));
    own.unload();
    // If the library were still mapped after own has let go, the record would have left its handle
    // open.
    EXPECT_FALSE(isLibraryMapped(library));
    { const TestRecord unused(library); }
    // A record that was never initialised or used leaves nothing mapped either.
    EXPECT_FALSE(isLibraryMapped(library));
}

TEST_F(PluginRecordTest, InitializeLetsThePluginFillInTheRecordAndUnloads) {
    const std::filesystem::path library = install("good");
    TestRecord record(library);
    logger.clear();
    record.initialize();
    EXPECT_EQ(calls("good", "initialize"), 1);
    EXPECT_EQ(record.getProductVersion(), "38, 4, 2, 0");
    EXPECT_EQ(record.getFileVersion(), "2023, 1, 0, 7");
    EXPECT_EQ(record.getOnLoadFuncName(), "nolt_fixture_on_load");
    EXPECT_EQ(record.getOnUnloadFuncName(), "nolt_fixture_on_unload");
    // Initialisation loads the library just for the call. It does not count as a use, so the count
    // stays 0 and the status stays NEU until notifyUse.
    EXPECT_FALSE(record.getSharedLib()->isLoaded());
    EXPECT_FALSE(isLibraryMapped(library));
    EXPECT_EQ(record.getUseCount(), 0);
    EXPECT_EQ(record.getStatus(), NOLT_PLUGIN_STATUS_NEU);
    const std::vector<std::string> lines = logger.texts();
    // Asserted, not expected, because front() and back() below are undefined on an empty vector.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), "{{ Einstieg >>NoltPluginV1::initialize<< ");
    EXPECT_EQ(lines.back(), "}} Ausstieg >>NoltPluginV1::initialize<< ");
}

TEST_F(PluginRecordTest, InitializeFailuresCarryCodeAndText) {
    const struct {
        const char* variant;
        std::string message;
    } cases[] = {
        {"init_false", "Fehler im Aufruf von nolt_plugin_initalize."},
        {"init_missing", "Initialisierungsfunktion \"nolt_plugin_initialize\" nicht gefunden."},
    };
    for (const auto& c : cases) {
        const std::filesystem::path library = install(c.variant);
        TestRecord record(library);
        try {
            record.initialize();
            // ADD_FAILURE lets the loop go on to the next variant, where FAIL would leave the
            // test.
            ADD_FAILURE() << c.variant << " did not throw";
        } catch (const nolt::exception::NoltPluginInitException& e) {
            EXPECT_EQ(e.getFehlercode(), NOLT_FEHLER_PLUGIN_INITIALISIERUNG) << c.variant;
            EXPECT_EQ(std::string(e.what()), c.message) << c.variant;
        }
        // Both failures occur after the library was loaded, so initialize has to undo the load
        // before its exception leaves.
        EXPECT_FALSE(record.getSharedLib()->isLoaded()) << c.variant;
        EXPECT_FALSE(isLibraryMapped(library)) << c.variant;
    }
}

TEST_F(PluginRecordTest, InitializeOfAFileThatIsNoLibraryNamesPathAndReason) {
    const std::filesystem::path file = tree.writeFile(plugin("noltcheck"), "kein Programm");
    // The probe opens the same file to obtain the system's own reason, which differs between
    // platforms and so cannot be written into the expected text.
    nolt::tools::SharedLib probe(nolt::util::FileSystemPath(file.string()), false);
    ASSERT_FALSE(probe.load());
    TestRecord record(file);
    try {
        record.initialize();
        FAIL() << "no exception";
    } catch (const nolt::exception::NoltPluginInitException& e) {
        EXPECT_EQ(e.getFehlercode(), NOLT_FEHLER_PLUGIN_INITIALISIERUNG);
        EXPECT_EQ(std::string(e.what()),
                  "Bibliothek " + file.string() +
                      " konnte nicht geladen werden! Grund: " + probe.getLastError());
    }
}

TEST_F(PluginRecordTest, AnExceptionOfTheInitialisationFunctionPassesThrough) {
    TestRecord record(install("init_throws"));
    // The macro catches the exception and is done with it before the record, and with it the
    // library, goes out of scope.
    EXPECT_THROW(record.initialize(), std::runtime_error);
    // Not unloaded here: the exception's text may still need the library.
    EXPECT_TRUE(record.getSharedLib()->isLoaded());
}

class PluginUseTest : public PluginRecordTest {
  protected:
    // Stores the path in library, which countLine reads, so it has to run first in a test. The log
    // is cleared at the end, so tests see just the lines of the uses and releases that follow.
    std::unique_ptr<TestRecord> initialised(const std::string& variant) {
        library = install(variant);
        auto record = std::make_unique<TestRecord>(library);
        record->initialize();
        logger.clear();
        return record;
    }
    // For a count of 2 the line ends in ", useCount = 2."; the count is the one after the change.
    std::string countLine(int count) const {
        return "Bibliothek: " + library.string() + ", useCount = " + std::to_string(count) + ".";
    }
    std::filesystem::path library;
};

TEST_F(PluginUseTest, FirstUseLoadsAndCallsTheLoadFunctionOnce) {
    const auto record = initialised("good");
    record->notifyUse();
    EXPECT_TRUE(isLibraryMapped(library));
    EXPECT_EQ(calls("good", "load"), 1);
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_GELADEN);
    EXPECT_EQ(record->getUseCount(), 1);
    // The argument selects a log level, so lines of other levels do not disturb this comparison.
    EXPECT_EQ(logger.texts(2),
              (std::vector<std::string>{"Plugin: Lade Bibliothek: " + library.string()}));
    // The last line reports leaving the method, so the count is in the one before it. If fewer
    // than two lines were logged, at() would throw instead of reading outside the vector.
    EXPECT_EQ(logger.texts().at(logger.texts().size() - 2), countLine(1));

    logger.clear();
    record->notifyUse();
    EXPECT_EQ(calls("good", "load"), 1);
    EXPECT_EQ(logger.texts(1), (std::vector<std::string>{
                                   "{{ Einstieg >>NoltPluginV1::notifyUse<< ",
                                   "Bibliothek: " + library.string() + " schon geladen.",
                                   countLine(2),
                                   "}} Ausstieg >>NoltPluginV1::notifyUse<< ",
                               }));
}

TEST_F(PluginUseTest, LastReleaseCallsTheUnloadFunctionAndUnloads) {
    const auto record = initialised("good");
    record->notifyUse();
    record->notifyUse();
    logger.clear();
    // The count goes from 2 to 1, so the library stays loaded and the plugin's unload function is
    // not called yet.
    record->release();
    EXPECT_EQ(logger.texts(), (std::vector<std::string>{
                                  "{{ Einstieg >>NoltPluginV1::release<< ",
                                  countLine(1),
                                  "}} Ausstieg >>NoltPluginV1::release<< ",
                              }));
    EXPECT_EQ(calls("good", "unload"), 0);
    EXPECT_TRUE(isLibraryMapped(library));

    logger.clear();
    record->release();
    EXPECT_EQ(calls("good", "unload"), 1);
    EXPECT_FALSE(isLibraryMapped(library));
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    EXPECT_EQ(logger.texts(2),
              (std::vector<std::string>{"Plugin: Entlade Bibliothek: " + library.string()}));
    EXPECT_EQ(logger.texts().at(logger.texts().size() - 2), countLine(0));

    // A later use loads the library again and calls the load function again.
    record->notifyUse();
    EXPECT_TRUE(isLibraryMapped(library));
    // The counter was not reset in between: one call from the first load and one from this one.
    EXPECT_EQ(calls("good", "load"), 2);
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_GELADEN);
    record->release();
}

TEST_F(PluginUseTest, NamedButNotExportedFunctionsAreReportedAndSkipped) {
    const auto record = initialised("functions_hidden");
    record->notifyUse();
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_GELADEN);
    EXPECT_TRUE(isLibraryMapped(library));
    record->release();
    EXPECT_FALSE(isLibraryMapped(library));
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    // The log is not cleared between use and release, so the first line comes from notifyUse and
    // the second from release. Neither missing function stops the load, the unload or the change
    // of status.
    EXPECT_EQ(logger.texts(3),
              (std::vector<std::string>{
                  "Konnte Onload-Funktion in Bibliothek " + library.string() + " nicht laden.",
                  "Konnte OnUnload-Funktion in Bibliothek " + library.string() + " nicht laden.",
              }));
}

TEST_F(PluginUseTest, WithoutFunctionNamesNothingIsLookedUp) {
    const auto record = initialised("functions_none");
    record->notifyUse();
    record->release();
    // An empty function name means that the plugin wants no call, so in contrast to a name that
    // cannot be found nothing is reported.
    EXPECT_TRUE(logger.texts(3).empty());
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_ENTLADEN);
    EXPECT_FALSE(isLibraryMapped(library));
}

TEST_F(PluginUseTest, AFailedLoadKeepsTheCountAndStatus) {
    const auto record = initialised("good");
    // Moved aside rather than removed: on Windows the record keeps its checked file open, and
    // the name of a file held open stays taken until it is closed.
    std::filesystem::rename(library, library.string() + ".alt");
    // The path the record knows now holds plain text. This is possible because initialize unloaded
    // the library, so notifyUse has to open the file anew.
    tree.writeFile(plugin("noltcheck"), "jetzt keine Bibliothek mehr");
    record->notifyUse();
    // The attempt is counted although the load failed: 0 becomes 1, while the status stays NEU.
    EXPECT_EQ(record->getUseCount(), 1);
    EXPECT_EQ(record->getStatus(), NOLT_PLUGIN_STATUS_NEU);
    ASSERT_EQ(logger.texts(4).size(), 1u);
    EXPECT_EQ(logger.texts(4).front(),
              "Konnte Bibliothek nicht laden: " + record->getSharedLib()->getLastError());
    EXPECT_EQ(calls("good", "load"), 0);
}

TEST_F(PluginUseTest, AReleaseWithoutUseIsIgnored) {
    const auto record = initialised("good");
    record->release();
    // The count must not fall below 0: from -1 the next use would reach 0, not 1, and the
    // bookkeeping of first and last use would be off by one.
    EXPECT_EQ(record->getUseCount(), 0);
    EXPECT_EQ(logger.texts(3), (std::vector<std::string>{"Bibliothek: " + library.string() +
                                                         " wird nicht benutzt, release() "
                                                         "ignoriert."}));
    // The next use still loads the library.
    record->notifyUse();
    EXPECT_TRUE(isLibraryMapped(library));
    EXPECT_EQ(calls("good", "load"), 1);
    record->release();
}

}  // namespace
}  // namespace test
}  // namespace nolt
