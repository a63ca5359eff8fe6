/*
 * Checks how a plugin record manages its extensions: it adopts a copy of each one added, keeps
 * them in order, counts them by type and answers which of them cover a given Unterfallart and
 * period. The records are built from a path alone and never initialised, so every extension in
 * them comes from addErweiterung. A RecordingLogger is created after the setup whose messages do
 * not matter, and the tests then compare what it caught. The text from toString() is compared only
 * from its extension section on.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include <noltplugin/extensions/NOlTDruckvorlagenServiceErweiterung.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/extensions/NOlTVerarbeitungsinformationserweiterung.h>

#include "registry/RegistryTestSupport.h"
#include "testkit/RecordingLogger.h"

using nolt::test::RecordingLogger;
using nolt::test::TestRecord;
using nolt::test::zeitraum;

namespace {

// A service extension of a class the record does not expect.
class FremdeErweiterung : public NOlTServiceErweiterung {
  public:
    // The type says check service, but the class is not NOlTValidierungsServiceErweiterung. This
    // mismatch between type and class is what the test for an unexpected class needs.
    FremdeErweiterung() : NOlTServiceErweiterung(NOLT_CHECK_SERVICE_ERWEITERUNG, "fremd") {}
    // The return type is narrowed to this class, and the caller owns the new object.
    FremdeErweiterung* clone() const override { return new FremdeErweiterung(*this); }
};

// Returns the text from the first occurrence of ab to the end. A missing ab gives an empty string,
// so the comparison fails with a readable message instead of substr throwing on npos.
std::string letzteZeilen(const std::string& text, const std::string& ab) {
    const auto position = text.find(ab);
    return position == std::string::npos ? std::string() : text.substr(position);
}

}  // namespace

TEST(PluginExtensions, AdoptsCopiesInOrderAndTiesThemToTheRecord) {
    TestRecord record("nirgends/noltcheck.so");
    const NOlTValidierungsServiceErweiterung check(Unterfallart(10), zeitraum(2021));
    const NOlTValidierungsServiceErweiterung check2(Unterfallart(11), zeitraum(2021));
    NOlTDruckvorlagenServiceErweiterung druck;
    druck.addUnterstuetzteUnterfallArt(Unterfallart(10), zeitraum(2021));

    RecordingLogger logger;
    record.addErweiterung(check);
    record.addErweiterung(druck);
    record.addErweiterung(check2);

    // The list keeps the order of the calls and does not group by type: check, druck, check again.
    const auto& liste = record.listeErweiterungen();
    ASSERT_EQ(liste.size(), 3u);
    EXPECT_EQ(liste[0]->getTyp(), NOLT_CHECK_SERVICE_ERWEITERUNG);
    EXPECT_EQ(liste[1]->getTyp(), NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG);
    EXPECT_EQ(liste[2]->getTyp(), NOLT_CHECK_SERVICE_ERWEITERUNG);
    for (const NOlTErweiterung* const e : liste) {
        EXPECT_EQ(e->getPlugin(), &record);
    }
    // The record holds a copy at another address, and the template it was made from stays tied to
    // no record.
    EXPECT_NE(liste[0], &check);
    EXPECT_EQ(check.getPlugin(), nullptr);
    EXPECT_EQ(record.getErweiterungsAnzahl().at(NOLT_CHECK_SERVICE_ERWEITERUNG), 2);

    std::size_t anfuegeZeilen = 0;
    // Only the matching lines are counted, so other messages at this level do not upset the
    // expected three.
    for (const std::string& zeile : logger.texts(1)) {
        anfuegeZeilen += zeile == "Fuege Erweiterung an Erweiterungsliste an" ? 1 : 0;
    }
    EXPECT_EQ(anfuegeZeilen, 3u);

    // The text shows one line with a count for each type, so the two check extensions appear
    // together as 2.
    EXPECT_EQ(letzteZeilen(record.toString(), "Erweiterungen:"),
              "Erweiterungen:\n"
              "NOLT_CHECK_SERVICE_ERWEITERUNG: 2\n"
              "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG: 1\n");
}

TEST(PluginExtensions, AdoptedCopyIsTiedToTheRecordWhateverTheTemplateSays) {
    TestRecord erster("nirgends/noltcheck.so");
    TestRecord zweiter("nirgends/noltdruck.so");
    // The argument is a temporary that dies at the end of this statement, so the record must keep
    // its own copy.
    erster.addErweiterung(NOlTDruckvorlagenServiceErweiterung());
    // A copy of an adopted extension still names the first record; adopting it re-ties it.
    zweiter.addErweiterung(*erster.listeErweiterungen().front());
    EXPECT_EQ(zweiter.listeErweiterungen().front()->getPlugin(), &zweiter);
    // Tying the second copy to zweiter must not change the pointer in the copy that erster holds.
    EXPECT_EQ(erster.listeErweiterungen().front()->getPlugin(), &erster);
}

TEST(PluginExtensions, ProvidesListsCoveringServiceTypesOnly) {
    TestRecord record("nirgends/noltcheck.so");
    record.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(2021)));
    // A period built from -1 and -1 matches every year asked for below, so this extension appears
    // in the answers for both 2021 and 2022.
    record.addErweiterung(NOlTValidierungsServiceErweiterung(Unterfallart(10), zeitraum(-1, -1)));
    NOlTVerarbeitungsinformationserweiterung verarbeitung;
    // This covers exactly the pair asked for first, yet its type must not appear in the answer.
    verarbeitung.fuegeAnwendungsfallHinzu("V", "D", Unterfallart(10), zeitraum(2021));
    record.addErweiterung(verarbeitung);
    NOlTDruckvorlagenServiceErweiterung druck;
    druck.addUnterstuetzteUnterfallArt(Unterfallart(10), zeitraum(2022));
    record.addErweiterung(druck);

    RecordingLogger logger;
    // The answer has one entry for each matching extension, not for each type, so two check
    // extensions give the same type twice.
    EXPECT_EQ(record.providesUnterfallartUndVeranlagungszeitraum(Unterfallart(10), zeitraum(2021)),
              (std::list<tag_erweiterung_typ>{NOLT_CHECK_SERVICE_ERWEITERUNG,
                                              NOLT_CHECK_SERVICE_ERWEITERUNG}));
    // For 2022 the first check extension drops out because it covers only 2021. The one with the
    // open period and the druck extension remain.
    EXPECT_EQ(record.providesUnterfallartUndVeranlagungszeitraum(Unterfallart(10), zeitraum(2022)),
              (std::list<tag_erweiterung_typ>{NOLT_CHECK_SERVICE_ERWEITERUNG,
                                              NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG}));
    EXPECT_TRUE(record.providesUnterfallartUndVeranlagungszeitraum(Unterfallart(12), zeitraum(2021))
                    .empty());
    // Leaving out the processing information is normal and must not be reported as a failed cast.
    EXPECT_TRUE(logger.texts(4).empty());
}

TEST(PluginExtensions, ReportsAnExtensionOfAnUnexpectedClass) {
    TestRecord record("nirgends/noltcheck.so");
    record.addErweiterung(FremdeErweiterung());
    RecordingLogger logger;
    // An extension whose class does not fit its type is logged and skipped; the query goes on
    // without an exception.
    EXPECT_TRUE(record.providesUnterfallartUndVeranlagungszeitraum(Unterfallart(10), zeitraum(2021))
                    .empty());
    EXPECT_EQ(logger.texts(4),
              std::vector<std::string>{"Cast auf UfaVzServiceErweiterung fehlgeschlagen"});
}

TEST(PluginExtensions, RecordWithoutExtensions) {
    const TestRecord record("nirgends/noltcheck.so");
    EXPECT_TRUE(record.listeErweiterungen().empty());
    EXPECT_TRUE(
        record.providesUnterfallartUndVeranlagungszeitraum(UFA_NICHT_GESETZT, VZ_NICHT_GESETZT)
            .empty());
    const std::string text = record.toString();
    const std::string ende = "\nErweiterungen:\n";
    // Guards the subtraction below: with a shorter text the unsigned difference would wrap around
    // and substr would throw. The text must end right after the heading, with no count lines.
    ASSERT_GE(text.size(), ende.size());
    EXPECT_EQ(text.substr(text.size() - ende.size()), ende);
}
