// Registration, queries and deregistration on the process's registry, with plugin records that the
// tests make themselves. The registry searches an empty directory, so it holds only what a test
// files; each test takes its records out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iomanip>
#include <list>
#include <memory>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <noltplugin/registry/ErweiterungsSchluessel.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/support/Version.h>

#include "fixtures/registry/MixedCaseTypes.h"
#include "registry/RegistryAccess.h"
#include "registry/RegistryTestSupport.h"
#include "testkit/RecordingLogger.h"
#include "testkit/TempDir.h"

using nolt::test::RecordingLogger;
using nolt::test::TestRecord;
using nolt::test::zeitraum;
using Zugang = NoltErweiterungsManagerTestZugang;

namespace {

// Writes a pointer the way the registry's progress lines do: capital hex digits without a prefix,
// filled with zeros to two digits per byte, so 16 digits where a pointer has 8 bytes.
std::string adresse(const void* zeiger) {
    std::ostringstream out;
    out << std::hex << std::uppercase << std::setfill('0') << std::setw(sizeof(void*) * 2)
        << reinterpret_cast<std::uintptr_t>(zeiger);
    return out.str();
}

// A record of another plugin interface version.
class FremdeVersion : public NoltPlugin {
  public:
    // The version handed to the base class is what sets this record apart; the overrides below are
    // empty.
    FremdeVersion()
        : NoltPlugin(static_cast<nolt::plugin2::iface::NoltPluginVersion>(2),
                     std::make_unique<nolt::tools::SharedLib>(
                         nolt::util::FileSystemPath("nirgends/x.so"), false)) {}
    void notifyUse() override {}
    void release() override {}

  protected:
    void initialize() override {}
};

// Fixture around the one registry of the process, which outlives each test. SetUp insists that no
// extension is filed, and TearDown takes out the records made through plugin() and checks again,
// so keys left behind are reported by the test that left them and not by a later one.
class Registration : public ::testing::Test {
  protected:
    void SetUp() override {
        // Static, so that one directory serves all tests and still exists between them, while the
        // registry keeps its path.
        static const nolt::test::TempDir leer;
        m_registry = NoltErweiterungsManager::getInstanz();
        // A fatal check, because the next lines use the pointer.
        ASSERT_NE(m_registry, nullptr);
        m_registry->getPluginManager().setPluginSuchPfad(leer.text());
        ASSERT_EQ(Zugang::erweiterungen(*m_registry).size(), 0u);
    }

    // Many tests have already deregistered their records by themselves. A second deregistration of
    // the same record must therefore change nothing.
    void TearDown() override {
        for (const auto& record : m_records) {
            m_registry->pluginZerstoert(record.get());
        }
        EXPECT_TRUE(Zugang::erweiterungen(*m_registry).empty());
    }

    // Makes a record that the fixture owns. The vector holds pointers, so a returned reference
    // stays valid when later calls make the vector grow. The version text matters where plugins
    // compete for a service key.
    TestRecord& plugin(const std::string& version = "38, 4, 2, 0") {
        m_records.push_back(std::make_unique<TestRecord>("nirgends/noltcheck.so", version));
        return *m_records.back();
    }

    // The class and the number 1, the value of NOLT_CHECK_SERVICE_ERWEITERUNG, go together: the
    // number selects the keys, the class is what the found extension is handed out as.
    NOlTValidierungsServiceErweiterung* check(const Unterfallart& ufa,
                                              const Veranlagungszeitraum& vz) const {
        return m_registry->findeServiceErweiterung<NOlTValidierungsServiceErweiterung, 1>(ufa, vz);
    }

    NoltErweiterungsManager* m_registry = nullptr;
    // The registry hands out pointers to extensions that belong to these records, so the records
    // have to live until TearDown has deregistered them.
    std::vector<std::unique_ptr<TestRecord>> m_records;
};

// An extension with a single use case, that is one key of procedure, data type, case type and
// period.
NOlTVerarbeitungsinformationserweiterung verarbeitung(const std::string& verfahren,
                                                      const std::string& datenart,
                                                      const Unterfallart& ufa,
                                                      const Veranlagungszeitraum& vz) {
    NOlTVerarbeitungsinformationserweiterung e;
    e.fuegeAnwendungsfallHinzu(verfahren, datenart, ufa, vz);
    return e;
}

}  // namespace

TEST_F(Registration, FilesOneKeyPerCaseTypeAndPeriodWithOneLinePerCaseType) {
    TestRecord& record = plugin();
    // Two periods for case type 10 and one for 11 make three keys, but only two progress lines,
    // since a line lists all periods of its case type.
    record.addErweiterung(NOlTValidierungsServiceErweiterung(
        NOlTUaVzServiceErweiterung::Abdeckung{{Unterfallart(10), {zeitraum(2018), zeitraum(2019)}},
                                              {Unterfallart(11), {zeitraum(2019)}}}));
    const NOlTErweiterung* const e = record.listeErweiterungen().front();
    // The progress lines have level 2; a logger made with 3 sees none of them, as a later test
    // shows.
    RecordingLogger logger(2);
    m_registry->pluginErzeugt(&record);

    EXPECT_EQ(Zugang::stand(*m_registry).service.size(), 3u);
    const std::string anfang = "NoltErweiterungsManager: Registriere Erweiterung(" + adresse(e) +
                               ",NOLT_CHECK_SERVICE_ERWEITERUNG) : ua=";
    EXPECT_EQ(logger.texts(2),
              (std::vector<std::string>{anfang + "10 vz=2018,2019", anfang + "11 vz=2019"}));
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2018)), e);
    EXPECT_EQ(check(Unterfallart(11), zeitraum(2019)), e);
    // 11 and 2018 are both filed, but not together: the keys are the listed pairs, not every
    // combination of the values.
    EXPECT_EQ(check(Unterfallart(11), zeitraum(2018)), nullptr);
}

TEST_F(Registration, SameYearTwiceInOneListWritesTheConflictLineAndKeepsTheEntry) {
    TestRecord& record = plugin();
    // The second period differs from the first in a field other than the year. The key knows only
    // the year, so the extension meets its own entry.
    record.addErweiterung(NOlTValidierungsServiceErweiterung(
        Unterfallart(10), std::list<Veranlagungszeitraum>{zeitraum(2021), zeitraum(2021, 0, 5)}));
    RecordingLogger logger(2);
    m_registry->pluginErzeugt(&record);
    EXPECT_EQ(Zugang::stand(*m_registry).service.size(), 1u);
    // One line for the case type and one for the conflict, which comes second.
    ASSERT_EQ(logger.texts(2).size(), 2u);
    EXPECT_EQ(
        logger.texts(2)[1],
        "ErweiterungsManager: Es existiert schon eine Erweiterung mit dem Schluessel: "
        "NOLT_CHECK_SERVICE_ERWEITERUNG/10/2021 nutze die Erweiterung mit der hoeheren Version.");
}

TEST_F(Registration, CompetingKeysGoToTheHigherProductVersionOtherwiseToTheFirst) {
    // Only a strictly higher version takes a key over. The last row writes the same numbers in two
    // notations, which does not make the second one higher.
    const struct {
        const char* erste;
        const char* zweite;
        bool zweiteGewinnt;
    } faelle[] = {{"38, 4, 2, 0", "38, 4, 2, 0", false},
                  {"38, 4, 2, 0", "38, 4, 2, 1", true},
                  {"38, 4, 2, 1", "38, 4, 2, 0", false},
                  {"38.4.2.0", "38, 4, 2, 0", false}};
    for (const auto& fall : faelle) {
        TestRecord& a = plugin(fall.erste);
        TestRecord& b = plugin(fall.zweite);
        a.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
        // The other numbers and the text of this period differ from a's, but the year is the same,
        // so both claims meet under one key.
        b.addErweiterung(NOlTValidierungsServiceErweiterung(
            Unterfallart(10), Veranlagungszeitraum(3, 2021, 1, 1, 1, "B2021", 0)));
        RecordingLogger logger(2);
        m_registry->pluginErzeugt(&a);
        m_registry->pluginErzeugt(&b);
        const NOlTErweiterung* const gewinner =
            (fall.zweiteGewinnt ? b : a).listeErweiterungen().front();
        EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), gewinner)
            << fall.erste << " / " << fall.zweite;
        // Losing the key does not touch the plugin's own list of extensions.
        EXPECT_EQ(b.listeErweiterungen().size(), 1u);
        // The line names the key as the newcomer brought it, with the text B2021, and reads the
        // same whether the newcomer wins or loses.
        EXPECT_EQ(logger.texts(2).back(),
                  "ErweiterungsManager: Es existiert schon eine Erweiterung mit dem Schluessel: "
                  "NOLT_CHECK_SERVICE_ERWEITERUNG/10/B2021 nutze die Erweiterung mit der hoeheren "
                  "Version.");
        // One entry under the key, held by the registration that won.
        const Zugang::Stand stand = Zugang::stand(*m_registry);
        ASSERT_EQ(stand.service.size(), 1u);
        // Where b wins, the entry still reads 2021 and not B2021: the snapshot shows the year, not
        // the text of the winner's period.
        EXPECT_EQ(stand.service.front().first, "NOLT_CHECK_SERVICE_ERWEITERUNG/10/2021");
        EXPECT_EQ(stand.service.front().second, gewinner);
        // Both go before the next row, which needs an empty key to start from.
        m_registry->pluginZerstoert(&a);
        m_registry->pluginZerstoert(&b);
    }
}

