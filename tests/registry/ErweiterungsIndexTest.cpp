// The registry's index on its own: numbered and named case types in one table, names of one to
// three bytes and long ones lowered piece by piece, churn with the compaction of the names, the
// flag of an extension whose class does not fit its type, undo, and the seeded hash, which names
// chosen to collide under a fixed hash cannot defeat.
#include <noltplugin/registry/ErweiterungsIndex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include <noltplugin/domain/LowerCase.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>

namespace {

constexpr tag_erweiterung_typ kCheck = NOLT_CHECK_SERVICE_ERWEITERUNG;
constexpr std::int32_t kJahr = 2023;

// Extensions whose addresses the index files; it never looks into them.
class Extensions {
  public:
    NOlTErweiterung* next() {
        made.emplace_back(Unterfallart(1), Veranlagungszeitraum());
        return &made.back();
    }

  private:
    std::deque<NOlTValidierungsServiceErweiterung> made;
};

NOlTErweiterung* found(const ErweiterungsIndex& index, const Unterfallart& unterfallart,
                       const std::int32_t jahr = kJahr) {
    const ErweiterungsIndex::Fall fall(index, unterfallart);
    return index.finde(kCheck, jahr, fall).erweiterung;
}

void file(ErweiterungsIndex& index, const Unterfallart& unterfallart, NOlTErweiterung* erweiterung,
          const bool passt = true) {
    const ErweiterungsIndex::Fall fall(index, unterfallart);
    index.fuegeEin(kCheck, kJahr, fall, erweiterung, passt);
}

bool remove(ErweiterungsIndex& index, const Unterfallart& unterfallart) {
    const ErweiterungsIndex::Fall fall(index, unterfallart);
    return index.entferne(kCheck, kJahr, fall, nullptr);
}

std::string lowered(const ErweiterungsIndex::Eintrag& eintrag) {
    return eintrag.benannt ? std::string(eintrag.name, eintrag.nameLaenge)
                           : std::to_string(eintrag.nummer);
}

}  // namespace

TEST(ErweiterungsIndex, NamesOfOneToThreeBytesAreFiledAndFoundByTheirLoweredBytes) {
    // Each group holds spellings of one lowered name; every group is a key of its own. Among
    // them: names that differ only in their middle byte, a two-byte letter, and the capital
    // sharp s, whose three bytes lower to the two of U+00DF.
    const std::vector<std::vector<std::string>> groups = {{"a", "A"},
                                                          {"b"},
                                                          {"+"},
                                                          {"ab", "AB", "aB", "Ab"},
                                                          {"ba"},
                                                          {"abc", "ABC", "aBc"},
                                                          {"axc", "AXC"},
                                                          {"acb"},
                                                          {"\xC3\xA4", "\xC3\x84"},
                                                          {"\xC3\x9F", "\xE1\xBA\x9E"},
                                                          {"\xE2\x82\xAC"},
                                                          {"a\xC3\xA4", "A\xC3\x84"}};
    ErweiterungsIndex index;
    Extensions extensions;
    std::vector<NOlTErweiterung*> filed;
    for (const auto& group : groups) {
        ASSERT_EQ(Unterfallart(group.front()).getNummer(), Unterfallart::KEINE_NUMMER);
        filed.push_back(extensions.next());
        file(index, Unterfallart(group.front()), filed.back());
    }
    // A number beside them: 1 and the name "1" would be the same case type.
    NOlTErweiterung* const number = extensions.next();
    file(index, Unterfallart(7), number);
    ASSERT_EQ(index.size(), groups.size() + 1);
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (const std::string& spelling : groups[g]) {
            EXPECT_EQ(found(index, Unterfallart(spelling)), filed[g]) << spelling;
        }
    }
    EXPECT_EQ(found(index, Unterfallart(7)), number);
    EXPECT_EQ(found(index, Unterfallart("7")), number);
    for (const char* const missing : {"c", "abd", "xbc", "bc", "", "\xC3\xA5", "\xC3", "aa"}) {
        EXPECT_EQ(found(index, Unterfallart(missing)), nullptr) << missing;
    }
    // The listing shows the lowered names in byte order after the numbers.
    std::vector<std::string> listed;
    for (const ErweiterungsIndex::Eintrag& eintrag : index.geordnet()) {
        listed.push_back(lowered(eintrag));
    }
    EXPECT_EQ(listed,
              (std::vector<std::string>{"7", "+", "a", "ab", "abc", "acb", "axc", "a\xC3\xA4", "b",
                                        "ba", "\xC3\x9F", "\xC3\xA4", "\xE2\x82\xAC"}));
}

