// The registry of the process over a tree of real plugin libraries: registration at the change of
// search path, lookups, service objects handed out and given back with the library loaded and
// unloaded, reloads, and lack of memory in the middle of loading.
#include <gtest/gtest.h>

#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>
#include <string>

#include <noltplugin/plugin/IPluginObserver.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "FixtureCounters.h"
#include "registry/RegistryAccess.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/LibraryProbe.h"
#include "testkit/LibrarySuffix.h"
#include "testkit/TempDir.h"

using nolt::test::isLibraryMapped;
using nolt::test::PluginManagerZugang;
using nolt::test::registryFixture;
using nolt::test::zeitraum;
using Zugang = NoltErweiterungsManagerTestZugang;

namespace {

// Each test gets a tree of its own with two plugin libraries and points the manager at it. The
// registry comes from getInstanz() and is not created or deleted here, so whatever a test leaves
// in it would reach the next one; TearDown therefore has to empty it.
class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        // The tests compare exact call counts, such as one load of "full", so the counts of an
        // earlier test must be gone before the libraries are registered.
        nolt_fixture_reset();
        m_check = installiere("full", std::string("noltcheck") + nolt::test::kLibrarySuffix);
        // This one lies in a subdirectory, so finding two plugins below also shows that the search
        // descends into the tree.
        m_druck =
            installiere("second", std::string("unter/noltdruck") + nolt::test::kLibrarySuffix);
        m_registry = NoltErweiterungsManager::getInstanz();
        ASSERT_NE(m_registry, nullptr);
        manager().setPluginSuchPfad(m_baum.text());
        // A fatal failure in SetUp keeps the test body from running, so the tests may take both
        // plugins for granted.
        ASSERT_EQ(manager().getRegistriertePlugins().size(), 2u);
    }

    void TearDown() override {
        // Static, so that the directory outlives this call and the search path does not name a
        // deleted one between tests. The change happens while m_baum still exists, since members
        // are destroyed only after TearDown.
        static const nolt::test::TempDir leer;
        manager().setPluginSuchPfad(leer.text());
        EXPECT_TRUE(Zugang::erweiterungen(*m_registry).empty());
    }

    std::filesystem::path installiere(const std::string& variant,
                                      const std::string& relativ) const {
        const std::filesystem::path ziel = m_baum.path() / relativ;
        // copy_file creates no missing directories. For a name without a directory the parent is
        // the root of the tree, and the call changes nothing.
        std::filesystem::create_directories(ziel.parent_path());
        // Without options copy_file throws if the target exists, so a relative name can be
        // installed once per tree.
        std::filesystem::copy_file(registryFixture(variant), ziel);
        return ziel;
    }

    NOlTPluginManager& manager() const { return m_registry->getPluginManager(); }

    // Returns the first match or nullptr. Tests ask by name because either plugin may stand first
    // in the list.
    NoltPlugin* pluginNamens(const std::string& name) const {
        for (NoltPlugin* const plugin : manager().getRegistriertePlugins()) {
            if (plugin->getName() == name) {
                return plugin;
            }
        }
        return nullptr;
    }

    // No entry may point to an extension other than those of the plugins in the manager's list;
    // the registry's pointers are compared, never followed.
    void erwarteNurErweiterungenLebenderPlugins() const {
        std::set<const NOlTErweiterung*> lebend;
        for (NoltPlugin* const plugin : manager().getRegistriertePlugins()) {
            const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin);
            // ASSERT leaves only this helper; the calling test goes on after the failure is
            // recorded.
            ASSERT_NE(v1, nullptr);
            lebend.insert(v1->listeErweiterungen().begin(), v1->listeErweiterungen().end());
        }
        // The check runs one way: a living extension without any entry passes, which is why the
        // tests compare the number of entries as well.
        for (const NOlTErweiterung* const e : Zugang::erweiterungen(*m_registry)) {
            EXPECT_EQ(lebend.count(e), 1u) << "entry of a deleted plugin";
        }
    }

    nolt::test::TempDir m_baum;
    std::filesystem::path m_check;
    std::filesystem::path m_druck;
    NoltErweiterungsManager* m_registry = nullptr;
};

// An observer registered after the registry that fails when it hears of the second plugin.
class ScheitertBeimZweiten : public IPluginObserver {
  public:
    // The count belongs to the object and is never reset, so one observer fails exactly once: the
    // first call passes, the second throws, and a third would pass again.
    void pluginErzeugt(NoltPlugin*) override {
        if (++m_aufrufe == 2) {
            throw std::runtime_error("Beobachter lehnt ab");
        }
    }
    void pluginZerstoert(NoltPlugin*) override {}

  private:
    int m_aufrufe = 0;
};

}  // namespace