TEST_F(Registration, ProcessingInformationKeyStaysWithTheFirstSilently) {
    TestRecord& a = plugin();
    // The version is higher than a's, which would win a service key. For processing information
    // the version has no say.
    TestRecord& b = plugin("38, 4, 2, 9");
    a.addErweiterung(verarbeitung("NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2023)));
    b.addErweiterung(
        verarbeitung("NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2023, 0, 4)));
    RecordingLogger logger(2);
    m_registry->pluginErzeugt(&a);
    m_registry->pluginErzeugt(&b);
    const std::string anfang = "ErweiterungsManager: Registriere Verarbeitungsinformationsservice(";
    // The full list is compared, so a conflict line, as service keys write one, would fail the
    // test.
    EXPECT_EQ(logger.texts(2), (std::vector<std::string>{
                                   anfang + adresse(a.listeErweiterungen().front()) +
                                       ",NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG)",
                                   anfang + adresse(b.listeErweiterungen().front()) +
                                       ",NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG)"}));
    const auto finde = [this](const Veranlagungszeitraum& vz) {
        return m_registry->findeVerarbeitungsinformationserweiterung("NoltAnmeldung", "UStVA",
                                                                     Unterfallart(10), vz);
    };
    EXPECT_EQ(finde(zeitraum(2023)), a.listeErweiterungen().front());
    EXPECT_EQ(m_registry->getVerarbeitungsinformationsschluessel().size(), 1u);

    // The loser's end leaves this key with its holder. Service keys behave differently: there the
    // key goes whoever holds it.
    m_registry->pluginZerstoert(&b);
    EXPECT_EQ(finde(zeitraum(2023)), a.listeErweiterungen().front());
    m_registry->pluginZerstoert(&a);
    EXPECT_EQ(finde(zeitraum(2023)), nullptr);
}

TEST_F(Registration, PluginsWithoutExtensionsOrOfAnotherVersionChangeNothing) {
    const Zugang::Stand vorher = Zugang::stand(*m_registry);
    TestRecord& leer = plugin();
    m_registry->pluginErzeugt(&leer);
    // A local record that the fixture does not know, so the test has to report its end itself
    // before it is destroyed.
    FremdeVersion fremd;
    m_registry->pluginErzeugt(&fremd);
    m_registry->pluginZerstoert(&fremd);
    // A null record is accepted and ignored.
    m_registry->pluginErzeugt(nullptr);
    EXPECT_EQ(Zugang::stand(*m_registry), vorher);
}

TEST_F(Registration, LookupFallsBackOnceToTheNotSetPeriod) {
    TestRecord& record = plugin();
    // Three extensions: a check for 2020, a check for the not-set period and field information for
    // 2021. The tests below name them by their place in the list, 0 to 2.
    record.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart("ESt"), zeitraum(2020)));
    record.addErweiterung(
        NOlTValidierungsServiceErweiterung(Unterfallart("ESt"), VZ_NICHT_GESETZT));
    record.addErweiterung(NOlTFeldInfoDatenServiceErweiterung(Unterfallart("ESt"), zeitraum(2021)));
    m_registry->pluginErzeugt(&record);
    const auto& liste = record.listeErweiterungen();

    // Only the year 2020 counts; the other numbers of the period differ from the filed one.
    EXPECT_EQ(check(Unterfallart("ESt"), zeitraum(2020, 2, 7, 7, 7)), liste[0]);
    EXPECT_EQ(check(Unterfallart("est"), zeitraum(2020)), liste[0]);
    // No check is filed for 2021, so the second probe, for the not-set period, gives the second
    // extension.
    EXPECT_EQ(check(Unterfallart("ESt"), zeitraum(2021)), liste[1]);
    EXPECT_EQ(check(Unterfallart("KSt"), zeitraum(2021)), nullptr);
    EXPECT_EQ((m_registry->findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                  Unterfallart("ESt"), zeitraum(2021))),
              liste[2]);
    // The fallback stays within the type: the not-set entry belongs to type 1 and does not answer
    // for type 2.
    EXPECT_EQ((m_registry->findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                  Unterfallart("ESt"), zeitraum(2020))),
              nullptr);
    EXPECT_EQ(m_registry->findeDruckvorlagenServiceErweiterung(Unterfallart("ESt"), zeitraum(2020)),
              nullptr);

    // 1999 is supported for type 1 through the not-set period. Type 2 has no such entry, so 2022
    // is not. Types 7 and 8 have no keys at all.
    const struct {
        std::int32_t typ;
        std::int32_t jahr;
        bool erwartet;
    } faelle[] = {{1, 2020, true},  {1, 1999, true},  {2, 2021, true},
                  {2, 2022, false}, {7, 2020, false}, {8, 2020, false}};
    for (const auto& fall : faelle) {
        EXPECT_EQ(m_registry->istUnterfallartUndJahrUnterstuetzt(
                      static_cast<tag_erweiterung_typ>(fall.typ), Unterfallart("ESt"),
                      zeitraum(fall.jahr)),
                  fall.erwartet)
            << fall.typ << " " << fall.jahr;
    }
}

TEST_F(Registration, OnlyThePeriodFallsBackNeverTheCaseType) {
    TestRecord& record = plugin();
    // This entry is filed for the not-set case type and period. It must not act as a catch-all for
    // case types that are missing.
    record.addErweiterung(NOlTValidierungsServiceErweiterung(UFA_NICHT_GESETZT, VZ_NICHT_GESETZT));
    record.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
    m_registry->pluginErzeugt(&record);
    const auto& liste = record.listeErweiterungen();

    // 10 with 2022 is asked as 10/2022 and then as 10/not set, and both miss although the first
    // extension covers "not set". The text NotSet equals the not-set case type itself, so it finds
    // that extension.
    const struct {
        Unterfallart ufa;
        std::int32_t jahr;
        const NOlTErweiterung* erwartet;
    } faelle[] = {
        {Unterfallart(11), 2021, nullptr},        {Unterfallart(10), 2021, liste[1]},
        {Unterfallart(10), 2022, nullptr},        {UFA_NICHT_GESETZT, 2021, liste[0]},
        {Unterfallart("NotSet"), 1999, liste[0]},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(check(fall.ufa, zeitraum(fall.jahr)), fall.erwartet)
            << fall.ufa.getText() << " " << fall.jahr;
        // The support query has to agree with the lookup, including the fallback.
        EXPECT_EQ(m_registry->istUnterfallartUndJahrUnterstuetzt(NOLT_CHECK_SERVICE_ERWEITERUNG,
                                                                 fall.ufa, zeitraum(fall.jahr)),
                  fall.erwartet != nullptr)
            << fall.ufa.getText() << " " << fall.jahr;
    }
}

TEST_F(Registration, PrintTemplatesAreListedOncePerKey) {
    // With nothing filed the listing is an empty list.
    EXPECT_TRUE(m_registry->getRegistrierteDruckvorlagenServiceErweiterungen().empty());
    TestRecord& record = plugin();
    NOlTDruckvorlagenServiceErweiterung druck;
    // Two periods for 10 and one for 11 make three keys of one extension, so the listing holds the
    // same pointer three times. The check under 10/2019 has another type and stays out.
    druck.addUnterstuetzteUnterfallArt(
        Unterfallart(10), std::list<Veranlagungszeitraum>{zeitraum(2019), zeitraum(2020)});
    druck.addUnterstuetzteUnterfallArt(Unterfallart(11), zeitraum(2019));
    record.addErweiterung(druck);
    record.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2019)));
    m_registry->pluginErzeugt(&record);
    const auto liste = m_registry->getRegistrierteDruckvorlagenServiceErweiterungen();
    ASSERT_EQ(liste.size(), 3u);
    for (const auto* const e : liste) {
        EXPECT_EQ(e, record.listeErweiterungen().front());
    }
    EXPECT_NE(m_registry->findeDruckvorlagenServiceErweiterung(Unterfallart(10), zeitraum(2020)),
              nullptr);
    EXPECT_EQ(m_registry->findeDruckvorlagenServiceErweiterung(Unterfallart(10), zeitraum(2021)),
              nullptr);
}

