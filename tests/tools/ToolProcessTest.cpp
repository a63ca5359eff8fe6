// Runs the built host tool over temporary plugin trees made of copies of the sample plugins and
// checks its answers, its JSON and its exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <noltplugin/common/Bundesland.h>
#include <noltplugin/common/BundeslandInfo.h>
#include <noltplugin/common/DruckSteuerNummer.h>
#include <noltplugin/registry/ErweiterungsSchluessel.h>

#include "ToolRun.h"
#include "fixtures/registry/MixedCaseTypes.h"
#include "testkit/TempDir.h"

namespace {

using nolt::test::runTool;
using nolt::test::TempDir;
using nolt::test::ToolResult;

// getenv returns null for an unset variable, and building a std::string from null is undefined, so
// unset becomes the empty string. Callers cannot tell an unset variable from an empty one.
std::string environment(const char* name) {
    const char* const value = std::getenv(name);
    return value != nullptr ? value : "";
}

const std::string& toolPath() {
    // Read from the environment on the first call and kept until the process ends, so the returned
    // reference stays valid.
    static const std::string path = environment("NOLT_TOOL");
    return path;
}

// The directory is read anew at each call. With NOLT_SAMPLE_DIR unset the result is a bare file
// name, which is looked up in the working directory.
std::filesystem::path samplePlugin(const std::string& stem) {
    return std::filesystem::path(environment("NOLT_SAMPLE_DIR")) / (stem + ".so");
}

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// A tree with the three sample plugins, one of them three levels down, a file under a plugin
// name that is no library, and a library under a name that is not a plugin name.
class ToolOverSampleTree : public ::testing::Test {
  protected:
    // A failed ASSERT here makes GoogleTest skip the test body, so no test starts an empty program
    // name. The directory a/b/c has to exist before the copy into it, because copy_file creates no
    // parent directories.
    void SetUp() override {
        ASSERT_FALSE(toolPath().empty()) << "NOLT_TOOL is not set";
        copy("noltcheck", tree.path() / "noltcheck.so");
        copy("noltverarbeitung", tree.path() / "noltverarbeitung.so");
        tree.makeDirectory("a/b/c");
        copy("noltdruck", tree.path() / "a/b/c/noltdruck.so");
        // Kept as text because the tests look for this exact path in the tool's output. It has to
        // be spelled as the tool spells it, in canonical form.
        junk = tree.writeFile("noltlohn.so", "no library at all").string();
        copy("noltcheck", tree.path() / "notaplugin.so");
    }

    // copy_file throws when the source is missing or the target already exists, so each target
    // name can be used once per tree.
    void copy(const std::string& stem, const std::filesystem::path& to) const {
        std::filesystem::copy_file(samplePlugin(stem), to);
    }

    // Puts the tree in front of the subcommand: {"list"} becomes --dir, the tree's path, list. The
    // vector is taken by value, so the caller's list stays as it was.
    ToolResult run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--dir", tree.text()});
        return runTool(toolPath(), arguments);
    }

    // The child gets --dir, the tree, --json and then the arguments. Standard error must be empty,
    // so calls that turn on logging go through run instead. The exit code is not looked at here;
    // output that is no JSON makes parse throw, which fails the test.
    nlohmann::json runJson(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), "--json");
        const ToolResult result = run(arguments);
        EXPECT_TRUE(result.err.empty()) << result.err;
        return nlohmann::json::parse(result.out);
    }

    // GoogleTest builds a new fixture object for each test, so no test sees files another one left
    // in its tree.
    TempDir tree;
    std::string junk;
};