TEST(ErweiterungsIndex, LongNamesLoweredPieceByPieceAreFoundAfterTheTableGrew) {
    // Names longer than the lookup's buffer are lowered and hashed in pieces, which must give
    // what the table computes from the whole lowered name when it grows. Two-byte letters fall on
    // every byte position around the pieces' ends.
    ErweiterungsIndex index;
    Extensions extensions;
    std::vector<std::pair<std::string, NOlTErweiterung*>> names;
    for (std::size_t length = 250; length < 270; ++length) {
        for (std::size_t shift = 0; shift < 3; ++shift) {
            std::string name(shift, 'x');
            while (name.size() + 2 <= length) {
                name += "\xC3\x84";  // A with diaeresis, lowered to a with diaeresis
            }
            name.resize(length, 'Q');
            name += std::to_string(length * 10 + shift);
            names.emplace_back(name, extensions.next());
            file(index, Unterfallart(name), names.back().second);
        }
    }
    ASSERT_GT(index.plaetze(), 16u);
    for (const auto& [name, erweiterung] : names) {
        EXPECT_EQ(found(index, Unterfallart(nolt::util::toLowerUtf8(name))), erweiterung)
            << name.size();
        EXPECT_EQ(found(index, Unterfallart(name)), erweiterung) << name.size();
    }
}

TEST(ErweiterungsIndex, ChurnOfNamesIsCompactedAndEveryLiveNameStaysFound) {
    ErweiterungsIndex index;
    Extensions extensions;
    std::vector<std::pair<std::string, NOlTErweiterung*>> live;
    std::mt19937 random(11);
    std::size_t serial = 0;
    for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500; ++i) {
            const std::string name =
                "Fallart_" + std::string(random() % 40, 'N') + "_" + std::to_string(serial++);
            live.emplace_back(name, extensions.next());
            file(index, Unterfallart(name), live.back().second);
        }
        // Most of them go again, in no particular order.
        std::shuffle(live.begin(), live.end(), random);
        while (live.size() > 100) {
            ASSERT_TRUE(remove(index, Unterfallart(live.back().first)));
            live.pop_back();
        }
        ASSERT_GT(index.freieNamensBytes(), 0u);
        const std::size_t vorher = index.namensBytes();
        index.verdichte();
        // Compaction keeps exactly the bytes of the live names.
        std::size_t liveBytes = 0;
        for (const auto& entry : live) {
            liveBytes += entry.first.size();
        }
        if (vorher - liveBytes >= 4096) {
            EXPECT_EQ(index.freieNamensBytes(), 0u) << round;
            EXPECT_EQ(index.namensBytes(), liveBytes) << round;
        }
        for (const auto& [name, erweiterung] : live) {
            ASSERT_EQ(found(index, Unterfallart(name)), erweiterung) << round << " " << name;
        }
    }
    // At most 600 live keys: one doubling past the 1,024 slots they would fill to 7/8 with the
    // removed ones, and no more.
    EXPECT_LE(index.plaetze(), 2048u);
    // The last removal gives everything back.
    for (const auto& entry : live) {
        ASSERT_TRUE(remove(index, Unterfallart(entry.first)));
    }
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.plaetze(), 0u);
    EXPECT_EQ(index.namensBytes(), 0u);
}