TEST_F(Registration, ProcessingInformationLookupIsExactButForThePeriod) {
    TestRecord& record = plugin();
    // Filed for the not-set period, so a question for 2024 can only hit by the fallback.
    record.addErweiterung(
        verarbeitung("NoltAnmeldung", "UStVA", Unterfallart(10), VZ_NICHT_GESETZT));
    m_registry->pluginErzeugt(&record);
    const NOlTErweiterung* const e = record.listeErweiterungen().front();
    EXPECT_EQ(m_registry->findeVerarbeitungsinformationserweiterung(
                  "NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2024)),
              e);
    // The letter case of the data type counts, unlike that of a named case type.
    EXPECT_EQ(m_registry->findeVerarbeitungsinformationserweiterung(
                  "NoltAnmeldung", "ustva", Unterfallart(10), zeitraum(2024)),
              nullptr);
    EXPECT_EQ(m_registry->findeVerarbeitungsinformationserweiterung(
                  "NoltAnmeldung", "UStVA", Unterfallart(11), zeitraum(2024)),
              nullptr);
    // The one filed key also names a case type, and for it neither the procedure alone nor the
    // procedure with the data type is reported as sufficient.
    EXPECT_FALSE(
        m_registry->verarbeitungsinformationserweiterungDurchVerfahrenBestimmt("NoltAnmeldung"));
    EXPECT_FALSE(m_registry->verarbeitungsinformationserweiterungDurchVerfahrenUndDatenartBestimmt(
        "NoltAnmeldung", "UStVA"));
}

TEST_F(Registration, DeregisteringRemovesTheKeyWhoeverHoldsIt) {
    TestRecord& a = plugin();
    TestRecord& b = plugin();
    a.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
    b.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
    m_registry->pluginErzeugt(&a);
    m_registry->pluginErzeugt(&b);
    // The versions are equal, so a, filed first, holds the key.
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), a.listeErweiterungen().front());
    m_registry->pluginZerstoert(&b);
    // b lost the key and still takes it out when it goes: afterwards nobody holds it, though a is
    // still registered.
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), nullptr);
    const Zugang::Stand danach = Zugang::stand(*m_registry);
    m_registry->pluginZerstoert(&a);
    // a's key is already gone, so its removal has nothing left to do.
    EXPECT_EQ(Zugang::stand(*m_registry), danach);
}

TEST_F(Registration, ProcedureCountsFollowTheKeysDependence) {
    const std::string v = "VerfahrenZaehlung";
    TestRecord& record = plugin();
    // The fourth use case repeats the third, so four calls make three keys. The first has an empty
    // data type and counts for the procedure only.
    NOlTVerarbeitungsinformationserweiterung e;
    e.fuegeAnwendungsfallHinzu(v, "", UFA_NICHT_GESETZT, VZ_NICHT_GESETZT);
    e.fuegeAnwendungsfallHinzu(v, "D", UFA_NICHT_GESETZT, VZ_NICHT_GESETZT);
    e.fuegeAnwendungsfallHinzu(v, "D", Unterfallart(10), zeitraum(2023));
    e.fuegeAnwendungsfallHinzu(v, "D", Unterfallart(10), zeitraum(2023));
    record.addErweiterung(e);
    m_registry->pluginErzeugt(&record);
    Zugang::Stand stand = Zugang::stand(*m_registry);
    EXPECT_EQ(stand.verarbeitung.size(), 3u);
    // All three keys belong to the procedure.
    EXPECT_EQ(stand.verfahren.at(v), 3);
    // Only the two keys with data type D are counted for the pair; the repeated one does not count
    // twice.
    EXPECT_EQ(stand.verfahrenDatenart.at({v, "D"}), 2);
    EXPECT_EQ(stand.verfahrenDatenart.count({v, ""}), 0u);

    m_registry->pluginZerstoert(&record);
    stand = Zugang::stand(*m_registry);
    EXPECT_TRUE(stand.verarbeitung.empty());
    // The counts go down to zero but their entries stay: at() would throw if they had been erased.
    // Snapshots taken before and after such a plugin may differ in this.
    EXPECT_EQ(stand.verfahren.at(v), 0);
    EXPECT_EQ(stand.verfahrenDatenart.at({v, "D"}), 0);
}

TEST_F(Registration, WithoutProgressLinesTheMapsAreTheSame) {
    TestRecord& record = plugin();
    // The repeated period takes the registration through the conflict path as well, so that path
    // is compared with and without its log lines.
    record.addErweiterung(NOlTValidierungsServiceErweiterung(
        Unterfallart(10), std::list<Veranlagungszeitraum>{zeitraum(2021), zeitraum(2021)}));
    record.addErweiterung(verarbeitung("V", "D", Unterfallart(10), zeitraum(2021)));
    {
        RecordingLogger logger(3);
        m_registry->pluginErzeugt(&record);
        EXPECT_TRUE(logger.lines().empty());
    }
    // Taken after a registration that logged nothing; the second registration, with a logger of
    // level 1, has to end in the same state.
    const Zugang::Stand still = Zugang::stand(*m_registry);
    m_registry->pluginZerstoert(&record);
    {
        RecordingLogger logger(1);
        m_registry->pluginErzeugt(&record);
    }
    EXPECT_EQ(Zugang::stand(*m_registry), still);
}

TEST_F(Registration, LackOfMemoryInTheMiddleUndoesThePartialRegistration) {
    TestRecord& a = plugin();
    a.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
    m_registry->pluginErzeugt(&a);
    // b's higher version takes a's key first, then makes three entries of its own.
    TestRecord& b = plugin("38, 4, 2, 1");
    // Three service keys, the first of them a's, and one processing information key: four entries
    // to file.
    b.addErweiterung(NOlTValidierungsServiceErweiterung(
        NOlTUaVzServiceErweiterung::Abdeckung{{Unterfallart(10), {zeitraum(2021), zeitraum(2022)}},
                                              {Unterfallart(11), {zeitraum(2021)}}}));
    b.addErweiterung(verarbeitung("V", "D", Unterfallart(10), zeitraum(2021)));
    const Zugang::Stand vorher = Zugang::stand(*m_registry);
    // With four entries to file, 0 to 3 place the shortage at each of them in turn.
    for (std::int32_t nach = 0; nach < 4; ++nach) {
        Zugang::simuliereSpeichermangelNach(*m_registry, nach);
        EXPECT_THROW(m_registry->pluginErzeugt(&b), std::bad_alloc) << nach;
        EXPECT_EQ(Zugang::stand(*m_registry), vorher) << nach;
        // In the later rounds b had already taken this key, so the undo must give it back to a and
        // not merely delete it.
        EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), a.listeErweiterungen().front()) << nach;
        EXPECT_EQ(check(Unterfallart(10), zeitraum(2022)), nullptr) << nach;
        // The plugin manager reports the end of the plugin next: nothing is left to remove.
        m_registry->pluginZerstoert(&b);
        // Deregistering a plugin normally takes its service keys whoever holds them. Here a's key
        // for 10/2021 has to survive, because b's registration did not go through.
        EXPECT_EQ(Zugang::stand(*m_registry), vorher) << nach;
    }
    // No shortage is set any more, so b is filed in full and its higher version takes the key.
    m_registry->pluginErzeugt(&b);
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), b.listeErweiterungen().front());
}

