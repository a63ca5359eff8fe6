// The texts of the scanner: the request and the report lines of its channel, where a line without
// the request's marker is not the scanner's, and the cache file, which is dropped whole on the
// first thing that does not parse and stays small and bounded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <noltplugin/scanner/PruefKanal.h>
#include <noltplugin/scanner/PruefurteilListe.h>

namespace nolt {
namespace test {
namespace {

// Both directions of the channel are written out and parsed again, so writer and reader are held
// to each other and not to a fixed text. A change to the line format has to be made on both sides
// at once.
TEST(ScannerChannel, RequestsAndReportLinesReadBackAsWritten) {
    PruefKanal::Anfrage anfrage;
    anfrage.marke = "m4rke";
    anfrage.dienste = true;
    // The blank and the percent sign matter here: blanks separate the fields of a line and a
    // percent sign begins an escape, so both must come back as plain characters of the path.
    anfrage.kandidaten = {"/a b/noltcheck.so", "C:\\\\x\\n%y\\x01\\x7F\\xC3\\xBC"};
    const std::optional<PruefKanal::Anfrage> gelesen =
        PruefKanal::liesAnfrage(PruefKanal::schreibeAnfrage(anfrage));
    ASSERT_TRUE(gelesen);
    EXPECT_EQ(gelesen->marke, anfrage.marke);
    EXPECT_TRUE(gelesen->dienste);
    EXPECT_EQ(gelesen->kandidaten, anfrage.kandidaten);

    // One message for each kind sets just the fields that kind is about. The loop below still
    // compares the others, so a field that is not carried has to come back with its default, such
    // as an empty version for beginn.
    std::vector<PruefKanal::Meldung> meldungen(6);
    meldungen[0].art = PruefKanal::Art::hallo;
    meldungen[0].version = "38.4.2.0-2023.38.4.2";
    meldungen[0].bits = 64;
    meldungen[1].art = PruefKanal::Art::beginn;
    meldungen[1].index = 12;
    meldungen[2].art = PruefKanal::Art::stufe;
    meldungen[2].index = 12;
    meldungen[2].stufe = "dienst 1 nolt_plugin_get_check_service";
    meldungen[3].art = PruefKanal::Art::dienst;
    meldungen[3].dienst.typ = 2;
    meldungen[3].dienst.fabrik = "fabrik";
    // The line break in this text has to be masked. Written raw, it would end the report early and
    // leave the rest as a second line.
    meldungen[3].dienst.fehler = "Fehler mit\nZeilenende";
    meldungen[4].art = PruefKanal::Art::urteil;
    meldungen[4].geladen = true;
    meldungen[5].art = PruefKanal::Art::fertig;
    for (const PruefKanal::Meldung& meldung : meldungen) {
        std::string zeile = PruefKanal::schreibe("m4rke", meldung);
        ASSERT_EQ(zeile.back(), '\n');
        // The reader takes a line without its terminator. With that one removed, no other newline
        // may be left in the text.
        zeile.pop_back();
        EXPECT_EQ(zeile.find('\n'), std::string::npos);
        const std::optional<PruefKanal::Meldung> gelesen = PruefKanal::lies(zeile, "m4rke");
        ASSERT_TRUE(gelesen) << zeile;
        EXPECT_EQ(gelesen->art, meldung.art);
        EXPECT_EQ(gelesen->index, meldung.index);
        EXPECT_EQ(gelesen->version, meldung.version);
        EXPECT_EQ(gelesen->stufe, meldung.stufe);
        EXPECT_EQ(gelesen->dienst.fabrik, meldung.dienst.fabrik);
        EXPECT_EQ(gelesen->dienst.fehler, meldung.dienst.fehler);
        EXPECT_EQ(gelesen->geladen, meldung.geladen);
        // Another marker, or none: not the scanner's line.
        EXPECT_FALSE(PruefKanal::lies(zeile, "andere"));
    }
}

TEST(ScannerChannel, MalformedLinesAreNotTaken) {
    // Marker and reader agree on "m" here, so a refusal must come from the rest of the line: a
    // missing or surplus field, a word for a number, a negative index, 99999999999, which is
    // beyond 32 bits, G as a hex digit, or a doubled blank.
    for (const char* zeile : {"", "m", "m urteil", "m urteil x geladen", "m urteil 1 vielleicht",
                              "m urteil 1 geladen x", "m beginn -1", "m beginn 99999999999",
                              "m stufe 1 %G0", "m stufe 1", "m hallo v", "m dienst 1 2 f 2 -",
                              "m fertig x", "m  fertig", "m unbekannt 1"}) {
        EXPECT_FALSE(PruefKanal::lies(zeile, "m")) << zeile;
    }
    // In turn: no text, no marker, another format number, a candidate without a path, and a
    // request without its closing ende, as a cut-off transfer would leave it.
    for (const char* anfrage :
         {"", "noltplugin-pruefung 1\nende\n", "noltplugin-pruefung 2\nmarke m\nende\n",
          "noltplugin-pruefung 1\nmarke m\nkandidat\nende\n",
          "noltplugin-pruefung 1\nmarke m\nkandidat /x\n"}) {
        EXPECT_FALSE(PruefKanal::liesAnfrage(anfrage)) << anfrage;
    }
}

PruefurteilListe::Eintrag eintrag(const std::string& pfad, const std::int64_t zeit,
                                  const Pruefurteil::Art art) {
    PruefurteilListe::Eintrag e;
    e.pfad = pfad;
    e.datei.volume = 65024;
    e.datei.file = 5432389;
    e.datei.size = 360976;
    // This value is above 2^53 and the next one is negative, so a detour through a double or an
    // unsigned type would show up as a changed entry.
    e.datei.modified = 1798223992913271262;
    e.datei.changed = -1798223992913295647;
    e.zeit = zeit;
    e.urteil.art = art;
    // 0xC0000005 is 3221225477, more than a signed 32-bit number holds, so the code has to pass
    // through the text without being narrowed.
    e.urteil.code = art == Pruefurteil::Art::haengt ? 10000 : 0xC0000005;
    // An inconspicuous verdict has an empty stage and description, which makes the cache line
    // prove that empty fields survive too.
    e.urteil.stufe = art == Pruefurteil::Art::unauffaellig ? "" : "nolt_plugin_initialize";
    e.urteil.beschreibung =
        art == Pruefurteil::Art::unauffaellig ? "" : "exception 0xC0000005 (access violation)";
    return e;
}

TEST(ScannerCache, EntriesReadBackAsWrittenAndCostLittleBesideTheirPath) {
    const std::vector<PruefurteilListe::Eintrag> eintraege = {
        eintrag("/plugins/noltcheck.so", 1798224144, Pruefurteil::Art::unauffaellig),
        eintrag("Z:\\Programme\\mit Leer zeichen\\noltdruck.dll", 1798224145,
                Pruefurteil::Art::absturz),
        eintrag("/x/noltlohn.so", 1798224146, Pruefurteil::Art::haengt),
        eintrag("/x/noltbilanz.so", 1798224147, Pruefurteil::Art::beendet)};
    const std::string text = PruefurteilListe::schreibe("38.4.2.0-2023.38.4.2", 64, eintraege);
    std::vector<PruefurteilListe::Eintrag> gelesen;
    std::string fehler;
    ASSERT_TRUE(PruefurteilListe::lies(text, "38.4.2.0-2023.38.4.2", 64, gelesen, fehler))
        << fehler;
    ASSERT_EQ(gelesen.size(), eintraege.size());
    // Entries start after the header line and are expected one to a line, in the order they were
    // passed in.
    std::size_t zeilenBeginn = text.find('\n') + 1;
    for (std::size_t i = 0; i < eintraege.size(); ++i) {
        EXPECT_EQ(gelesen[i].pfad, eintraege[i].pfad);
        EXPECT_EQ(gelesen[i].datei, eintraege[i].datei);
        EXPECT_EQ(gelesen[i].zeit, eintraege[i].zeit);
        EXPECT_EQ(gelesen[i].urteil.art, eintraege[i].urteil.art);
        EXPECT_EQ(gelesen[i].urteil.code, eintraege[i].urteil.code);
        EXPECT_EQ(gelesen[i].urteil.stufe, eintraege[i].urteil.stufe);
        EXPECT_EQ(gelesen[i].urteil.beschreibung, eintraege[i].urteil.beschreibung);
        const std::size_t zeilenEnde = text.find('\n', zeilenBeginn);
        const std::size_t laenge = zeilenEnde + 1 - zeilenBeginn;
        // The path counts in its masked form, as it stands in the line. A masked path of 21
        // characters allows a line of 221, newline included. Were the line shorter than the path,
        // the unsigned difference would wrap to a huge value and fail.
        EXPECT_LE(laenge - PruefKanal::maskiere(eintraege[i].pfad).size(), 200u);
        zeilenBeginn = zeilenEnde + 1;
    }
    // Another version or word size is no cache of this framework's.
    EXPECT_FALSE(PruefurteilListe::lies(text, "38.4.2.1-2023.38.4.2", 64, gelesen, fehler));
    EXPECT_FALSE(PruefurteilListe::lies(text, "38.4.2.0-2023.38.4.2", 32, gelesen, fehler));
    // The list still held four entries from the successful read, so a refused text must also empty
    // the caller's list.
    EXPECT_TRUE(gelesen.empty());
}

TEST(ScannerCache, TheNewestOfEachPathStayAndBeyondTheCapTheOldestGo) {
    std::vector<PruefurteilListe::Eintrag> eintraege;
    for (std::size_t i = 0; i < PruefurteilListe::kHoechstens + 50; ++i) {
        eintraege.push_back(eintrag("/p/" + std::to_string(i), static_cast<std::int64_t>(1000 + i),
                                    Pruefurteil::Art::unauffaellig));
    }
    // Appended last but older than the 1007 of the first /p/7: time decides between duplicates,
    // not position.
    eintraege.push_back(eintrag("/p/7", 5, Pruefurteil::Art::absturz));
    // This is a duplicate only if the loop reached 9999, which needs a cap of at least 9950. The
    // expected front depends on that.
    eintraege.push_back(eintrag("/p/9999", 99999, Pruefurteil::Art::absturz));
    // Duplicates have to go before the cut. The cap plus 52 entries hold the cap plus 50 paths, so
    // /p/0 to /p/49 are dropped. Cutting first would drop 52 entries, /p/50 among them.
    PruefurteilListe::begrenze(eintraege);
    ASSERT_EQ(eintraege.size(), PruefurteilListe::kHoechstens);
    // Oldest first; the 50 oldest paths are gone, /p/9999 is there once with its newer verdict.
    EXPECT_EQ(eintraege.front().pfad, "/p/50");
    // The time 99999 is later than the loop's last, 1049 plus the cap, as long as the cap stays
    // below 98950.
    EXPECT_EQ(eintraege.back().pfad, "/p/9999");
    EXPECT_EQ(eintraege.back().urteil.art, Pruefurteil::Art::absturz);
    std::size_t neunNeun = 0;
    for (const PruefurteilListe::Eintrag& e : eintraege) {
        neunNeun += e.pfad == "/p/9999" ? 1 : 0;
        EXPECT_NE(e.pfad, "/p/7");
    }
    EXPECT_EQ(neunNeun, 1u);
}

}  // namespace
}  // namespace test
}  // namespace nolt