TEST_F(EndToEnd, HostFindsTheExtensionObtainsAServiceAndGivesItBack) {
    NOlTValidierungsServiceErweiterung* const check =
        m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(Unterfallart(10),
                                                                                   zeitraum(2023));
    ASSERT_NE(check, nullptr);
    NoltPlugin* const plugin = check->getPlugin();
    EXPECT_EQ(plugin, pluginNamens("noltcheck"));
    // Registration and lookup leave the library unmapped; it is holeService() below that brings it
    // in.
    EXPECT_FALSE(isLibraryMapped(m_check));

    nolt::noltplugin::iface::IValidierungsService* const dienst = check->holeService();
    ASSERT_NE(dienst, nullptr);
    std::vector<std::string> meldungen;
    EXPECT_FALSE(dienst->pruefeDatensatz("", meldungen));
    EXPECT_EQ(meldungen, std::vector<std::string>{"leerer Datensatz"});
    EXPECT_TRUE(isLibraryMapped(m_check));
    EXPECT_EQ(plugin->getUseCount(), 1);
    EXPECT_EQ(nolt_fixture_calls("full", "load"), 1);

    // This was the only service handed out, so the use count falls from 1 to 0 and the library
    // goes. dienst must not be touched afterwards, as its code is no longer mapped.
    check->release(dienst);
    EXPECT_EQ(nolt_fixture_calls("full", "destroyed"), 1);
    EXPECT_EQ(nolt_fixture_calls("full", "unload"), 1);
    EXPECT_EQ(plugin->getUseCount(), 0);
    EXPECT_FALSE(isLibraryMapped(m_check));
}

TEST_F(EndToEnd, EveryKindOfServiceIsFoundAndServes) {
    const Unterfallart ufa(10);
    NOlTFeldInfoDatenServiceErweiterung* const feldinfo =
        m_registry->findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(ufa,
                                                                                    zeitraum(2024));
    NOlTDruckvorlagenServiceErweiterung* const druck =
        m_registry->findeDruckvorlagenServiceErweiterung(ufa, zeitraum(2023, 3, 0, 0, 5));
    NOlTVerarbeitungsinformationserweiterung* const verarbeitung =
        m_registry->findeVerarbeitungsinformationserweiterung("NoltAnmeldung", "UStVA", ufa,
                                                              zeitraum(2023));
    ASSERT_NE(feldinfo, nullptr);
    ASSERT_NE(druck, nullptr);
    ASSERT_NE(verarbeitung, nullptr);
    EXPECT_EQ(m_registry->getRegistrierteDruckvorlagenServiceErweiterungen(),
              std::vector<NOlTDruckvorlagenServiceErweiterung*>{druck});
    EXPECT_TRUE(m_registry->istUnterfallartUndJahrUnterstuetzt(NOLT_UFA_DATEN_SERVICE_ERWEITERUNG,
                                                               ufa, zeitraum(2021)));
    EXPECT_FALSE(m_registry->istUnterfallartUndJahrUnterstuetzt(NOLT_UFA_DATEN_SERVICE_ERWEITERUNG,
                                                                ufa, zeitraum(2025)));

    auto* const feldDienst = feldinfo->holeService();
    auto* const druckDienst = druck->holeService();
    auto* const verarbeitungsDienst = verarbeitung->holeService();
    ASSERT_NE(feldDienst, nullptr);
    ASSERT_NE(druckDienst, nullptr);
    ASSERT_NE(verarbeitungsDienst, nullptr);
    EXPECT_EQ(feldDienst->getMaximaleLaenge("E0100001"), 25);
    EXPECT_EQ(druckDienst->getDruckvorlagenNamen(), std::vector<std::string>{"Deckblatt"});
    EXPECT_EQ(verarbeitungsDienst->getInformation("NoltAnmeldung", "UStVA", "Anhang"), "nein");
    // Three extensions of one plugin share its use count and a single load of the library.
    EXPECT_EQ(feldinfo->getPlugin()->getUseCount(), 3);
    EXPECT_EQ(nolt_fixture_calls("full", "load"), 1);

    feldinfo->release(feldDienst);
    druck->release(druckDienst);
    // Two of three services are back, so the count is 1 and the library has to stay: the code of
    // verarbeitungsDienst lives in it. The last release unmaps it.
    EXPECT_TRUE(isLibraryMapped(m_check));
    verarbeitung->release(verarbeitungsDienst);
    EXPECT_EQ(nolt_fixture_calls("full", "destroyed"), 3);
    EXPECT_FALSE(isLibraryMapped(m_check));
}

TEST_F(EndToEnd, ContestedKeyStaysWithThePluginLoadedFirst) {
    NOlTValidierungsServiceErweiterung* const zehn =
        m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(Unterfallart(10),
                                                                                   zeitraum(2021));
    NOlTValidierungsServiceErweiterung* const elf =
        m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(Unterfallart(11),
                                                                                   zeitraum(2021));
    ASSERT_NE(zehn, nullptr);
    ASSERT_NE(elf, nullptr);
    EXPECT_EQ(elf->getPlugin(), pluginNamens("noltdruck"));
    // Which plugin loads first is left open, so the holder is compared with the front of the list
    // and not with a name.
    EXPECT_EQ(zehn->getPlugin(), manager().getRegistriertePlugins().front());
}