TEST_F(Registration, NumberedAndNamedCaseTypesOfOneYearAreAllFound) {
    // Case types compare by number only when both have one, so 9 < 10, 10 < "5x" ('1' before '5')
    // and "5x" < 9: the registry must not keep such keys in that order.
    TestRecord& record = plugin();
    // Numbers and names go into separate maps, so each map holds one kind only, for which the case
    // types' own order is consistent. The two size checks make sure that nothing was lost before
    // the registry is involved.
    NOlTUaVzServiceErweiterung::Abdeckung nummern;
    NOlTUaVzServiceErweiterung::Abdeckung namen;
    for (std::int32_t i = 1; i <= 40; ++i) {
        nummern[Unterfallart(i)] = {zeitraum(2021)};
        namen[Unterfallart(std::to_string(i) + "x")] = {zeitraum(2021)};
    }
    ASSERT_EQ(nummern.size(), 40u);
    ASSERT_EQ(namen.size(), 40u);
    record.addErweiterung(NOlTValidierungsServiceErweiterung(nummern));
    record.addErweiterung(NOlTValidierungsServiceErweiterung(namen));
    m_registry->pluginErzeugt(&record);
    const auto& liste = record.listeErweiterungen();
    // 40 numbers and 40 names of a single year make 80 keys.
    EXPECT_EQ(Zugang::stand(*m_registry).service.size(), 80u);
    for (std::int32_t i = 1; i <= 40; ++i) {
        EXPECT_EQ(check(Unterfallart(i), zeitraum(2021)), liste[0]) << i;
        // Filed with a small x and asked with a capital one.
        EXPECT_EQ(check(Unterfallart(std::to_string(i) + "X"), zeitraum(2021)), liste[1]) << i;
    }
    // 41 was filed neither as a number nor as a name, so a close neighbour must not answer for it.
    EXPECT_EQ(check(Unterfallart(41), zeitraum(2021)), nullptr);
    EXPECT_EQ(check(Unterfallart("41x"), zeitraum(2021)), nullptr);
}

TEST_F(Registration, MixedCaseTypesInEveryRotationAreFiledOnceAndFoundInEitherSpelling) {
    const auto tabelle = nolt::test::gemischteUnterfallarten();
    const Veranlagungszeitraum vz = zeitraum(2021);
    const std::string zeile = "NoltErweiterungsManager: Registriere Erweiterung(";
    // Each rotation uses a record of its own and files the same case types in another order; the
    // result must not depend on it.
    for (std::size_t r = 0; r < tabelle.size(); ++r) {
        SCOPED_TRACE("rotation " + std::to_string(r));
        TestRecord& record = plugin();
        // The three extensions are filled in different ways, and their order matters: the lookups
        // below expect print templates, check and field information at places 0, 1 and 2.
        record.addErweiterung(
            nolt::test::einzelnGefuellt(nolt::test::rotation(r), vz, zeitraum(2030)));
        record.addErweiterung(nolt::test::ausListe(nolt::test::rotation(r), vz));
        record.addErweiterung(nolt::test::ausKarte(nolt::test::rotation(r), vz));
        RecordingLogger logger(2);
        m_registry->pluginErzeugt(&record);
        const auto& liste = record.listeErweiterungen();

        // One key and one line per case type and extension, and no conflict.
        EXPECT_EQ(Zugang::stand(*m_registry).service.size(), 3 * tabelle.size());
        const std::vector<std::string> zeilen = logger.texts(2);
        // The three extensions have different types, so equal case types and years do not compete,
        // and each key gets by without a conflict line.
        EXPECT_EQ(zeilen.size(), 3 * tabelle.size());
        for (const std::string& text : zeilen) {
            // rfind from position 0 finds the text only at the very start. A conflict line begins
            // differently and would fail here.
            EXPECT_EQ(text.rfind(zeile, 0), 0u) << text;
        }
        EXPECT_EQ(m_registry->getRegistrierteDruckvorlagenServiceErweiterungen().size(),
                  tabelle.size());
        // The types come in the order in which the extensions were added to the record, not sorted
        // by their value.
        const std::list<tag_erweiterung_typ> alleDrei{NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG,
                                                      NOLT_CHECK_SERVICE_ERWEITERUNG,
                                                      NOLT_UFA_DATEN_SERVICE_ERWEITERUNG};
        for (const auto& eintrag : tabelle) {
            // Each case type is asked as it was filed and in its other spelling.
            for (const Unterfallart& u : {eintrag.wert, eintrag.andereSchreibung}) {
                EXPECT_EQ(m_registry->findeDruckvorlagenServiceErweiterung(u, vz), liste[0])
                    << u.getText();
                EXPECT_EQ(check(u, vz), liste[1]) << u.getText();
                EXPECT_EQ(
                    (m_registry->findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                        u, vz)),
                    liste[2])
                    << u.getText();
                // 2030 was passed for the print templates only, so a check must not turn up under
                // it.
                EXPECT_EQ(check(u, zeitraum(2030)), nullptr) << u.getText();
                EXPECT_TRUE(m_registry->istUnterfallartUndJahrUnterstuetzt(
                    NOLT_UFA_DATEN_SERVICE_ERWEITERUNG, u, vz))
                    << u.getText();
                EXPECT_EQ(record.providesUnterfallartUndVeranlagungszeitraum(u, vz), alleDrei)
                    << u.getText();
            }
        }
        // Case types outside the table must miss in the registry and in the record's own answer
        // alike.
        for (const Unterfallart& fremd : nolt::test::fremdeUnterfallarten()) {
            EXPECT_EQ(check(fremd, vz), nullptr) << fremd.getText();
            EXPECT_TRUE(record.providesUnterfallartUndVeranlagungszeitraum(fremd, vz).empty())
                << fremd.getText();
        }
        // Removed within the loop, since the next rotation counts keys from an empty registry.
        m_registry->pluginZerstoert(&record);
        EXPECT_TRUE(Zugang::erweiterungen(*m_registry).empty());
    }
}

TEST_F(Registration, NamedCaseTypesAreFoundInAnyLetterCaseWhateverTheirLength) {
    // 150 letters and an ending outside ASCII: long, but still below the lengths of the next
    // texts.
    const std::string lang = std::string(150, 'k') + "_Ärger";
    // Longer than a lookup lowers at once: lowered in pieces, cut where a character begins, also
    // when one straddles the cut or lowers to fewer bytes (capital sharp s).
    const std::string ueberlang =
        std::string(255, 'k') + "Ä" + std::string(300, 'X') + "\xE1\xBA\x9E";
    // The capital sharp s takes three bytes, 254 to 256, and lowers to two, so everything behind
    // it moves one byte forward in the lowered text.
    const std::string scharf = std::string(254, 'k') + "\xE1\xBA\x9E" + std::string(260, 'Q');
    // An unfinished character at bytes 255 and 256 and two stray bytes at the end. Broken UTF-8
    // has to be compared as it stands: the question with one stray byte less must miss.
    const std::string kaputt =
        std::string(255, 'k') + "\xE1\xBA" + std::string(255, 'Z') + "\x80\x80";
    // The zero byte needs the explicit length, as a string built from a plain literal would end in
    // front of it.
    const std::string texte[] = {"ESt",       "e",        "",       std::string("ab\0c", 4),
                                 "ab",        "Straße_Ä", "UStVA1", "UStVA12345",
                                 "UStVA1234", lang,       "-99",    ueberlang,
                                 scharf,      kaputt};
    TestRecord& record = plugin();
    NOlTUaVzServiceErweiterung::Abdeckung namen;
    for (const std::string& name : texte) {
        // Because of the not-set period these names answer for any year, which the questions for
        // 1999 use.
        namen[Unterfallart(name)] = {zeitraum(2021), VZ_NICHT_GESETZT};
    }
    // -5 is a number, so the text -05 finds it too. The filed text -99 is no number, and -099
    // misses it.
    namen[Unterfallart(-5)] = {zeitraum(2021)};
    // The largest 32-bit number with a negative year: the same number with 2021 and the smallest
    // number with -2021 must both miss.
    namen[Unterfallart(2147483647)] = {zeitraum(-2021)};
    record.addErweiterung(NOlTValidierungsServiceErweiterung(namen));
    m_registry->pluginErzeugt(&record);
    const NOlTErweiterung* const e = record.listeErweiterungen().front();

    // A match needs the full length: ustva123 lies between the filed UStVA1 and UStVA1234 and
    // misses, as does AB with a zero byte but without the c. Sharp s and ss are different letters
    // here, so STRASSE_ä does not find Straße_Ä.
    const struct {
        Unterfallart gefragt;
        std::int32_t jahr;
        bool erwartet;
    } faelle[] = {
        {Unterfallart("est"), 2021, true},
        {Unterfallart("EST"), 1999, true},  // not-set period
        {Unterfallart("E"), 2021, true},
        {Unterfallart(""), 2021, true},
        {Unterfallart(std::string("AB\0C", 4)), 2021, true},
        {Unterfallart(std::string("AB\0", 3)), 2021, false},
        {Unterfallart("aB"), 2021, true},
        {Unterfallart("a"), 2021, false},
        {Unterfallart("abc"), 2021, false},
        {Unterfallart("STRASSE_ä"), 2021, false},
        {Unterfallart("straße_ä"), 2021, true},
        {Unterfallart("ustva1"), 2021, true},
        {Unterfallart("ustva12345"), 2021, true},
        {Unterfallart("ustva123"), 2021, false},
        {Unterfallart("USTVA1234"), 2021, true},
        {Unterfallart(std::string(150, 'K') + "_äRGER"), 2021, true},
        {Unterfallart(std::string(150, 'K') + "_ärge"), 2021, false},
        {Unterfallart(std::string(151, 'K') + "_ärger"), 2021, false},
        {Unterfallart(std::string(255, 'K') + "ä" + std::string(300, 'x') + "ß"), 2021, true},
        {Unterfallart(std::string(255, 'K') + "ä" + std::string(300, 'x') + "ss"), 2021, false},
        {Unterfallart(std::string(255, 'K') + "ä" + std::string(299, 'x') + "ß"), 2021, false},
        {Unterfallart(std::string(254, 'K') + "ß" + std::string(260, 'q')), 1999, true},
        {Unterfallart(std::string(254, 'K') + "ß" + std::string(259, 'q')), 2021, false},
        {Unterfallart(std::string(255, 'K') + "\xE1\xBA" + std::string(255, 'z') + "\x80\x80"),
         2021, true},
        {Unterfallart(std::string(255, 'K') + "\xE1\xBA" + std::string(255, 'z') + "\x80"), 2021,
         false},
        {Unterfallart("-99"), 2021, true},
        {Unterfallart(-99), 2021, true},  // no number either: compared as the text "-99"
        {Unterfallart("-099"), 2021, false},
        {Unterfallart(-5), 2021, true},
        {Unterfallart("-5"), 2021, true},
        {Unterfallart("-05"), 2021, true},
        {Unterfallart(5), 2021, false},
        {Unterfallart(2147483647), -2021, true},
        {Unterfallart(2147483647), 2021, false},
        {Unterfallart(-2147483647 - 1), -2021, false},
    };
    for (const auto& fall : faelle) {
        EXPECT_EQ(check(fall.gefragt, zeitraum(fall.jahr)), fall.erwartet ? e : nullptr)
            << fall.gefragt.getText() << " " << fall.jahr;
    }
}

