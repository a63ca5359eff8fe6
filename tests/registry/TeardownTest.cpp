// The teardown of the registry when the framework library is unloaded. This program does not link
// the framework: it loads it, and a host library that links it, starts the registry through the
// host, registers dependents that live here, and unloads both; the framework goes with the last.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <new>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <noltapi/Logger.h>
#include <noltapi/SharedLib.h>

#include "TeardownHost.h"
#include "testkit/LibraryProbe.h"
#include "testkit/LibrarySuffix.h"

using nolt::noltplugin::INotificationObject;
using nolt::test::isLibraryMapped;

namespace {

// What happened, in order: dependents told and lines logged.
std::vector<std::string> g_ereignisse;

// Records the lines from a level on; fails every line that begins with scheitertBei, if given.
class Protokollierer : public nolt::tools::logging::Logger {
  public:
    // Reads the thread's current logger in the initialiser list, before the body installs this
    // object; the other way round it would remember itself and the destructor could not put the
    // old one back. The default level leaves out the trace lines, which the last test asks for
    // explicitly.
    explicit Protokollierer(const nolt_log_level_t abStufe = NOLT_LOG_INFO,
                            std::string scheitertBei = std::string())
        : m_vorher(getThreadLogger()), m_abStufe(abStufe), m_scheitertBei(std::move(scheitertBei)) {
        setThreadLogger(this);
    }
    // Puts the earlier logger back. The tests declare this object before the library handles in
    // the same block, so it is destroyed after them and lines written while they go still land
    // here.
    ~Protokollierer() override { setThreadLogger(m_vorher); }
    Protokollierer(const Protokollierer&) = delete;
    Protokollierer& operator=(const Protokollierer&) = delete;

    bool toBeLogged(nolt::tools::logging::LogCategory, nolt_log_level_t level) const override {
        // The threshold itself is included: a recorder made for NOLT_LOG_INFO keeps info lines and
        // everything above.
        return level >= m_abStufe;
    }
    nolt_fehlercode writeToLog(const std::string& text, nolt_log_level_t level,
                               nolt::tools::logging::LogCategory) override {
        // rfind with position 0 is a prefix test. An empty prefix would match every text, so it is
        // ruled out first. The throw comes before the recording, so a failed line leaves no entry
        // in g_ereignisse.
        if (!m_scheitertBei.empty() && text.rfind(m_scheitertBei, 0) == 0) {
            throw std::runtime_error("Protokoll defekt");
        }
        // The entry is the level number, a space and the text, as in "2 NoltErweiterungsManager:
        // ...". The tests select by that prefix, for example "3 " for all lines of level 3.
        g_ereignisse.push_back(std::to_string(level) + " " + text);
        return NOLT_OK;
    }

  private:
    Logger* m_vorher;
    const nolt_log_level_t m_abStufe;
    const std::string m_scheitertBei;
};

class Abhaengiger : public INotificationObject {
  public:
    explicit Abhaengiger(std::string name) : m_name(std::move(name)) {}
    std::int32_t benachrichtige(const std::int32_t ereignis) override {
        // Recorded before the callback runs, so a dependent's own entry stands ahead of whatever
        // its callback sets off. The entry is name, colon and event number, such as "a:0".
        g_ereignisse.push_back(m_name + ":" + std::to_string(ereignis));
        // An empty std::function throws std::bad_function_call when called, and most dependents
        // here have none set.
        if (beimBenachrichtigen) {
            beimBenachrichtigen();
        }
        return 0;
    }
    // Optional action on being told. The callbacks in the first test capture locals of its inner
    // block by reference, so they may run only while that block is active; the unload that
    // triggers them lies inside it.
    std::function<void()> beimBenachrichtigen;

