// The well-known case types and text constants: values, order and how they compare.
#include <noltplugin/domain/NoltKonstanten.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Each row points at the header's own constant instead of holding a copy, so the checks read the
// object that other code uses. A nummer of -99 marks a constant whose text is not a number.
struct Expected {
    const Unterfallart* constant;
    std::int32_t nummer;
    const char* text;
};

// The constants in their order in the header.
const std::vector<Expected> kConstants = {
    {&UFA_ANTRAEGE_RECHTE_LOESCHEN, -99, "AntraegeRechteLoeschen"},
    {&UFA_ANTRAEGE_UND_RECHTE, -99, "AntraegeUndRechte"},
    {&UFA_BILANZ_5_0, -99, "Bilanz_5_0"},
    {&UFA_BILANZ_5_1, -99, "Bilanz_5_1"},
    {&UFA_BILANZ_5_2, -99, "Bilanz_5_2"},
    {&UFA_SPEZ_RECHT_ANTRAG, -99, "SpezRechtAntrag"},
    {&UFA_SPEZ_RECHT_FREISCHALTUNG, -99, "SpezRechtFreischaltung"},
    {&UFA_SPEZ_RECHT_LISTE, -99, "SpezRechtListe"},
    {&UFA_SPEZ_RECHT_STORNO, -99, "SpezRechtStorno"},
    {&UFA_MIRVAK_VA_ST_DATEN, -99, "MirvakVaStDaten"},
    {&UFA_DUE_ABMELDEN, -99, "DUeAbmelden"},
    {&UFA_DUE_ANMELDEN, -99, "DUeAnmelden"},
    {&UFA_DUE_UMMELDEN, -99, "DUeUmmelden"},
    {&UFA_MIRVAK_LOHN2_DATEN, -99, "MirvakLohn2Daten"},
    {&UFA_MIRVAK_ERKLAERUNG_DATEN, -99, "MirvakErklaerungDaten"},
    {&UFA_MIRVAK_KMV_DATEN, -99, "MirvakKMVDaten"},
    {&UFA_ABRUFCODE_ANTRAG, -99, "AbrufcodeAntrag"},
    {&UFA_ABRUFCODE_STORNO, -99, "AbrufcodeStorno"},
    {&UFA_ZUWENDUNGSBESTAETIGUNG, -99, "Zuwendungsbestaetigung"},
    {&UFA_12, 12, "12"},
    {&UFA_13, 13, "13"},
    {&UFA_10, 10, "10"},
    {&UFA_77, 77, "77"},
    {&UFA_91, 91, "91"},
    {&UFA_92, 92, "92"},
    {&UFA_95, 95, "95"},
    {&UFA_90, 90, "90"},
    {&UFA_20, 20, "20"},
    {&UFA_21, 21, "21"},
    {&UFA_KAP_EST_A, -99, "KapEStA"},
    {&UFA_KAP_EST_INV_STG, -99, "KapEStInvStG"},
    {&UFA_KONTOABFRAGE, -99, "Kontoabfrage"},
    {&UFA_31, 31, "31"},
    {&UFA_32, 32, "32"},
    {&UFA_33, 33, "33"},
    {&UFA_30, 30, "30"},
    {&UFA_LOHNERSATZLEISTUNG, -99, "Lohnersatzleistung"},
    {&UFA_64, 64, "64"},
    {&UFA_LSTB, -99, "LSTB"},
    {&UFA_PROTOKOLL_ANFORDERUNG, -99, "ProtokollAnforderung"},
    {&UFA_REGISTRIERUNG, -99, "Registrierung"},
    {&UFA_50, 50, "50"},
    {&UFA_57, 57, "57"},
    {&UFA_58, 58, "58"},
    {&UFA_ZMDO, -99, "ZMDO"},
};

TEST(NoltKonstanten, HaveTheirValues) {
    // An ASSERT, so a row added or dropped stops the test here before the per-kind count below is
    // compared. A new constant needs a row in the table, this total raised by one and, if it is a
    // named one, the 27 below as well.
    ASSERT_EQ(kConstants.size(), 45u);
    int fromText = 0;
    for (const Expected& e : kConstants) {
        EXPECT_EQ(e.constant->getNummer(), e.nummer) << e.text;
        EXPECT_EQ(e.constant->getText(), e.text);
        // Counts the named rows: 27 of the 45 carry -99, which leaves 18 numbered ones.
        fromText += e.nummer == -99 ? 1 : 0;
    }
    EXPECT_EQ(fromText, 27);
}

TEST(NoltKonstanten, AreAllDifferentValues) {
    // Starting j at i + 1 visits each unordered pair once, 45 * 44 / 2 = 990 in all, and never
    // compares a constant with itself. The named constants share the number -99, so between two of
    // them only the lower-cased text can make the difference.
    for (std::size_t i = 0; i < kConstants.size(); ++i) {
        for (std::size_t j = i + 1; j < kConstants.size(); ++j) {
            EXPECT_NE(*kConstants[i].constant, *kConstants[j].constant)
                << kConstants[i].text << " / " << kConstants[j].text;
        }
    }
}

TEST(NoltKonstanten, CompareLikeCaseTypesMadeByHand) {
    EXPECT_EQ(UFA_90, Unterfallart(90));
    EXPECT_EQ(UFA_90.getText(), "90");
    // The constant's text is "Bilanz_5_0". Neither side has a number, so the texts are compared in
    // lower case and both spellings below are equal to it.
    EXPECT_EQ(UFA_BILANZ_5_0, Unterfallart("BILANZ_5_0"));
    EXPECT_EQ(UFA_BILANZ_5_0, Unterfallart("bilanz_5_0"));
    EXPECT_NE(UFA_BILANZ_5_0, UFA_BILANZ_5_1);
}

TEST(NoltKonstanten, TextConstants) {
    EXPECT_STREQ(VZ_UNABHAENGIG, "VZ_UNABHAENGIG");
    // The length is checked first, so a failure here tells a missing or extra character apart from
    // a wrong one in the next check.
    ASSERT_EQ(std::strlen(TRIM_ZEICHEN), 4u);
    EXPECT_EQ(std::string(TRIM_ZEICHEN), std::string(" \t\r\n"));
}

}  // namespace