TEST_F(Registration, LookupsAgreeWithComparingEveryFiledCaseType) {
    // Names around the length where a lookup starts reading the text, from pieces that differ in
    // letter case, in length when lowered (capital sharp s) or not at all (digits, zero bytes).
    // Now and then a name longer than a lookup lowers at once, with broken UTF-8 where it is cut.
    const std::string stuecke[] = {
        "a",        "A",   "b", "ä", "Ä", "ß", "\xE1\xBA\x9E", "0", "1", std::string(1, '\0'),
        "\xE1\xBA", "\x80"};
    // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing
    // question comes up again in every run.
    std::mt19937 zufall(20261222);
    const auto name = [&]() {
        std::string text;
        // About one name in ten has 100 to 219 pieces, the others 0 to 17, so the empty name can
        // come up as well.
        const std::size_t stuecke_anzahl =
            zufall() % 10 == 0 ? 100 + zufall() % 120 : zufall() % 18;
        for (std::size_t i = 0; i < stuecke_anzahl; ++i) {
            text += stuecke[zufall() % (sizeof stuecke / sizeof stuecke[0])];
        }
        return text;
    };
    const std::int32_t jahre[] = {2020, 2021, 0};
    NOlTUaVzServiceErweiterung::Abdeckung nummern;
    NOlTUaVzServiceErweiterung::Abdeckung namen;
    for (int i = 0; i < 400; ++i) {
        const std::int32_t jahr = jahre[zufall() % 3];
        // The not-set period counts as year 0, which is how the model below looks for it.
        const Veranlagungszeitraum vz = jahr == 0 ? VZ_NICHT_GESETZT : zeitraum(jahr);
        // The range is -100 to 99 and includes -99, which compares as a text. Repeated draws may
        // give one case type the same year twice.
        nummern[Unterfallart(static_cast<std::int32_t>(zufall() % 200) - 100)].push_back(vz);
        const Unterfallart benannt(name());
        // A name made of digits, such as 0 or 10, has a number and would compete with the other
        // map for its key, so it is left out.
        if (!benannt.hatNummer()) {
            namen[benannt].push_back(vz);
        }
    }
    TestRecord& record = plugin();
    record.addErweiterung(NOlTValidierungsServiceErweiterung(nummern));
    record.addErweiterung(NOlTValidierungsServiceErweiterung(namen));
    m_registry->pluginErzeugt(&record);
    const auto& liste = record.listeErweiterungen();

    // The extension a lookup must give, by comparing the case type with every filed one.
    const auto erwartet = [&](const Unterfallart& ufa, const std::int32_t jahr) {
        // The asked year comes before the not-set one, in the order of the registry's two probes.
        // A hit for the year in either map therefore beats a not-set entry.
        for (const std::int32_t j : {jahr, 0}) {
            for (std::size_t k = 0; k < 2; ++k) {
                for (const auto& eintrag : k == 0 ? nummern : namen) {
                    for (const Veranlagungszeitraum& vz : eintrag.second) {
                        // compare returning 0 defines equality here. The model uses neither hashes
                        // nor an order, so it cannot share a mistake of that kind with the
                        // registry.
                        if (vz.getJahr() == j && eintrag.first.compare(ufa) == 0) {
                            return static_cast<const NOlTErweiterung*>(liste[k]);
                        }
                    }
                }
            }
        }
        return static_cast<const NOlTErweiterung*>(nullptr);
    };
    std::vector<std::string> abgelegt;
    for (const auto& eintrag : namen) {
        abgelegt.push_back(eintrag.first.getText());
    }
    // A filed name with its ASCII letters in another case.
    const auto andereSchreibung = [&]() {
        std::string text = abgelegt[zufall() % abgelegt.size()];
        for (char& c : text) {
            // Swaps a and A and turns b into B. The other bytes stay, so the parts of longer
            // characters and broken sequences are not damaged.
            c = c == 'a' ? 'A' : (c == 'A' ? 'a' : (c == 'b' ? 'B' : c));
        }
        return text;
    };
    std::size_t treffer = 0;
    for (int i = 0; i < 3000; ++i) {
        // One third are numbers from -110 to 109, a little beyond the filed range, one third filed
        // names in another spelling, and one third new names.
        const Unterfallart ufa = i % 3 == 0
                                     ? Unterfallart(static_cast<std::int32_t>(zufall() % 220) - 110)
                                     : Unterfallart(i % 3 == 1 ? andereSchreibung() : name());
        // The years are 2020 to 2022. Nothing is filed for 2022, so a hit there has to come from
        // the not-set period.
        const std::int32_t jahr = 2020 + static_cast<std::int32_t>(zufall() % 3);
        const NOlTErweiterung* const soll = erwartet(ufa, jahr);
        treffer += soll != nullptr;
        ASSERT_EQ(check(ufa, zeitraum(jahr)), soll) << ufa.getText() << " " << jahr;
    }
    // Most questions must hit, or the table above tests only misses.
    EXPECT_GT(treffer, 1000u);
}

TEST_F(Registration, ProcessingInformationWithNumberedAndNamedCaseTypesIsAllFoundAndRemoved) {
    // The same case types as for the services: 9 < 10 < "5x" < 9 by the keys' own order.
    TestRecord& record = plugin();
    NOlTVerarbeitungsinformationserweiterung e;
    for (std::int32_t i = 1; i <= 40; ++i) {
        // Each number is followed by a name that starts with the same digits, so the two kinds
        // arrive mixed in one extension.
        e.fuegeAnwendungsfallHinzu("V", "D", Unterfallart(i), zeitraum(2021));
        e.fuegeAnwendungsfallHinzu("V", "D", Unterfallart(std::to_string(i) + "x"), zeitraum(2021));
    }
    record.addErweiterung(e);
    m_registry->pluginErzeugt(&record);
    const NOlTErweiterung* const filed = record.listeErweiterungen().front();
    // 40 numbers and 40 names under one procedure, data type and year.
    EXPECT_EQ(Zugang::stand(*m_registry).verarbeitung.size(), 80u);
    for (std::int32_t i = 1; i <= 40; ++i) {
        EXPECT_EQ(m_registry->findeVerarbeitungsinformationserweiterung("V", "D", Unterfallart(i),
                                                                        zeitraum(2021)),
                  filed)
            << i;
        // The case type is asked with a capital X; procedure and data type have to match exactly.
        EXPECT_EQ(m_registry->findeVerarbeitungsinformationserweiterung(
                      "V", "D", Unterfallart(std::to_string(i) + "X"), zeitraum(2021)),
                  filed)
            << i;
    }
    // The removal has to find each of the 80 keys again; with a contradictory order some could
    // stay behind.
    m_registry->pluginZerstoert(&record);
    EXPECT_TRUE(Zugang::stand(*m_registry).verarbeitung.empty());
}