  private:
    std::string m_name;
};

// A name part that no other run of this program on the machine uses at the same time.
std::string eindeutig() {
    // The clock count and a random number together make the name: two processes that read the same
    // count still differ by the random part.
    std::random_device zufall;
    return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "-" +
           std::to_string(zufall());
}

// A fresh directory below the temporary folder, removed with what it holds when the test ends,
// also when an assertion ends it early. (The test kit's TempDir would link the framework.)
class Verzeichnis {
  public:
    explicit Verzeichnis(const std::string& stamm)
        : m_pfad(std::filesystem::temp_directory_path() / (stamm + eindeutig())) {
        // Clears anything left under this name before creating it, so the test starts with an
        // empty directory. Both calls throw on failure, which ends the test before it works in a
        // wrong place.
        std::filesystem::remove_all(m_pfad);
        std::filesystem::create_directories(m_pfad);
    }
    ~Verzeichnis() {
        // The overload with an error code reports failure without throwing; an exception leaving a
        // destructor would end the program. A directory that cannot be removed simply stays
        // behind.
        std::error_code fehler;
        std::filesystem::remove_all(m_pfad, fehler);
    }
    // Not copyable, because the first of two copies to be destroyed would delete the directory
    // under the other.
    Verzeichnis(const Verzeichnis&) = delete;
    Verzeichnis& operator=(const Verzeichnis&) = delete;

    const std::filesystem::path& pfad() const { return m_pfad; }

  private:
    std::filesystem::path m_pfad;
};

// Returns the recorded entries with this prefix in their original order. Callers include the colon
// in a dependent's name: "d:" finds "d:0" but not "doppelt:0".
std::vector<std::string> nurBeginnendMit(const std::string& anfang) {
    std::vector<std::string> ergebnis;
    for (const std::string& e : g_ereignisse) {
        if (e.rfind(anfang, 0) == 0) {
            ergebnis.push_back(e);
        }
    }
    return ergebnis;
}

}  // namespace

