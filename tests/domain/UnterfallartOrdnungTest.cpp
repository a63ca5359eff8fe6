// UnterfallartOrdnung: a strict order over numbered and named case types together, equal exactly
// where Unterfallart's equality is, and a map keyed by it keeps every case type once whatever the
// order of insertion.
#include <noltplugin/domain/UnterfallartOrdnung.h>

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <vector>

#include "fixtures/registry/MixedCaseTypes.h"

namespace {

using nolt::test::gemischteUnterfallarten;
using nolt::test::rotation;

// The table, its other spellings, the case types close to it, and a few more of each kind.
std::vector<Unterfallart> alle() {
    // Both spellings of each table entry go in, so the list holds pairs that are equal without
    // being the same object. Without them the zero result would hardly be tested beyond a value
    // against itself.
    std::vector<Unterfallart> ergebnis = nolt::test::fremdeUnterfallarten();
    for (const auto& eintrag : gemischteUnterfallarten()) {
        ergebnis.push_back(eintrag.wert);
        ergebnis.push_back(eintrag.andereSchreibung);
    }
    // Edge values: both ends of the 32-bit range, the empty text, the same letter in two cases, a
    // signed number text ("+5" reads as 5) and a lone sign, which is no number. The minimum is
    // written as a subtraction because 2147483648 does not fit an int literal.
    for (const Unterfallart& u :
         {Unterfallart(-2147483647 - 1), Unterfallart(2147483647), Unterfallart(0),
          Unterfallart(""), Unterfallart("a"), Unterfallart("A"), Unterfallart("\xE1\xBA\x9E"),
          Unterfallart("ß"), UFA_NICHT_GESETZT, Unterfallart("NOTSET"), Unterfallart("+5"),
          Unterfallart("-")}) {
        ergebnis.push_back(u);
    }
    return ergebnis;
}

TEST(UnterfallartOrdnung, TheCaseTypesOwnLessThanIsCyclic) {
    // Why containers need the named order.
    const Unterfallart neun(9), zehn(10), fuenfX("5x");
    // 9 and 10 compare as numbers. Against "5x", which has no number, the texts decide: '1' sorts
    // before '5', and '5' before '9'. That closes the circle 9 < 10 < "5x" < 9.
    EXPECT_TRUE(neun < zehn);
    EXPECT_TRUE(zehn < fuenfX);
    EXPECT_TRUE(fuenfX < neun);
    const UnterfallartOrdnung vor;
    // Numbers come before names here, so "5x" is last and the circle is broken.
    EXPECT_TRUE(vor(neun, zehn));
    EXPECT_TRUE(vor(zehn, fuenfX));
    EXPECT_TRUE(vor(neun, fuenfX));
}

TEST(UnterfallartOrdnung, IsAStrictOrderEqualExactlyWhereTheCaseTypesAre) {
    const std::vector<Unterfallart> werte = alle();
    for (const Unterfallart& a : werte) {
        for (const Unterfallart& b : werte) {
            const int ab = UnterfallartOrdnung::vergleiche(a, b);
            // Swapping the arguments must flip the sign exactly. For a value against itself this
            // leaves only 0.
            ASSERT_EQ(ab, -UnterfallartOrdnung::vergleiche(b, a))
                << a.getText() << " " << b.getText();
            ASSERT_EQ(ab == 0, a == b) << a.getText() << " " << b.getText();
            // A numbered type against a named one is settled by kind alone, whatever the texts
            // are. Within one kind the result must be the same as compare gives.
            if (a.hatNummer() != b.hatNummer()) {
                ASSERT_EQ(ab, a.hatNummer() ? -1 : 1) << a.getText() << " " << b.getText();
            } else {
                ASSERT_EQ(ab, a.compare(b)) << a.getText() << " " << b.getText();
            }
            // Transitivity: a before b and b before c must put a before c, the very rule the case
            // type's own less-than breaks. The work grows with the cube of the list, so additions
            // to alle() cost more than they seem to.
            for (const Unterfallart& c : werte) {
                if (ab < 0 && UnterfallartOrdnung::vergleiche(b, c) < 0) {
                    ASSERT_LT(UnterfallartOrdnung::vergleiche(a, c), 0)
                        << a.getText() << " " << b.getText() << " " << c.getText();
                }
            }
        }
    }
}

TEST(UnterfallartOrdnung, KeysAMapThatHoldsEveryCaseTypeOnceInAnyOrder) {
    const auto tabelle = gemischteUnterfallarten();
    for (std::size_t r = 0; r < tabelle.size(); ++r) {
        std::map<Unterfallart, std::size_t, UnterfallartOrdnung> karte;
        for (const Unterfallart& u : rotation(r)) {
            karte.emplace(u, karte.size());
        }
        for (const auto& eintrag : tabelle) {
            // The other spelling is an equivalent key, so emplace must refuse it and the 99 never
            // gets into the map.
            EXPECT_FALSE(karte.emplace(eintrag.andereSchreibung, 99).second)
                << r << " " << eintrag.andereSchreibung.getText();
        }
        ASSERT_EQ(karte.size(), tabelle.size()) << r;
        for (const auto& eintrag : tabelle) {
            const auto gefunden = karte.find(eintrag.andereSchreibung);
            ASSERT_NE(gefunden, karte.end()) << r << " " << eintrag.wert.getText();
            // A refused emplace leaves the stored key alone, so the entry still shows the spelling
            // that was inserted first.
            EXPECT_EQ(gefunden->first.getText(), eintrag.wert.getText());
        }
        for (const Unterfallart& fremd : nolt::test::fremdeUnterfallarten()) {
            EXPECT_EQ(karte.count(fremd), 0u) << r << " " << fremd.getText();
        }
        // Numbers first, by value.
        EXPECT_EQ(karte.begin()->first.getNummer(), -7) << r;
        // The fifth key has the text "-99": that value counts as no number, so it stands among the
        // named types behind the numbers.
        EXPECT_EQ(std::next(karte.begin(), 4)->first.getText(), "-99") << r;
    }
}

}  // namespace