TEST_F(Registration, SeveralPluginsWithMixedCaseTypesAgreeWithAModelOfEveryFiledKey) {
    // Numbers, number texts, names that are number texts of -99, names that differ in letter case
    // or length only, long names; several plugins at two versions, registered and removed in turn.
    std::mt19937 zufall(20261224);
    // The pool from which the plugins draw their case types, 85 in all. It is small on purpose of
    // overlap: the same case types turn up in several extensions and plugins.
    std::vector<Unterfallart> vorrat;
    for (std::int32_t n = -3; n <= 24; ++n) {
        vorrat.emplace_back(n);
    }
    for (const char* text : {"+5", "007", "-0", "10", "-99", "-099", "+-1", "notset", "NotSet", "",
                             "1a", "10x", "Ärger", "ÄRGERN", "ß", "\xE1\xBA\x9E"}) {
        vorrat.emplace_back(text);
    }
    vorrat.emplace_back(-99);
    const std::string stuecke[] = {"a", "B", "ä", "Ü", "_", "1", "Kind"};
    for (int i = 0; i < 40; ++i) {
        // Every eighth name begins with 250 to 261 equal letters, so that long names differ only
        // near their end or in their length.
        std::string text = i % 8 == 0 ? std::string(250 + zufall() % 12, 'n') : "Ufa";
        for (std::size_t k = zufall() % 6; k > 0; --k) {
            text += stuecke[zufall() % (sizeof stuecke / sizeof stuecke[0])];
        }
        vorrat.emplace_back(text);
    }
    // Every case type also in another spelling: a number as a text, a name in other letter case.
    std::vector<Unterfallart> fragen = vorrat;
    for (const Unterfallart& u : vorrat) {
        if (u.hatNummer()) {
            // A negative number gives a text such as +-3. However the class reads it, the expected
            // answer comes from compare, so nothing is assumed about it here.
            fragen.emplace_back("+" + std::to_string(u.getNummer()));
            continue;
        }
        std::string anders = u.getText();
        for (char& c : anders) {
            // Capital and small ASCII letters are 32 apart. Bytes outside the two ranges stay, so
            // Ä remains Ä.
            c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32)
                                       : ((c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c);
        }
        fragen.emplace_back(anders);
    }

    const std::int32_t jahre[] = {2020, 2021, 0};
    const auto zeitraeume = [&]() {
        std::list<Veranlagungszeitraum> liste;
        // One to three periods with years drawn at random, so a list can name a year twice. The
        // third argument then differs, which the key must ignore.
        for (std::size_t k = 1 + zufall() % 3; k > 0; --k) {
            const std::int32_t jahr = jahre[zufall() % 3];
            liste.push_back(jahr == 0 ? VZ_NICHT_GESETZT : zeitraum(jahr, 0, static_cast<int>(k)));
        }
        return liste;
    };
    const auto fuelle = [&](NOlTUaVzServiceErweiterung& e) {
        // 50 draws from 85 case types per extension, so extensions share many of their keys.
        for (int k = 0; k < 50; ++k) {
            e.addUnterstuetzteUnterfallArt(vorrat[zufall() % vorrat.size()], zeitraeume());
        }
    };
    // The middle plugin has the higher version: it takes keys from the first, and the third cannot
    // take them back.
    const char* const versionen[] = {"38, 4, 2, 0", "38, 4, 2, 1", "38, 4, 2, 0"};
    std::vector<TestRecord*> plugins;
    for (const char* version : versionen) {
        TestRecord& record = plugin(version);
        // Kinds 0 and 3 are both checks, so each plugin also competes with itself for keys of type
        // 1.
        for (int art = 0; art < 4; ++art) {
            NOlTDruckvorlagenServiceErweiterung druck;
            // The empty list of periods starts the extension without any key; fuelle adds them.
            NOlTFeldInfoDatenServiceErweiterung feld(UFA_NICHT_GESETZT,
                                                     std::list<Veranlagungszeitraum>{});
            NOlTValidierungsServiceErweiterung pruefung(UFA_NICHT_GESETZT,
                                                        std::list<Veranlagungszeitraum>{});
            NOlTUaVzServiceErweiterung& e =
                art == 2 ? static_cast<NOlTUaVzServiceErweiterung&>(druck)
                         : (art == 1 ? static_cast<NOlTUaVzServiceErweiterung&>(feld) : pruefung);
            fuelle(e);
            // The three extensions end with this round of the loop while the record's list is used
            // later, so the record works with copies of its own.
            record.addErweiterung(e);
        }
        plugins.push_back(&record);
    }

    // What the registry must hold: each key once, with the extension that filed it first unless a
    // higher version came later; a plugin's removal takes its keys whoever holds them.
    struct Eintrag {
        tag_erweiterung_typ typ;
        Unterfallart unterfallart;
        std::int32_t jahr;
        const NOlTErweiterung* erweiterung;
    };
    // A plain list searched from front to back with compare. It is slow but needs neither an order
    // nor a hash, so it can judge the registry's table.
    std::vector<Eintrag> modell;
    const auto gleich = [](const Eintrag& e, const std::int32_t typ, const Unterfallart& u,
                           const std::int32_t jahr) {
        return e.typ == typ && e.jahr == jahr && e.unterfallart.compare(u) == 0;
    };
    // Calls tu for each pair of case type and year that the record's extensions cover, repeated
    // years included, in the order of the record's list.
    const auto schluessel = [](const TestRecord* record, const auto& tu) {
        for (const NOlTErweiterung* const e : record->listeErweiterungen()) {
            const auto& abdeckung = dynamic_cast<const NOlTUaVzServiceErweiterung&>(*e)
                                        .getVeranlagungszeitraumUnterfallartMap();
            for (const auto& eintrag : abdeckung) {
                for (const Veranlagungszeitraum& vz : eintrag.second) {
                    tu(e, eintrag.first, vz.getJahr());
                }
            }
        }
    };
    const auto registriere = [&](TestRecord* record) {
        m_registry->pluginErzeugt(record);
        schluessel(record, [&](const NOlTErweiterung* e, const Unterfallart& u, std::int32_t jahr) {
            // Copies the rule for contested keys: the holder changes only if the newcomer's
            // version is strictly higher. The return ends the handling of this one key, not the
            // whole registration.
            for (Eintrag& eintrag : modell) {
                if (gleich(eintrag, e->getTyp(), u, jahr)) {
                    if (nolt::util::Version(e->getPlugin()->getProductVersion()) >
                        nolt::util::Version(
                            eintrag.erweiterung->getPlugin()->getProductVersion())) {
                        eintrag.erweiterung = e;
                    }
                    return;
                }
            }
            modell.push_back(Eintrag{e->getTyp(), u, jahr, e});
        });
    };
    const auto entferne = [&](TestRecord* record) {
        m_registry->pluginZerstoert(record);
        // The key is erased whichever plugin holds it. A year that a list names twice is simply
        // not found the second time.
        schluessel(record, [&](const NOlTErweiterung* e, const Unterfallart& u, std::int32_t jahr) {
            for (auto it = modell.begin(); it != modell.end(); ++it) {
                if (gleich(*it, e->getTyp(), u, jahr)) {
                    modell.erase(it);
                    return;
                }
            }
        });
    };
    const auto soll = [&](const std::int32_t typ, const Unterfallart& u, const std::int32_t jahr) {
        // The same two steps as a lookup: the year asked for, then year 0 for the not-set period.
        for (const std::int32_t j : {jahr, 0}) {
            for (const Eintrag& eintrag : modell) {
                if (gleich(eintrag, typ, u, j)) {
                    return eintrag.erweiterung;
                }
            }
        }
        return static_cast<const NOlTErweiterung*>(nullptr);
    };
    const auto pruefe = [&](const std::string& schritt) {
        // Adds the name of the step to each failure message, since this check runs after every
        // change.
        SCOPED_TRACE(schritt);
        EXPECT_EQ(Zugang::stand(*m_registry).service.size(), modell.size());
        std::size_t treffer = 0;
        for (const Unterfallart& u : fragen) {
            for (const std::int32_t jahr : {2020, 2021, 2022}) {
                // The other numbers differ from those of the filed periods, so only the year can
                // bring about a match.
                const Veranlagungszeitraum vz = zeitraum(jahr, 1, 9, 9, 9);
                const NOlTErweiterung* const druck = soll(8, u, jahr);
                // Counts print template hits only. Together with the check after the loop it makes
                // sure that a filled registry was not asked for misses alone.
                treffer += druck != nullptr;
                ASSERT_EQ(check(u, vz), soll(1, u, jahr)) << u.getText() << " " << jahr;
                ASSERT_EQ(
                    (m_registry->findeServiceErweiterung<NOlTFeldInfoDatenServiceErweiterung, 2>(
                        u, vz)),
                    soll(2, u, jahr))
                    << u.getText() << " " << jahr;
                ASSERT_EQ(m_registry->findeDruckvorlagenServiceErweiterung(u, vz), druck)
                    << u.getText() << " " << jahr;
                // Type 7 is not among the service extensions filed here, so the model answers no
                // for it at each step.
                for (const std::int32_t typ : {1, 2, 7, 8}) {
                    ASSERT_EQ(m_registry->istUnterfallartUndJahrUnterstuetzt(
                                  static_cast<tag_erweiterung_typ>(typ), u, vz),
                              soll(typ, u, jahr) != nullptr)
                        << typ << " " << u.getText() << " " << jahr;
                }
            }
        }
        EXPECT_TRUE(modell.empty() || treffer > 0);

        // The listing in key order.
        std::vector<std::pair<ErweiterungsSchluessel, const NOlTErweiterung*>> gedruckt;
        for (const Eintrag& eintrag : modell) {
            if (eintrag.typ == 8) {
                gedruckt.emplace_back(ErweiterungsSchluessel(eintrag.typ, eintrag.unterfallart,
                                                             zeitraum(eintrag.jahr)),
                                      eintrag.erweiterung);
            }
        }
        // std::sort needs a consistent order. The keys' own less-than runs in a circle for mixed
        // case types, 9 < 10 < 5x < 9, and must not be used here.
        std::sort(gedruckt.begin(), gedruckt.end(), [](const auto& a, const auto& b) {
            return ErweiterungsSchluessel::Ordnung()(a.first, b.first);
        });
        std::vector<const NOlTErweiterung*> erwartet;
        for (const auto& eintrag : gedruckt) {
            erwartet.push_back(eintrag.second);
        }
        const auto liste = m_registry->getRegistrierteDruckvorlagenServiceErweiterungen();
        // The pointers are compared by position, so the listing must be in the order of the keys,
        // with an extension repeated for each key it holds.
        EXPECT_EQ(std::vector<const NOlTErweiterung*>(liste.begin(), liste.end()), erwartet);
    };

    pruefe("empty");
    registriere(plugins[0]);
    pruefe("A");
    registriere(plugins[1]);
    pruefe("A, B of the higher version");
    registriere(plugins[2]);
    pruefe("A, B, C");
    // The keys that B shared with A or C go with it, and they do not return to those two.
    entferne(plugins[1]);
    pruefe("B removed");
    // B is now filed last, but its higher version still takes the keys that A or C hold.
    registriere(plugins[1]);
    pruefe("B again");
    // A lost many keys to B. Its end takes those out as well, although B stays registered.
    entferne(plugins[0]);
    pruefe("A removed");
    entferne(plugins[2]);
    entferne(plugins[1]);
    pruefe("all removed");
    EXPECT_TRUE(modell.empty());
}