TEST_F(EndToEnd, ReloadAndChangedSearchPathDeregisterFirst) {
    const std::size_t eintraege = Zugang::stand(*m_registry).service.size();
    // Alone, "full" files 9 service keys and "second" files 2. They share one, so together 9 + 2 -
    // 1 = 10.
    EXPECT_EQ(eintraege, 10u);
    manager().reload();
    EXPECT_EQ(manager().getRegistriertePlugins().size(), 2u);
    EXPECT_EQ(Zugang::stand(*m_registry).service.size(), eintraege);
    erwarteNurErweiterungenLebenderPlugins();

    const nolt::test::TempDir leer;
    manager().setPluginSuchPfad(leer.text());
    const Zugang::Stand stand = Zugang::stand(*m_registry);
    EXPECT_TRUE(stand.service.empty());
    EXPECT_TRUE(stand.verarbeitung.empty());
    // The counts stay, at 0.
    EXPECT_EQ(stand.verfahren.at("NoltAnmeldung"), 0);
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(
                  Unterfallart(10), zeitraum(2023))),
              nullptr);
}

TEST_F(EndToEnd, LackOfMemoryWhileLoadingLeavesNoEntryOfADeletedPlugin) {
    using Schritt = PluginManagerZugang::TestLadeschritt;
    const Schritt schritte[] = {Schritt::nachDemAnhaengen, Schritt::nachDerBenachrichtigung};
    for (const Schritt schritt : schritte) {
        // One arming serves for one failure: nothing disarms it here, yet the last reload of this
        // test succeeds.
        PluginManagerZugang::armiere(manager(), schritt);
        EXPECT_THROW(manager().reload(), std::bad_alloc);
        erwarteNurErweiterungenLebenderPlugins();
    }
    // Each round moves the failure one step further and starts from what the previous failed
    // reload left. All 11 must throw, so the limit depends on how much the two libraries register.
    for (std::int32_t nach = 0; nach < 11; ++nach) {
        Zugang::simuliereSpeichermangelNach(*m_registry, nach);
        EXPECT_THROW(manager().reload(), std::bad_alloc) << nach;
        erwarteNurErweiterungenLebenderPlugins();
        // Switches the simulation off again, so that the reload after the loop and TearDown can
        // run normally.
        Zugang::simuliereSpeichermangelNach(*m_registry, -1);
    }
    // After 2 + 11 failed reloads a plain one must restore the full state.
    manager().reload();
    EXPECT_EQ(manager().getRegistriertePlugins().size(), 2u);
    EXPECT_EQ(Zugang::stand(*m_registry).service.size(), 10u);
    erwarteNurErweiterungenLebenderPlugins();
}

TEST_F(EndToEnd, AFailedAnnouncementLeavesTheKeysThatAnotherPluginHolds) {
    // Both plugins claim (check, 10, 2021) at the same version, so the first one loaded holds it;
    // the second's announcement fails after the registry had filed it.
    ScheitertBeimZweiten beobachter;
    manager().addObserver(&beobachter);
    // Unlike lack of memory, the observer's exception does not leave reload(); the manager drops
    // the plugin concerned and keeps the other.
    manager().reload();
    // The observer is a local object, so it must be deregistered before the test ends and TearDown
    // changes the plugins again.
    manager().removeObserver(&beobachter);
    ASSERT_EQ(manager().getRegistriertePlugins().size(), 1u);
    NoltPlugin* const bleibt = manager().getRegistriertePlugins().front();
    erwarteNurErweiterungenLebenderPlugins();
    const NOlTValidierungsServiceErweiterung* const zehn =
        m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(Unterfallart(10),
                                                                                   zeitraum(2021));
    ASSERT_NE(zehn, nullptr);
    EXPECT_EQ(zehn->getPlugin(), bleibt);
    // What the registry holds is what the remaining plugin filed alone.
    const bool vollePlugin = bleibt->getName() == "noltcheck";
    const Zugang::Stand mitRuecknahme = Zugang::stand(*m_registry);
    // Had taking back the second plugin also removed the contested key, 8 or 1 would remain
    // instead of 9 or 2.
    EXPECT_EQ(mitRuecknahme.service.size(), vollePlugin ? 9u : 2u);
    EXPECT_EQ(mitRuecknahme.verarbeitung.size(), vollePlugin ? 1u : 0u);
    EXPECT_EQ(mitRuecknahme.verfahren.at("NoltAnmeldung"), vollePlugin ? 1 : 0);
}