TEST(ErweiterungsIndex, AKeyWhoseClassDoesNotFitItsTypeIsFoundButNotAsItsClass) {
    ErweiterungsIndex index;
    Extensions extensions;
    NOlTErweiterung* const fremd = extensions.next();
    NOlTErweiterung* const passend = extensions.next();
    const Unterfallart unterfallart("Fremdart");
    const ErweiterungsIndex::Fall fall(index, unterfallart);
    std::vector<ErweiterungsIndex::Vermerk> vermerke;
    const std::size_t marke = index.namensMarke();
    vermerke.push_back(index.fuegeEin(kCheck, kJahr, fall, fremd, false));
    ErweiterungsIndex::Treffer treffer = index.finde(kCheck, kJahr, fall);
    EXPECT_EQ(treffer.erweiterung, fremd);
    EXPECT_FALSE(treffer.passt);
    EXPECT_FALSE(index.geordnet().front().passt);
    // The same key taken by an extension that fits, then given back.
    vermerke.push_back(index.ersetze(kCheck, kJahr, fall, passend, true));
    treffer = index.finde(kCheck, kJahr, fall);
    EXPECT_EQ(treffer.erweiterung, passend);
    EXPECT_TRUE(treffer.passt);
    index.undo({vermerke.back()}, index.namensMarke());
    treffer = index.finde(kCheck, kJahr, fall);
    EXPECT_EQ(treffer.erweiterung, fremd);
    EXPECT_FALSE(treffer.passt);
    // Undoing the filing itself leaves nothing, names included.
    index.undo({vermerke.front()}, marke);
    EXPECT_EQ(index.finde(kCheck, kJahr, fall).erweiterung, nullptr);
    EXPECT_TRUE(index.empty());
    EXPECT_EQ(index.namensBytes(), marke);
}

TEST(ErweiterungsIndex, UndoGoesBackOverGrowthReplacementsAndNames) {
    ErweiterungsIndex index;
    Extensions extensions;
    for (std::int32_t i = 0; i < 20; ++i) {
        file(index, Unterfallart("Vorher_" + std::to_string(i)), extensions.next());
        file(index, Unterfallart(i), extensions.next());
    }
    const std::vector<ErweiterungsIndex::Eintrag> vorher = index.geordnet();
    std::vector<std::pair<std::string, NOlTErweiterung*>> vorherText;
    for (const ErweiterungsIndex::Eintrag& eintrag : vorher) {
        vorherText.emplace_back(lowered(eintrag), eintrag.erweiterung);
    }
    const std::size_t marke = index.namensMarke();
    std::vector<ErweiterungsIndex::Vermerk> vermerke;
    for (std::int32_t i = 0; i < 500; ++i) {
        const Unterfallart neu("Neu_" + std::to_string(i));
        const ErweiterungsIndex::Fall fall(index, neu);
        vermerke.push_back(index.fuegeEin(kCheck, kJahr, fall, extensions.next(), true));
        if (i < 20) {
            const Unterfallart alt(i);
            const ErweiterungsIndex::Fall altFall(index, alt);
            vermerke.push_back(
                index.ersetze(kCheck, kJahr, altFall, extensions.next(), i % 2 == 0));
        }
    }
    ASSERT_EQ(index.size(), 540u);
    index.undo(vermerke, marke);
    std::vector<std::pair<std::string, NOlTErweiterung*>> nachherText;
    for (const ErweiterungsIndex::Eintrag& eintrag : index.geordnet()) {
        nachherText.emplace_back(lowered(eintrag), eintrag.erweiterung);
    }
    EXPECT_EQ(nachherText, vorherText);
    EXPECT_EQ(index.namensBytes(), marke);
}