namespace {

// A service extension of any type whose class is none of the three the types stand for.
class FremdeKlasse : public NOlTUaVzServiceErweiterung {
  public:
    // The type is a free argument here, so an object can carry the type of a check or a print
    // template without being of that class.
    FremdeKlasse(const tag_erweiterung_typ typ, const Unterfallart& ufa,
                 const Veranlagungszeitraum& vz)
        : NOlTUaVzServiceErweiterung(typ, ufa, vz, "nolt_fremd_factory") {}
    // Copying through the virtual clone keeps the class, so the copy is still of the unfitting
    // kind. The new object belongs to the caller.
    NOlTErweiterung* clone() const override { return new FremdeKlasse(*this); }
};

}  // namespace

TEST_F(Registration, AKeyWhoseClassDoesNotFitItsTypeIsFiledButNeverHandedOutAsThatClass) {
    TestRecord& a = plugin();
    a.addErweiterung(
        FremdeKlasse(NOLT_CHECK_SERVICE_ERWEITERUNG, Unterfallart(10), zeitraum(2021)));
    a.addErweiterung(
        FremdeKlasse(NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG, Unterfallart(11), zeitraum(2021)));
    NOlTDruckvorlagenServiceErweiterung echt;
    echt.addUnterstuetzteUnterfallArt(Unterfallart(12), zeitraum(2021));
    a.addErweiterung(echt);
    m_registry->pluginErzeugt(&a);
    // The key is there, but its extension cannot be handed out as a check, so the lookup gives
    // null. The support query asks only for the key and says yes.
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), nullptr);
    EXPECT_TRUE(m_registry->istUnterfallartUndJahrUnterstuetzt(NOLT_CHECK_SERVICE_ERWEITERUNG,
                                                               Unterfallart(10), zeitraum(2021)));
    EXPECT_EQ(m_registry->findeDruckvorlagenServiceErweiterung(Unterfallart(11), zeitraum(2021)),
              nullptr);
    const auto druck = m_registry->getRegistrierteDruckvorlagenServiceErweiterungen();
    // Two print template keys are filed; the listing leaves out the one whose class does not fit.
    ASSERT_EQ(druck.size(), 1u);
    EXPECT_EQ(druck.front(), a.listeErweiterungen().back());
    // The filing itself does not look at the class: all three keys are in the table.
    EXPECT_EQ(Zugang::stand(*m_registry).service.size(), 3u);
    // A fitting extension of a higher version takes the key and is handed out.
    TestRecord& b = plugin("38, 4, 2, 1");
    b.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
    m_registry->pluginErzeugt(&b);
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), b.listeErweiterungen().front());
}

TEST_F(Registration, ContestedServiceKeysRecordTheLoserTheHolderAndWhy) {
    // Each claim is an extension of its own plugin, in the plugin's order; the plugins are filed
    // one after the other. The expected losses name claims by their place in the list.
    struct Anspruch {
        // The place in the list of versions, counted from 0; the other number is the case type
        // that the plugin claims.
        int plugin;
        std::int32_t fall;
    };
    // Holder and loser are places in the list of claims, not plugins, since one plugin can make
    // several claims.
    struct Verlust {
        std::int32_t fall;
        int inhaber;
        int verlierer;
        nolt_verlustgrund_t grund;
    };
    // In the last case plugin 1 first loses 10 and 11 to plugin 0, then plugin 2 takes 10 with its
    // higher version. So 10 has two losers, claims 1 and 0 in the order they lost, both with claim
    // 2 as holder. Key 11 stays with claim 4, which plugin 0 filed before claim 3 of plugin 1.
    const struct {
        const char* name;
        std::vector<const char*> versionen;
        std::vector<Anspruch> ansprueche;
        std::vector<Verlust> verluste;
    } faelle[] = {
        {"uncontested", {"38, 4, 2, 0", "38, 4, 2, 0"}, {{0, 10}, {1, 11}}, {}},
        {"equal versions: the first read keeps it",
         {"38, 4, 2, 0", "38, 4, 2, 0"},
         {{0, 10}, {1, 10}},
         {{10, 0, 1, NOLT_VERLUST_FRUEHER_GELESEN}}},
        {"a later higher version takes it",
         {"38, 4, 2, 0", "38, 4, 2, 1"},
         {{0, 10}, {1, 10}},
         {{10, 1, 0, NOLT_VERLUST_HOEHERE_VERSION}}},
        {"a later lower version loses",
         {"38, 4, 2, 1", "38, 4, 2, 0"},
         {{0, 10}, {1, 10}},
         {{10, 0, 1, NOLT_VERLUST_HOEHERE_VERSION}}},
        {"two extensions of one plugin",
         {"38, 4, 2, 0"},
         {{0, 10}, {0, 10}},
         {{10, 0, 1, NOLT_VERLUST_FRUEHER_GELESEN}}},
        // The one that lost to the first by the reading order lost to the new holder by its
        // higher version as well.
        {"a holder that lost the key",
         {"38, 4, 2, 0", "38, 4, 2, 0", "38, 4, 2, 1"},
         {{0, 10}, {1, 10}, {2, 10}, {1, 11}, {0, 11}},
         {{10, 2, 1, NOLT_VERLUST_HOEHERE_VERSION},
          {10, 2, 0, NOLT_VERLUST_HOEHERE_VERSION},
          {11, 4, 3, NOLT_VERLUST_FRUEHER_GELESEN}}},
    };
    for (const auto& fall : faelle) {
        std::vector<TestRecord*> plugins;
        for (const char* const version : fall.versionen) {
            plugins.push_back(&plugin(version));
        }
        std::vector<const NOlTErweiterung*> erweiterungen;
        // All claims are handed to their records before the first plugin is registered. The
        // pointers are collected in the order of the claims, which can differ from the order of
        // filing.
        for (const Anspruch& anspruch : fall.ansprueche) {
            TestRecord& record = *plugins[static_cast<std::size_t>(anspruch.plugin)];
            record.addErweiterung(
                NOlTValidierungsServiceErweiterung(Unterfallart(anspruch.fall), zeitraum(2021)));
            erweiterungen.push_back(record.listeErweiterungen().back());
        }
        for (TestRecord* const record : plugins) {
            m_registry->pluginErzeugt(record);
        }
        const std::vector<Schluesselverlust> verluste = m_registry->getSchluesselverluste();
        ASSERT_EQ(verluste.size(), fall.verluste.size()) << fall.name;
        // Compared by position, so the order counts too: the losses of one key stand together, in
        // the order in which they happened.
        for (std::size_t i = 0; i < verluste.size(); ++i) {
            const Verlust& erwartet = fall.verluste[i];
            EXPECT_EQ(verluste[i].typ, NOLT_CHECK_SERVICE_ERWEITERUNG) << fall.name;
            EXPECT_EQ(verluste[i].unterfallart, Unterfallart(erwartet.fall)) << fall.name;
            EXPECT_EQ(verluste[i].veranlagungszeitraum.getJahr(), 2021) << fall.name;
            EXPECT_EQ(verluste[i].inhaber,
                      erweiterungen[static_cast<std::size_t>(erwartet.inhaber)])
                << fall.name << " " << i;
            EXPECT_EQ(verluste[i].verlierer,
                      erweiterungen[static_cast<std::size_t>(erwartet.verlierer)])
                << fall.name << " " << i;
            EXPECT_EQ(verluste[i].grund, erwartet.grund) << fall.name << " " << i;
            // The holder named in a loss must be the one that a lookup hands out.
            EXPECT_EQ(check(Unterfallart(erwartet.fall), zeitraum(2021)), verluste[i].inhaber);
        }
        // Takes the keys out before the next case, which uses the same case types. The losses have
        // to go with them.
        for (TestRecord* const record : plugins) {
            m_registry->pluginZerstoert(record);
        }
        EXPECT_TRUE(m_registry->getSchluesselverluste().empty()) << fall.name;
    }
}