TEST(Teardown, DependentsAreToldInOrderThenTheRegistryAndItsPluginsGo) {
    const Verzeichnis baumVerzeichnis("nolt-teardown-");
    const std::filesystem::path& baum = baumVerzeichnis.pfad();
    const std::filesystem::path plugin =
        baum / (std::string("noltcheck") + nolt::test::kLibrarySuffix);
    // The fixture is copied under the plugin's file name into a tree of its own, so start finds
    // exactly one plugin there and is expected to return 1.
    std::filesystem::copy_file(std::filesystem::path(NOLT_REGISTRY_FIXTURE_DIR) /
                                   (std::string("regfixture_full") + nolt::test::kLibrarySuffix),
                               plugin);
    const std::filesystem::path framework(NOLT_FRAMEWORK_LIBRARY);

    // Declared outside the inner block because they are registered by address and are called
    // during the unload; they must outlive both libraries.
    Abhaengiger a("a"), b("b"), c("c"), d("d"), spaet("spaet"), doppelt("doppelt");
    {
        Protokollierer protokoll;
        // If the framework were already mapped, another holder would keep it loaded past the
        // unload below, and no teardown would be seen.
        ASSERT_FALSE(isLibraryMapped(framework));
        // Loaded first, so that the host finds it wherever the system looks for libraries.
        nolt::tools::SharedLib frameworkBibliothek(
            nolt::util::FileSystemPath(NOLT_FRAMEWORK_LIBRARY), true);
        ASSERT_TRUE(frameworkBibliothek.isLoaded()) << frameworkBibliothek.getLastError();
        nolt::tools::SharedLib host(nolt::util::FileSystemPath(NOLT_TEARDOWN_HOST), true);
        ASSERT_TRUE(host.isLoaded()) << host.getLastError();
        const auto start = reinterpret_cast<TeardownHostStart>(host.getSymbol(kTeardownHostStart));
        ASSERT_NE(start, nullptr);
        // The functions in this table belong to the loaded libraries, so nothing may be called
        // through it once they are unloaded.
        nolt::test::RegistryFunktionen f{};
        ASSERT_EQ(start(baum.string().c_str(), &f), 1);
        ASSERT_TRUE(isLibraryMapped(framework));
        NoltErweiterungsManager* const registry = f.getInstanz();

        // Repeated pointers are kept and removed one at a time.
        f.addDependingObject(&doppelt);
        // Two additions of one pointer make two entries: two removals succeed and the third finds
        // nothing. That also leaves doppelt unregistered for the teardown.
        f.addDependingObject(&doppelt);
        EXPECT_TRUE(f.removeDependingObject(&doppelt));
        EXPECT_TRUE(f.removeDependingObject(&doppelt));
        EXPECT_FALSE(f.removeDependingObject(&doppelt));

        f.addDependingObject(&a);
        // A null pointer in the middle must not disturb the round: b, added after it, is still
        // expected to be told.
        f.addDependingObject(nullptr);
        f.addDependingObject(&b);
        // The second entry for a keeps its own place after b, which gives the expected order a, b,
        // a, d once c is taken out.
        f.addDependingObject(&a);
        f.addDependingObject(&c);
        f.addDependingObject(&d);
        // b takes c out before its turn and adds one that comes too late; the registry is still
        // there while the dependents are told.
        b.beimBenachrichtigen = [&]() {
            EXPECT_TRUE(f.removeDependingObject(&c));
            f.addDependingObject(&spaet);
            EXPECT_EQ(f.getInstanz(), registry);
        };
        // d takes itself out.
        d.beimBenachrichtigen = [&]() { EXPECT_TRUE(f.removeDependingObject(&d)); };

        // Drops the lines from starting up, so that what follows holds only events of the
        // unloading.
        g_ereignisse.clear();
        ASSERT_TRUE(host.unload());
        // The framework is still held here: nothing is torn down yet.
        EXPECT_TRUE(isLibraryMapped(framework));
        EXPECT_TRUE(g_ereignisse.empty());
        // This gives up the last hold on the framework, so the dependents are told and the
        // registry is torn down inside this call.
        ASSERT_TRUE(frameworkBibliothek.unload());
        EXPECT_FALSE(isLibraryMapped(framework));
        EXPECT_FALSE(isLibraryMapped(plugin));
    }
    // Two entries for a and one each for b and d make four; d removing itself during its turn must
    // not cost or repeat a call.
    EXPECT_EQ(
        nurBeginnendMit("a:").size() + nurBeginnendMit("b:").size() + nurBeginnendMit("d:").size(),
        4u);
    std::vector<std::string> erwartet{
        "a:0", "b:0", "a:0", "d:0",
        "2 NoltErweiterungsManager: Deregistriere Instanz am NOlTPluginManager ..."};
    std::vector<std::string> gesehen;
    for (const std::string& e : g_ereignisse) {
        // A colon at index 1 picks out the dependents with one-letter names: "a:0" matches, while
        // "spaet:0" has its colon at index 5 and is checked separately below. Log entries have a
        // space at index 1. Keeping all level 3 lines makes an unexpected one fail the comparison.
        if (e.find(':') == 1 || e.rfind("2 NoltErweiterungsManager: Deregistriere", 0) == 0 ||
            e.rfind("3 ", 0) == 0) {
            gesehen.push_back(e);
        }
    }
    erwartet.push_back(
        "3 Noch Erweiterungen durch NoltPluginV1 registriert. Speicherloch möglich!");
    EXPECT_EQ(gesehen, erwartet);
    EXPECT_TRUE(nurBeginnendMit("c:").empty());
    EXPECT_TRUE(nurBeginnendMit("spaet:").empty());
}