TEST_F(ToolOverSampleTree, ListShowsEveryCandidateWithItsOutcome) {
    const ToolResult result = run({"list"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The outcome is padded to a column of 12 characters: "loaded" with six spaces, "not loaded"
    // with two.
    EXPECT_TRUE(contains(result.out, "loaded      noltcheck  product version 38, 4, 2, 0"));
    EXPECT_TRUE(contains(result.out, "loaded      noltdruck"));
    EXPECT_TRUE(contains(result.out, "not loaded  " + junk + "\n    reason: "));
    // The four are noltcheck, noltverarbeitung, noltdruck and the junk noltlohn; notaplugin.so is
    // not counted.
    EXPECT_TRUE(contains(result.out, "4 candidates, 3 loaded, 1 not loaded"));
    // A library under another name is no candidate; list names it apart.
    EXPECT_FALSE(contains(result.out, "loaded      notaplugin"));
    EXPECT_TRUE(contains(result.out, "  " + (tree.path() / "notaplugin.so").string() +
                                         "\n    hint: not a plugin name"));

    const nlohmann::json json = runJson({"list"});
    ASSERT_EQ(json["candidates"].size(), 4u);
    int loaded = 0;
    for (const nlohmann::json& candidate : json["candidates"]) {
        if (candidate["loaded"].get<bool>()) {
            ++loaded;
            EXPECT_EQ(candidate["productVersion"], "38, 4, 2, 0");
            EXPECT_FALSE(candidate["extensions"].empty());
        } else {
            EXPECT_EQ(candidate["path"], junk);
            // The loader's own message, with its kind in front.
            EXPECT_TRUE(contains(candidate["reason"].get<std::string>(), "_FEHLER: "))
                << candidate["reason"];
        }
    }
    // Four candidates were asserted above, so three loaded ones mean that the else branch ran
    // exactly once, for the junk file.
    EXPECT_EQ(loaded, 3);
}

TEST_F(ToolOverSampleTree, ListCountsExtensionsPerType) {
    const nlohmann::json json = runJson({"list"});
    for (const nlohmann::json& candidate : json["candidates"]) {
        // value() supplies an empty name when a candidate carries none; operator[] on a const
        // object must not be used with a missing key.
        if (candidate.value("name", "") == "noltcheck") {
            EXPECT_EQ(candidate["extensions"]["NOLT_CHECK_SERVICE_ERWEITERUNG"], 1);
            EXPECT_EQ(candidate["extensions"]["NOLT_UFA_DATEN_SERVICE_ERWEITERUNG"], 1);
        }
    }
}

TEST_F(ToolOverSampleTree, ShowPrintsEachPluginsTextForm) {
    const ToolResult result = run({"show"});
    // The junk library in the tree does not change the exit code: a candidate that cannot be
    // loaded is no failure of show.
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(contains(result.out, "== noltcheck\nTyp: 1\nProduktVersion: 38, 4, 2, 0\n"));
    EXPECT_TRUE(contains(result.out,
                         "Erweiterungen:\nNOLT_CHECK_SERVICE_ERWEITERUNG: 1\n"
                         "NOLT_UFA_DATEN_SERVICE_ERWEITERUNG: 1\n"));
    EXPECT_TRUE(contains(result.out, "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG: 1\n"));
}

// Two case types over four years give 8 service keys, one case type over four years gives 4, and
// the two periods of druck give 2, so 14 in all. Processing keys are listed in an array of their
// own.
TEST_F(ToolOverSampleTree, KeysNameTheHolderOfEveryKey) {
    const nlohmann::json json = runJson({"keys"});
    // check: case types 10 and 12, 2021 to 2024; feldinfo: 10, 2021 to 2024; druck: 10 under the
    // not-set period and 2024.
    EXPECT_EQ(json["serviceKeys"].size(), 8u + 4u + 2u);
    // Without this flag the loop would also pass if the key were absent. Year 0 is how the not-set
    // period appears in the JSON.
    bool notSetDruck = false;
    for (const nlohmann::json& key : json["serviceKeys"]) {
        if (key["type"] == "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG" && key["year"] == 0) {
            notSetDruck = true;
            EXPECT_EQ(key["plugin"], "noltdruck");
        }
    }
    EXPECT_TRUE(notSetDruck);
    // ASSERT rather than EXPECT, because element 0 is read next and indexing a const array out of
    // range is undefined.
    ASSERT_EQ(json["processingKeys"].size(), 3u);
    EXPECT_EQ(json["processingKeys"][0]["verfahren"], "NoltErklaerung");
    EXPECT_EQ(json["processingKeys"][0]["plugin"], "noltverarbeitung");
}

// One question to find and its expected answer. The fields plugin and fallback are compared only
// when exitCode is 0; in the other rows they are mere fillers.
struct FindCase {
    std::vector<std::string> arguments;
    int exitCode;
    std::string plugin;
    bool fallback;
};

// A type can be given by name or number: "1" reaches check and "8" reaches druck. For druck, 2024
// is filed and answers directly, 2023 is not and falls back to the not-set period, and year 0 asks
// for that period itself, so it counts as no fallback. Where no not-set key is filed, as for check
// in 2020, nothing is found. The spelling of --datenart matters: "ESt" is served, "est" is not.
TEST_F(ToolOverSampleTree, FindSaysWhoServesAndWhenTheFallbackWasUsed) {
    const std::vector<FindCase> cases = {
        {{"check", "10", "2023"}, 0, "noltcheck", false},
        {{"1", "12", "2021"}, 0, "noltcheck", false},
        {{"feldinfo", "10", "2024"}, 0, "noltcheck", false},
        {{"druck", "10", "2024"}, 0, "noltdruck", false},
        {{"druck", "10", "2023"}, 0, "noltdruck", true},
        {{"8", "10", "0"}, 0, "noltdruck", false},
        {{"verarbeitung", "10", "2023", "--verfahren", "NoltErklaerung", "--datenart", "ESt"},
         0,
         "noltverarbeitung",
         false},
        {{"verarbeitung", "10", "2030", "--verfahren", "NoltErklaerung", "--datenart", "ESt"},
         0,
         "noltverarbeitung",
         true},
        {{"verarbeitung", "10", "2023", "--verfahren", "NoltErklaerung", "--datenart", "est"},
         1,
         "",
         false},
        {{"check", "10", "2020"}, 1, "", false},
        {{"feldinfo", "12", "2023"}, 1, "", false},
        {{"druck", "12", "2023"}, 1, "", false},
    };
    for (const FindCase& c : cases) {
        std::vector<std::string> arguments = {"--json", "find"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ToolResult result = run(arguments);
        // Reads the first three words, so every row needs at least type, case type and year.
        SCOPED_TRACE(c.arguments[0] + " " + c.arguments[1] + " " + c.arguments[2]);
        ASSERT_EQ(result.exitCode, c.exitCode) << result.err;
        // Parsed for exit code 1 as well: a question nobody serves is still answered in JSON on
        // standard output.
        const nlohmann::json json = nlohmann::json::parse(result.out);
        EXPECT_EQ(json["found"].get<bool>(), c.exitCode == 0);
        if (c.exitCode == 0) {
            EXPECT_EQ(json["extension"]["plugin"], c.plugin);
            EXPECT_EQ(json["fallback"].get<bool>(), c.fallback);
        }
    }
    const ToolResult text = run({"find", "druck", "10", "2023"});
    EXPECT_TRUE(contains(text.out, "through the not-set period fallback")) << text.out;
}

TEST_F(ToolOverSampleTree, ServiceLoadsTheLibraryForTheObjectAndUnloadsItAfterwards) {
    // The log lines go to standard error, which is why run is used here and not runJson.
    const ToolResult result = run({"--log", "2", "service", "check", "10", "2023"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string library = (tree.path() / "noltcheck.so").string();
    // The three lines follow one service object: the status goes from 0 to 2 to 3 and the use
    // count from 0 to 1 and back to 0.
    EXPECT_TRUE(contains(result.out, "before:   library not loaded, status 0, use count 0\n"));
    EXPECT_TRUE(contains(result.out, "in use:   library loaded, status 2, use count 1\n"));
    EXPECT_TRUE(contains(result.out, "released: library not loaded, status 3, use count 0\n"));
    // Each find gives the first position of a message in the captured log, so comparing positions
    // compares the order in which the messages were written.
    const std::size_t load = result.err.find("[2] Plugin: Lade Bibliothek: " + library);
    const std::size_t onLoad = result.err.find("noltcheck: Ladefunktion aufgerufen");
    const std::size_t unload = result.err.find("[2] Plugin: Entlade Bibliothek: " + library);
    const std::size_t onUnload = result.err.find("noltcheck: Entladefunktion aufgerufen");
    ASSERT_NE(load, std::string::npos) << result.err;
    ASSERT_NE(unload, std::string::npos) << result.err;
    EXPECT_LT(load, onLoad);
    EXPECT_LT(onLoad, unload);
    EXPECT_LT(unload, onUnload);
    // A missing message has position npos, the largest value, so the comparison with unload above
    // would pass without it. Hence this separate check; load and unload were asserted before the
    // comparisons.
    EXPECT_NE(onUnload, std::string::npos);
}

TEST_F(ToolOverSampleTree, ServiceOfEveryKindAsksItsObjectAndGivesItBack) {
    // The druck row asks for 2022, which is not filed, so a service object is also obtained
    // through the fallback.
    const std::vector<std::vector<std::string>> cases = {
        {"check", "12", "2022"},
        {"feldinfo", "10", "2021"},
        {"druck", "10", "2022"},
        {"verarbeitung", "10", "2024", "--verfahren", "NoltErklaerung", "--datenart", "ESt"}};
    // answers[i] is the JSON field expected for cases[i], so both lists must keep the same length
    // and order.
    const std::vector<std::string> answers = {"rules", "fields", "templates", "information"};
    for (std::size_t i = 0; i < cases.size(); ++i) {
        std::vector<std::string> arguments = {"service"};
        arguments.insert(arguments.end(), cases[i].begin(), cases[i].end());
        const nlohmann::json json = runJson(arguments);
        SCOPED_TRACE(cases[i][0]);
        EXPECT_TRUE(json["service"].contains(answers[i])) << json.dump();
        EXPECT_TRUE(json["inUse"]["libraryLoaded"].get<bool>());
        EXPECT_FALSE(json["released"]["libraryLoaded"].get<bool>());
        EXPECT_EQ(json["released"]["useCount"], 0);
        EXPECT_EQ(json["inUse"]["statusName"], "GELADEN");
        EXPECT_EQ(json["released"]["statusName"], "ENTLADEN");
    }
    // Nothing served is an answer, not a usage error: exit code 1, with the sentence on standard
    // output.
    const ToolResult missing = run({"service", "check", "99", "2023"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(contains(missing.out, "No extension serves check 99 2023"));
}

TEST_F(ToolOverSampleTree, BadArgumentsEndWithOneLineAndExitCodeTwo) {
    const std::string missingDir = (tree.path() / "does-not-exist").string();
    // These go to runTool without the fixture's --dir, so the empty row really is a call without
    // arguments. The rows cover malformed numbers, unknown types, a case type too large for 32
    // bits, missing or surplus words, options that are required for verarbeitung but refused for
    // check, and log levels and timeouts out of range.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"bogus"},
        {"find", "check", "10", "20x3"},
        {"find", "check", "10", "-5"},
        {"find", "check", "10", "123456"},
        {"find", "chek", "10", "2023"},
        {"service", "99", "10", "2023"},
        {"find", "check", "99999999999", "2023"},
        {"find", "check", "10"},
        {"find", "verarbeitung", "10", "2023"},
        {"find", "check", "10", "2023", "--verfahren", "x"},
        {"--log", "9", "list"},
        {"stnr", "123"},
        {"stnr"},
        {"list", "extra"},
        {"--log", "verbose", "states"},
        {"probe", "--timeout", "0"},
        {"probe", "--timeout", "soon"},
        {"list", "--isolated", "--timeout", "-1"},
        {"probe-candidate"},
    };
    for (const std::vector<std::string>& arguments : cases) {
        std::string shown;
        for (const std::string& a : arguments) {
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        const ToolResult result = runTool(toolPath(), arguments);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_TRUE(result.out.empty()) << result.out;
        // Has to stop the test here: for an empty string size() - 1 wraps around to npos, which is
        // also what find returns, so the one-line check below would pass.
        ASSERT_FALSE(result.err.empty());
        // rfind with start position 0 can match only at the beginning, so this tests the prefix.
        EXPECT_EQ(result.err.rfind("nolt-plugins: ", 0), 0u) << result.err;
        // The first line break must be the last character, so there is exactly one line. For
        // "nolt-plugins: x\n", 16 characters long, it is found at 15.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << result.err;
    }
    // The subcommand is valid here, so the directory alone causes the error, and the message is
    // compared in full.
    const ToolResult noDir = runTool(toolPath(), {"--dir", missingDir, "list"});
    EXPECT_EQ(noDir.exitCode, 2);
    EXPECT_TRUE(noDir.out.empty());
    EXPECT_EQ(noDir.err, "nolt-plugins: --dir '" + missingDir + "' is not a directory\n");
}

// The registry fixture whose check, field-info and print-template services cover numbered and
// named case types mixed, every rotation of them in a year of its own, under a plugin name.
class ToolOverMixedCaseTypes : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(toolPath().empty()) << "NOLT_TOOL is not set";
        // Copied under the name noltcheck.so because discovery considers only files with a plugin
        // name.
        std::filesystem::copy_file(environment("NOLT_MIXED_FIXTURE"), tree.path() / "noltcheck.so");
    }

    nlohmann::json runJson(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--json", "--dir", tree.text()});
        const ToolResult result = runTool(toolPath(), arguments);
        EXPECT_TRUE(result.err.empty()) << result.err;
        return nlohmann::json::parse(result.out);
    }

    TempDir tree;
};

TEST_F(ToolOverMixedCaseTypes, KeysListEveryFiledKeyOnceInTheRegistrysOrder) {
    const auto tabelle = nolt::test::gemischteUnterfallarten();
    const std::map<std::string, tag_erweiterung_typ> typen = {
        {"NOLT_CHECK_SERVICE_ERWEITERUNG", NOLT_CHECK_SERVICE_ERWEITERUNG},
        {"NOLT_UFA_DATEN_SERVICE_ERWEITERUNG", NOLT_UFA_DATEN_SERVICE_ERWEITERUNG},
        {"NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG", NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG}};
    // Held by value, since the object returned by runJson is gone at the end of this statement.
    const nlohmann::json keys = runJson({"keys"})["serviceKeys"];
    // There is one year for each rotation and as many rotations as table entries, so the table
    // size counts twice. A table of 4 entries would give 3 * 4 * 4 = 48 keys.
    ASSERT_EQ(keys.size(), typen.size() * tabelle.size() * tabelle.size());
    std::vector<ErweiterungsSchluessel> gelistet;
    for (const nlohmann::json& key : keys) {
        // Turns each printed key back into a registry key, so that the registry's own Ordnung can
        // judge the list. An unknown type name makes at() throw and the test fail.
        gelistet.emplace_back(
            typen.at(key["type"].get<std::string>()),
            Unterfallart(key["caseType"].get<std::string>()),
            Veranlagungszeitraum(0, key["year"].get<std::int32_t>(), 0, 0, 0, "", 0));
    }
    // Strictly ascending: no key twice, and every one of the expected keys is then there once.
    for (std::size_t i = 1; i < gelistet.size(); ++i) {
        EXPECT_TRUE(ErweiterungsSchluessel::Ordnung()(gelistet[i - 1], gelistet[i]))
            << keys[i - 1].dump() << " before " << keys[i].dump();
    }
    for (const auto& [name, typ] : typen) {
        for (std::size_t r = 0; r < tabelle.size(); ++r) {
            for (const auto& eintrag : tabelle) {
                // Rotation r is filed under the year 2000 + r. The key is built from
                // andereSchreibung, so it is found only if Ordnung ranks that spelling equal to
                // the printed one.
                const ErweiterungsSchluessel erwartet(
                    typ, eintrag.andereSchreibung,
                    Veranlagungszeitraum(0, 2000 + static_cast<std::int32_t>(r), 0, 0, 0, "", 0));
                // binary_search needs a list sorted by the same Ordnung, which the loop above has
                // checked.
                EXPECT_TRUE(std::binary_search(gelistet.begin(), gelistet.end(), erwartet,
                                               ErweiterungsSchluessel::Ordnung()))
                    << name << " " << eintrag.wert.getText() << " " << r;
            }
        }
    }
}

TEST_F(ToolOverMixedCaseTypes, FindSaysAFiledKeyServedWithoutTheFallback) {
    // The check services of each year met the case types in the order of one rotation; every
    // case type in the years of the first and the last (each question is a process start).
    const auto tabelle = nolt::test::gemischteUnterfallarten();
    for (const std::size_t r : {std::size_t{0}, tabelle.size() - 1}) {
        for (const auto& eintrag : tabelle) {
            const std::vector<std::string> frage = {"check", eintrag.andereSchreibung.getText(),
                                                    std::to_string(2000 + r)};
            SCOPED_TRACE(frage[1] + " " + frage[2]);
            const nlohmann::json json = runJson({"find", frage[0], frage[1], frage[2]});
            // Stops before the fields of the extension are read, which need not be there when
            // nothing was found.
            ASSERT_TRUE(json["found"].get<bool>());
            EXPECT_EQ(json["extension"]["plugin"], "noltcheck");
            EXPECT_FALSE(json["fallback"].get<bool>());
        }
    }
    // The year lies outside those filed, and the fixture has no key for the not-set period, so the
    // fallback finds nothing either.
    EXPECT_FALSE(runJson({"find", "druck", "10", "2100"})["found"].get<bool>());
}

TEST(ToolWithoutPlugins, HelpListsTheSubcommands) {
    // Help needs no --dir and goes to standard output with exit code 0, unlike a call without
    // arguments, which ends with 2.
    const ToolResult help = runTool(toolPath(), {"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* command :
         {"list", "show", "keys", "find", "service", "states", "stnr", "version", "--json"}) {
        EXPECT_TRUE(contains(help.out, command)) << command;
    }
    const ToolResult findHelp = runTool(toolPath(), {"find", "--help"});
    EXPECT_EQ(findHelp.exitCode, 0);
    EXPECT_TRUE(contains(findHelp.out, "TYPE CASETYPE YEAR"));
}

TEST(ToolWithoutPlugins, StatesAndTaxNumbersComeFromTheMasterData) {
    const ToolResult states = runTool(toolPath(), {"--json", "states"});
    ASSERT_EQ(states.exitCode, 0);
    const nlohmann::json table = nlohmann::json::parse(states.out)["states"];
    // The expected rows come from the library inside this test process, and the tool's rows must
    // match them one by one in the same order.
    const auto& rows = nolt::noltplugin::common::Bundesland::getBundeslandTabelle();
    ASSERT_EQ(table.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(table[i]["landesNr"], rows[i].landesNr);
        EXPECT_EQ(table[i]["kurzName"], rows[i].kurzName);
    }
    // All have 13 digits. The zeros are accepted too, whereas "123" is refused as a bad argument.
    const std::vector<std::string> numbers = {"2893081508152", "9198011310010", "5133081508159",
                                              "0000000000000"};
    std::vector<std::string> arguments = {"--json", "stnr"};
    arguments.insert(arguments.end(), numbers.begin(), numbers.end());
    const ToolResult stnr = runTool(toolPath(), arguments);
    ASSERT_EQ(stnr.exitCode, 0) << stnr.err;
    const nlohmann::json printed = nlohmann::json::parse(stnr.out)["numbers"];
    ASSERT_EQ(printed.size(), numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        // The expected text comes from the library's own function, so the tool must print its
        // result unchanged.
        EXPECT_EQ(printed[i]["printed"],
                  nolt::noltplugin::common::getDruckSteuerNummer(numbers[i]));
    }
}

TEST(ToolWithoutPlugins, VersionNamesTheFrameworkLibrary) {
    const ToolResult result = runTool(toolPath(), {"--json", "version"});
    ASSERT_EQ(result.exitCode, 0);
    const nlohmann::json json = nlohmann::json::parse(result.out);
    EXPECT_EQ(json["name"], "noltplugin");
    EXPECT_EQ(json["productVersion"], "38, 4, 2, 0");
    // Only the file name is compared, since the directory depends on where the library was built
    // or installed.
    EXPECT_TRUE(contains(json["library"].get<std::string>(), "libnoltplugin.so"));
}

}  // namespace