TEST_F(Registration, AnExtensionFilingItsOwnKeyTwiceOrLosingTwiceIsRecordedOnce) {
    TestRecord& a = plugin();
    TestRecord& b = plugin();
    // a files 10/2021 twice and meets itself. That is no loss, because the loser would also be the
    // holder.
    a.addErweiterung(NOlTValidierungsServiceErweiterung(
        Unterfallart(10), std::list<Veranlagungszeitraum>{zeitraum(2021), zeitraum(2021, 0, 5)}));
    b.addErweiterung(NOlTValidierungsServiceErweiterung(
        Unterfallart(10), std::list<Veranlagungszeitraum>{zeitraum(2021), zeitraum(2021, 0, 7)}));
    m_registry->pluginErzeugt(&a);
    EXPECT_TRUE(m_registry->getSchluesselverluste().empty());
    // b loses the same key twice, once for each period of 2021, and is recorded once.
    m_registry->pluginErzeugt(&b);
    const std::vector<Schluesselverlust> verluste = m_registry->getSchluesselverluste();
    ASSERT_EQ(verluste.size(), 1u);
    EXPECT_EQ(verluste.front().verlierer, b.listeErweiterungen().front());
}

TEST_F(Registration, LossesGoWithTheKeyOrWithTheExtensionThatIsTakenBack) {
    // a holds the key; c lost it to a by the reading order; b took it from a with a higher
    // version; d lost it to b.
    TestRecord& a = plugin();
    TestRecord& c = plugin();
    TestRecord& b = plugin("38, 4, 2, 1");
    TestRecord& d = plugin();
    // The order of filing matters: c loses to a at equal versions, b then takes the key from a,
    // and d comes too late for b.
    for (TestRecord* const record : {&a, &c, &b, &d}) {
        record->addErweiterung(
            NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
        m_registry->pluginErzeugt(record);
    }
    const auto verlierer = [this]() {
        std::vector<const NOlTErweiterung*> ergebnis;
        for (const Schluesselverlust& verlust : m_registry->getSchluesselverluste()) {
            // c first lost by the reading order. Once b holds the key, its higher version is the
            // reason for c as well.
            EXPECT_EQ(verlust.grund, NOLT_VERLUST_HOEHERE_VERSION);
            ergebnis.push_back(verlust.verlierer);
        }
        return ergebnis;
    };
    const auto erste = [](TestRecord& record) { return record.listeErweiterungen().front(); };
    // The losses stand in the order in which they happened: c, then a when b came, then d.
    EXPECT_EQ(verlierer(), (std::vector<const NOlTErweiterung*>{erste(c), erste(a), erste(d)}));
    // A failed announcement takes back a, which c had lost to: a's loss goes, c's stays.
    IPluginRuecknahme& ruecknahme = *m_registry;
    // Taking back differs from deregistering: it leaves the key alone if another extension holds
    // it. pluginZerstoert would have removed it from b here.
    ruecknahme.pluginZurueckgenommen(&a);
    EXPECT_EQ(verlierer(), (std::vector<const NOlTErweiterung*>{erste(c), erste(d)}));
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), erste(b));
    ruecknahme.pluginZurueckgenommen(&d);
    EXPECT_EQ(verlierer(), (std::vector<const NOlTErweiterung*>{erste(c)}));
    // The holder taken back leaves the key empty, and with it its losses.
    ruecknahme.pluginZurueckgenommen(&b);
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), nullptr);
    EXPECT_TRUE(m_registry->getSchluesselverluste().empty());
    // A loser deregistered alone removes the key whoever holds it, and its losses with it.
    m_registry->pluginErzeugt(&a);
    m_registry->pluginErzeugt(&d);
    ASSERT_EQ(m_registry->getSchluesselverluste().size(), 1u);
    m_registry->pluginZerstoert(&d);
    EXPECT_EQ(check(Unterfallart(10), zeitraum(2021)), nullptr);
    EXPECT_TRUE(m_registry->getSchluesselverluste().empty());
}

TEST_F(Registration, ContestedProcessingInformationKeysStayWithTheFirstAndSayWhy) {
    TestRecord& a = plugin();
    // The higher version does not help b: the reason recorded below is the earlier registration.
    TestRecord& b = plugin("38, 4, 2, 9");
    TestRecord& c = plugin();
    a.addErweiterung(verarbeitung("NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2023)));
    b.addErweiterung(
        verarbeitung("NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2023, 0, 4)));
    c.addErweiterung(verarbeitung("NoltAnmeldung", "UStVA", Unterfallart(10), zeitraum(2023)));
    // This second key is uncontested, so three claims on one key and one on another give two
    // losses in all.
    c.addErweiterung(verarbeitung("NoltAnmeldung", "EÜR", Unterfallart(10), zeitraum(2023)));
    for (TestRecord* const record : {&a, &b, &c}) {
        m_registry->pluginErzeugt(record);
    }
    std::vector<Schluesselverlust> verluste = m_registry->getSchluesselverluste();
    ASSERT_EQ(verluste.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(verluste[i].typ, NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG);
        EXPECT_EQ(verluste[i].verfahren, "NoltAnmeldung");
        EXPECT_EQ(verluste[i].datenart, "UStVA");
        // b and c each lost to a, the first one filed, and not to each other.
        EXPECT_EQ(verluste[i].inhaber, a.listeErweiterungen().front());
        EXPECT_EQ(verluste[i].grund, NOLT_VERLUST_FRUEHER_REGISTRIERT);
    }
    EXPECT_EQ(verluste[0].verlierer, b.listeErweiterungen().front());
    EXPECT_EQ(verluste[1].verlierer, c.listeErweiterungen().front());
    // A loser's end takes its loss along; the key stays with its holder.
    m_registry->pluginZerstoert(&b);
    verluste = m_registry->getSchluesselverluste();
    ASSERT_EQ(verluste.size(), 1u);
    EXPECT_EQ(verluste[0].verlierer, c.listeErweiterungen().front());
    // The holder's end empties the key, and c's loss goes with it although c is still registered.
    m_registry->pluginZerstoert(&a);
    EXPECT_TRUE(m_registry->getSchluesselverluste().empty());
}