TEST(Teardown, DependentAddedBeforeTheRegistryIsToldAndNoLeakLineWithoutServiceEntries) {
    const Verzeichnis leerVerzeichnis("nolt-teardown-leer-");
    const std::filesystem::path& leer = leerVerzeichnis.pfad();
    const std::filesystem::path framework(NOLT_FRAMEWORK_LIBRARY);

    Abhaengiger frueh("frueh");
    {
        Protokollierer protokoll;
        // The framework was unloaded by the test before, if it ran: its state starts anew.
        ASSERT_FALSE(isLibraryMapped(framework));
        nolt::tools::SharedLib frameworkBibliothek(
            nolt::util::FileSystemPath(NOLT_FRAMEWORK_LIBRARY), true);
        ASSERT_TRUE(frameworkBibliothek.isLoaded()) << frameworkBibliothek.getLastError();
        nolt::tools::SharedLib host(nolt::util::FileSystemPath(NOLT_TEARDOWN_HOST), true);
        ASSERT_TRUE(host.isLoaded()) << host.getLastError();
        const auto funktionen =
            reinterpret_cast<TeardownHostFunktionen>(host.getSymbol(kTeardownHostFunktionen));
        const auto start = reinterpret_cast<TeardownHostStart>(host.getSymbol(kTeardownHostStart));
        ASSERT_NE(funktionen, nullptr);
        ASSERT_NE(start, nullptr);
        nolt::test::RegistryFunktionen f{};
        // Fetches the functions without starting the registry, so that a dependent can be added
        // before start is called.
        funktionen(&f);
        f.addDependingObject(&frueh);
        // The directory is empty, so start finds no plugin and returns 0; without extensions the
        // level 3 line must be missing at the end.
        ASSERT_EQ(start(leer.string().c_str(), &f), 0);

        g_ereignisse.clear();
        ASSERT_TRUE(host.unload());
        ASSERT_TRUE(frameworkBibliothek.unload());
        EXPECT_FALSE(isLibraryMapped(framework));
    }
    EXPECT_EQ(nurBeginnendMit("frueh:"), std::vector<std::string>{"frueh:0"});
    EXPECT_EQ(nurBeginnendMit("2 NoltErweiterungsManager: Deregistriere").size(), 1u);
    EXPECT_TRUE(nurBeginnendMit("3 ").empty());
}

TEST(Teardown, FailedCreationLeavesNoInstanceAndTheNextCallTriesAgain) {
    // A copy of the framework searches its own directory, where a plugin runs out of memory in its
    // initialisation, so creating the plugin manager fails.
    const Verzeichnis eigenesVerzeichnis("nolt-teardown-kopie-");
    const std::filesystem::path& eigenes = eigenesVerzeichnis.pfad();
    const std::filesystem::path framework =
        eigenes / std::filesystem::path(NOLT_FRAMEWORK_LIBRARY).filename();
    // The copy lies beside the failing plugin, so the failure stays confined to this directory and
    // the library used by the other tests is not affected.
    std::filesystem::copy_file(NOLT_FRAMEWORK_LIBRARY, framework);
    const std::filesystem::path hungrig =
        eigenes / (std::string("noltcheck") + nolt::test::kLibrarySuffix);
    std::filesystem::copy_file(
        std::filesystem::path(NOLT_FIXTURE_DIR) /
            (std::string("fixture_init_out_of_memory") + nolt::test::kLibrarySuffix),
        hungrig);

    Abhaengiger zeuge("zeuge");
    {
        Protokollierer protokoll;
        nolt::tools::SharedLib frameworkBibliothek(nolt::util::FileSystemPath(framework.string()),
                                                   true);
        ASSERT_TRUE(frameworkBibliothek.isLoaded()) << frameworkBibliothek.getLastError();
        nolt::tools::SharedLib host(nolt::util::FileSystemPath(NOLT_TEARDOWN_HOST), true);
        ASSERT_TRUE(host.isLoaded()) << host.getLastError();
        const auto funktionen =
            reinterpret_cast<TeardownHostFunktionen>(host.getSymbol(kTeardownHostFunktionen));
        ASSERT_NE(funktionen, nullptr);
        nolt::test::RegistryFunktionen f{};
        funktionen(&f);
        // Added before any attempt to create the registry, so it also shows that the failed
        // attempts do not lose or double a registered dependent.
        f.addDependingObject(&zeuge);

        EXPECT_THROW(f.getInstanz(), std::bad_alloc);
        // The second call must fail in the same way. Had the first left a half-made instance
        // behind, this one would return it instead of throwing.
        EXPECT_THROW(f.getInstanz(), std::bad_alloc);
        // The failed attempt must also have let go of the plugin library, which is deleted next;
        // some systems refuse to delete a mapped library.
        EXPECT_FALSE(isLibraryMapped(hungrig));
        std::filesystem::remove(hungrig);
        // With the cause gone, the same loaded framework now creates the registry, and the next
        // call returns the same instance.
        NoltErweiterungsManager* const registry = f.getInstanz();
        EXPECT_NE(registry, nullptr);
        EXPECT_EQ(f.getInstanz(), registry);

        g_ereignisse.clear();
        ASSERT_TRUE(host.unload());
        ASSERT_TRUE(frameworkBibliothek.unload());
        EXPECT_FALSE(isLibraryMapped(framework));
    }
    // Two failed attempts and one success still lead to one notification and one deregistration
    // line.
    EXPECT_EQ(nurBeginnendMit("zeuge:"), std::vector<std::string>{"zeuge:0"});
    EXPECT_EQ(nurBeginnendMit("2 NoltErweiterungsManager: Deregistriere").size(), 1u);
}