TEST(ErweiterungsIndex, TheHashDependsOnTheSeedsAndTheProcessDrewSeedsOfItsOwn) {
    ErweiterungsIndex::Saat eins{};
    ErweiterungsIndex::Saat zwei{};
    for (std::uint64_t i = 0; i < 6; ++i) {
        eins.wort[i] = 0x1234567890ABCDEFULL * (i + 1);
        zwei.wort[i] = eins.wort[i] ^ (0x100ULL << i);
    }
    const ErweiterungsIndex a(eins);
    const ErweiterungsIndex b(eins);
    const ErweiterungsIndex c(zwei);
    for (const Unterfallart& unterfallart : {Unterfallart(10), Unterfallart("Fallart")}) {
        const ErweiterungsIndex::Fall fa(a, unterfallart);
        const ErweiterungsIndex::Fall fb(b, unterfallart);
        const ErweiterungsIndex::Fall fc(c, unterfallart);
        EXPECT_EQ(a.hashVon(kCheck, kJahr, fa), b.hashVon(kCheck, kJahr, fb));
        EXPECT_NE(a.hashVon(kCheck, kJahr, fa), c.hashVon(kCheck, kJahr, fc));
        EXPECT_NE(a.hashVon(kCheck, kJahr, fa), a.hashVon(kCheck, kJahr + 1, fa));
    }
    // The process's seeds are drawn, not fixed: six different words.
    const ErweiterungsIndex::Saat& prozess = ErweiterungsIndex::prozessSaat();
    for (int i = 0; i < 6; ++i) {
        for (int j = i + 1; j < 6; ++j) {
            EXPECT_NE(prozess.wort[i], prozess.wort[j]);
        }
    }
}

namespace {

// The hash of a lowered name under an unseeded multiply-and-shift over eight-byte words, which
// anyone can invert, as the registry once used: given any first word, the second word that
// brings the hash to a chosen value follows.
constexpr std::uint64_t kFaktor = 0x9E3779B97F4A7C15ULL;

std::uint64_t step(const std::uint64_t h, const std::uint64_t w) {
    const std::uint64_t x = (h ^ w) * kFaktor;
    return x ^ (x >> 31);
}

// Sixteen-byte names that all reach the same state after their second word, so the fixed hash
// gives them one value.
std::vector<std::string> collidingNames(const std::size_t count) {
    std::vector<std::string> names;
    const std::uint64_t target = 0x6E616D656E616D65ULL;
    for (std::uint64_t serial = 0; names.size() < count; ++serial) {
        char first[8];
        std::uint64_t rest = serial;
        for (char& c : first) {
            c = static_cast<char>('a' + rest % 26);
            rest /= 26;
        }
        std::uint64_t w1 = 0;
        std::memcpy(&w1, first, 8);
        // step(step(0, w1), w2) == step(target, 0) when step(0, w1) ^ w2 == target.
        const std::uint64_t w2 = step(0, w1) ^ target;
        std::string name(first, 8);
        name.append(reinterpret_cast<const char*>(&w2), 8);
        if (name.find('\0') != std::string::npos || nolt::util::toLowerUtf8(name) != name ||
            Unterfallart(name).getNummer() != Unterfallart::KEINE_NUMMER) {
            continue;
        }
        names.push_back(name);
    }
    return names;
}

}  // namespace

TEST(ErweiterungsIndex, NamesChosenToCollideUnderAFixedHashSpreadOverTheTable) {
    const std::vector<std::string> names = collidingNames(3000);
    ErweiterungsIndex index;
    Extensions extensions;
    for (const std::string& name : names) {
        file(index, Unterfallart(name), extensions.next());
    }
    ASSERT_EQ(index.size(), names.size());
    // Under the fixed hash every search would read all 375 groups the names fill; seeded, a
    // search reads about as many as for any other keys at this load.
    std::size_t groups = 0;
    std::size_t longest = 0;
    for (const std::string& name : names) {
        const ErweiterungsIndex::Fall fall(index, Unterfallart(name));
        const std::size_t length = index.suchlaenge(kCheck, kJahr + 1, fall);
        groups += length;
        longest = std::max(longest, length);
        ASSERT_NE(index.finde(kCheck, kJahr, fall).erweiterung, nullptr);
    }
    EXPECT_LT(static_cast<double>(groups) / static_cast<double>(names.size()), 3.0);
    EXPECT_LT(longest, 40u);
}