TEST(Teardown, ALineThatCannotBeWrittenDoesNotStopTheTeardown) {
    const Verzeichnis baumVerzeichnis("nolt-teardown-stoerung-");
    const std::filesystem::path plugin =
        baumVerzeichnis.pfad() / (std::string("noltcheck") + nolt::test::kLibrarySuffix);
    std::filesystem::copy_file(std::filesystem::path(NOLT_REGISTRY_FIXTURE_DIR) /
                                   (std::string("regfixture_full") + nolt::test::kLibrarySuffix),
                               plugin);
    const std::filesystem::path framework(NOLT_FRAMEWORK_LIBRARY);
    {
        // The registry's first line fails; the manager and every record must go all the same.
        Protokollierer protokoll(NOLT_LOG_TRACE, "NoltErweiterungsManager: Deregistriere");
        ASSERT_FALSE(isLibraryMapped(framework));
        nolt::tools::SharedLib frameworkBibliothek(
            nolt::util::FileSystemPath(NOLT_FRAMEWORK_LIBRARY), true);
        ASSERT_TRUE(frameworkBibliothek.isLoaded()) << frameworkBibliothek.getLastError();
        nolt::tools::SharedLib host(nolt::util::FileSystemPath(NOLT_TEARDOWN_HOST), true);
        ASSERT_TRUE(host.isLoaded()) << host.getLastError();
        const auto start = reinterpret_cast<TeardownHostStart>(host.getSymbol(kTeardownHostStart));
        ASSERT_NE(start, nullptr);
        nolt::test::RegistryFunktionen f{};
        ASSERT_EQ(start(baumVerzeichnis.pfad().string().c_str(), &f), 1);

        // Starting up writes trace lines as well, and at this level they would be recorded; only
        // those of the teardown are to be compared.
        g_ereignisse.clear();
        ASSERT_TRUE(host.unload());
        ASSERT_TRUE(frameworkBibliothek.unload());
        EXPECT_FALSE(isLibraryMapped(framework));
    }
    std::vector<std::string> gesehen;
    for (const std::string& e : g_ereignisse) {
        // The tilde selects the entry and exit lines of destructors. "Deregistriere" is included
        // so that the failed line would show up if it had been recorded after all.
        if (e.find("~") != std::string::npos || e.rfind("3 ", 0) == 0 ||
            e.find("Deregistriere") != std::string::npos) {
            gesehen.push_back(e);
        }
    }
    // The order shows the nesting: the manager's destructor encloses that of its one record, whose
    // derived part ends before its base NoltPlugin begins. The level 3 line follows after the
    // manager is gone. The deregistration line is absent because the logger threw on it.
    EXPECT_EQ(gesehen,
              (std::vector<std::string>{
                  "1 {{ Einstieg >>NOlTPluginManager::~NOlTPluginManager<< ",
                  "1 {{ Einstieg >>NoltPluginV1::~NoltPluginV1<< ",
                  "1 }} Ausstieg >>NoltPluginV1::~NoltPluginV1<< ",
                  "1 {{ Einstieg >>NoltPlugin::~NoltPlugin<< ",
                  "1 }} Ausstieg >>NoltPlugin::~NoltPlugin<< ",
                  "1 }} Ausstieg >>NOlTPluginManager::~NOlTPluginManager<< ",
                  "3 Noch Erweiterungen durch NoltPluginV1 registriert. Speicherloch möglich!"}));
}
