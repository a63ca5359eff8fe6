// Runs the built host tool over temporary trees of real fixture libraries and checks how it
// answers "why is my plugin not used?": the isolated probe of plugins that crash, exit or hang,
// the framework's reasons with the tool's hints, library files whose names discovery passes
// over, key conflicts, valid JSON whatever bytes a path holds, and the command line. Runs on both
// legs; the cases whose logic does not depend on the platform run on Linux only, since every
// tool start under Wine costs a good part of a second.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "ToolRun.h"
#include "testkit/ElfSurgery.h"
#include "testkit/FileSystemTestTools.h"
#include "testkit/LibrarySuffix.h"
#include "testkit/NativeStyle.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempDir.h"
#include "testkit/UnprivilegedRun.h"

namespace nolt {
namespace test {
namespace {

namespace fs = std::filesystem;

const std::string kSuffix = kLibrarySuffix;
constexpr char kLinuxOnly[] = "the same on both platforms; runs on the Linux leg";

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

std::string joined(const nlohmann::json& lines) {
    std::string text;
    for (const nlohmann::json& line : lines) {
        text += line.get<std::string>() + "\n";
    }
    return text;
}

// The entries of a list or probe answer by the leaf directory of their path ("d3/noltcheck.so"
// gives "d3").
std::map<std::string, nlohmann::json> byDirectory(const nlohmann::json& answer) {
    std::map<std::string, nlohmann::json> result;
    for (const nlohmann::json& entry : answer["candidates"]) {
        const std::string path = entry["path"].get<std::string>();
        result[fs::u8path(path).parent_path().filename().u8string()] = entry;
    }
    return result;
}

class ToolDiagnosis : public ::testing::Test {
  protected:
    // Copies a built library into the tree under a relative path (with / separators).
    fs::path install(const fs::path& library, const std::string& relative) const {
        const fs::path to = tree.path() / fs::u8path(relative);
        fs::create_directories(to.parent_path());
        fs::copy_file(library, to);
        return to;
    }
    static fs::path fixture(const std::string& variant) {
        return fs::u8path(NOLT_FIXTURE_DIR) / ("fixture_" + variant + kSuffix);
    }
    static fs::path hostile(const std::string& variant) {
        return fs::u8path(NOLT_HOSTILE_FIXTURE_DIR) / ("hostile_" + variant + kSuffix);
    }
    static fs::path sample(const std::string& stem) {
        return fs::u8path(NOLT_SAMPLE_DIR) / (stem + kSuffix);
    }

    // The build tree may lie below a directory that an unprivileged user cannot enter: such a
    // child runs a copy of the tool, which finds copies of its two libraries beside it through
    // LD_LIBRARY_PATH (UnprivilegedRun::searchLibrariesIn). The copy's path.
    static fs::path copyToolInto(const fs::path& directory) {
        const fs::path tool = directory / fs::path(NOLT_TOOL_FILE).filename();
        fs::copy_file(NOLT_TOOL_FILE, tool);
        fs::copy_file(fs::path(NOLT_TOOL_FILE).parent_path() / ("libnoltapi" + kSuffix),
                      directory / ("libnoltapi" + kSuffix));
        fs::copy_file(fs::path(NOLT_SAMPLE_DIR) / ("libnoltplugin" + kSuffix),
                      directory / ("libnoltplugin" + kSuffix));
        return tool;
    }

    ToolResult run(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"--dir", tree.path().u8string()});
        return runTool(NOLT_TOOL_FILE, arguments);
    }
    nlohmann::json runJson(std::vector<std::string> arguments, const int exitCode = 0) const {
        arguments.insert(arguments.begin(), "--json");
        const ToolResult result = run(arguments);
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        return nlohmann::json::parse(result.out);
    }

    TempDir tree;
};

// A plugin that crashes, exits or never returns in each of the three places takes only its own
// child process down; the good plugin and the file that is no library beside them are reported
// as list reports them.
TEST_F(ToolDiagnosis, ProbeReportsEveryCandidateWhateverItDoes) {
    const struct {
        const char* variant;
        const char* outcome;
        const char* stage;
    } cases[] = {
        {"crash_in_types", "crashed", "load"}, {"exit_in_types", "exited", "load"},
        {"hang_in_types", "hung", "load"},     {"crash_in_init", "crashed", "load"},
        {"exit_in_init", "exited", "load"},    {"hang_in_init", "hung", "load"},
        {"crash_in_load", "crashed", "use"},   {"exit_in_load", "exited", "use"},
        {"hang_in_load", "hung", "use"},
    };
    for (const auto& c : cases) {
        install(hostile(c.variant), std::string(c.variant) + "/noltcheck" + kSuffix);
    }
    install(sample("noltcheck"), "good/noltcheck" + kSuffix);
    tree.writeFile("text/noltdruck" + kSuffix, "no library\n");

    const nlohmann::json answer = runJson({"probe", "--timeout", "1"});
    const std::map<std::string, nlohmann::json> entries = byDirectory(answer);
    ASSERT_EQ(entries.size(), std::size(cases) + 2) << answer.dump(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const nlohmann::json& entry = entries.at(c.variant);
        EXPECT_EQ(entry["outcome"], c.outcome) << entry.dump(2);
        EXPECT_FALSE(entry["loaded"].get<bool>());
        EXPECT_EQ(entry["stage"].get<std::string>().rfind(c.stage, 0), 0u) << entry["stage"];
        const std::string outcome = c.outcome;
        if (outcome == "crashed") {
            // SIGSEGV, or the access violation of Windows.
            EXPECT_EQ(entry["code"], kWindows ? 0xC0000005u : 11u);
            EXPECT_TRUE(contains(entry["reason"], kWindows ? "0xC0000005" : "SIGSEGV"))
                << entry["reason"];
        } else if (outcome == "exited") {
            EXPECT_EQ(entry["status"], std::string(c.variant) == "exit_in_load" ? 0 : 3);
        } else {
            EXPECT_EQ(entry["timeoutSeconds"], 1.0);
            EXPECT_TRUE(contains(entry["reason"], "killed")) << entry["reason"];
        }
    }
    const nlohmann::json& good = entries.at("good");
    EXPECT_EQ(good["outcome"], "loaded");
    EXPECT_EQ(good["name"], "noltcheck");
    ASSERT_EQ(good["services"].size(), 2u);
    EXPECT_TRUE(good["services"][0]["object"].get<bool>());
    EXPECT_EQ(entries.at("text")["outcome"], "refused");
    EXPECT_EQ(entries.at("text")["kind"], "no library");
    EXPECT_EQ(answer["counts"],
              (nlohmann::json{
                  {"loaded", 1}, {"refused", 1}, {"crashed", 3}, {"exited", 3}, {"hung", 3}}));

    if (!kWindows) {
        const ToolResult text = run({"list", "--isolated", "--timeout", "0.5"});
        EXPECT_EQ(text.exitCode, 0) << text.err;
        EXPECT_TRUE(contains(text.out,
                             "11 candidates, each in a process of its own: 1 loaded, 1 "
                             "refused, 3 crashed, 3 exited, 3 hung"))
            << text.out;
        EXPECT_TRUE(contains(text.out, "crashed     " +
                                           (tree.path() / "crash_in_init/noltcheck.so").string() +
                                           "\n    reason: crashed with signal 11 (SIGSEGV) while "
                                           "loading it"))
            << text.out;
        EXPECT_TRUE(contains(text.out, "no answer within 0.5 s while using its check service"))
            << text.out;
    }
}

// list reads the scanner's verdicts as discovery made them, also when they were remembered, and
// forget has a candidate checked anew.
TEST_F(ToolDiagnosis, ListShowsTheScannersVerdictsAndForgetHasThemCheckedAnew) {
    if (kWindows) {
        GTEST_SKIP() << kLinuxOnly;
    }
    const TempDir cache;
    const ScopedEnvironment cacheDirectory("NOLTPLUGIN_CACHE_DIR", cache.text());
    const std::string crashing =
        install(hostile("crash_in_init"), "crash/noltcheck" + kSuffix).string();
    install(sample("noltcheck"), "good/noltcheck" + kSuffix);

    const auto first = byDirectory(runJson({"list"}));
    EXPECT_EQ(first.at("good")["outcome"], "loaded");
    const nlohmann::json& crashed = first.at("crash");
    EXPECT_EQ(crashed["outcome"], "crashed") << crashed.dump(2);
    EXPECT_EQ(crashed["kind"], "crashed");
    EXPECT_EQ(crashed["stage"], "load nolt_plugin_initialize");
    EXPECT_FALSE(crashed["remembered"].get<bool>());
    EXPECT_TRUE(contains(crashed["framework"],
                         "NOlTPluginManager: Plugin nicht geladen, seine "
                         "Pruefung im Pruefprozess ist abgestuerzt: "))
        << crashed.dump(2);

    const auto second = byDirectory(runJson({"list"}));
    EXPECT_TRUE(second.at("crash")["remembered"].get<bool>());
    EXPECT_TRUE(contains(joined(second.at("crash")["hints"]), "'nolt-plugins forget " + crashing))
        << second.at("crash").dump(2);

    const ToolResult forgot = run({"forget", crashing});
    EXPECT_EQ(forgot.exitCode, 0) << forgot.err;
    EXPECT_EQ(forgot.out,
              "Forgot the remembered verdict of " + crashing + ": the next start checks it anew\n");
    EXPECT_EQ(run({"forget", crashing}).exitCode, 1);
    EXPECT_FALSE(byDirectory(runJson({"list"})).at("crash")["remembered"].get<bool>());

    const nlohmann::json all = runJson({"forget"});
    EXPECT_EQ(all["forgotten"], 2);
    EXPECT_FALSE(fs::exists(fs::u8path(all["cacheFile"].get<std::string>())));
}

// Hosts that start at the same moment share the cache file: each replaces it whole, so none ever
// reads a part of another's, and what they judged stays readable.
TEST_F(ToolDiagnosis, HostsStartingAtOnceNeverCorruptTheCache) {
    if (kWindows) {
        GTEST_SKIP() << kLinuxOnly;
    }
    const TempDir cache;
    const ScopedEnvironment cacheDirectory("NOLTPLUGIN_CACHE_DIR", cache.text());
    constexpr int kHosts = 6;
    std::vector<std::unique_ptr<TempDir>> trees;
    for (int i = 0; i < kHosts; ++i) {
        trees.push_back(std::make_unique<TempDir>());
        const fs::path to = trees.back()->path() / ("noltcheck" + kSuffix);
        fs::copy_file(sample("noltcheck"), to);
    }
    for (int round = 0; round < 3; ++round) {
        std::vector<std::string> errors(kHosts);
        std::vector<std::thread> hosts;
        for (int i = 0; i < kHosts; ++i) {
            hosts.emplace_back([&, i] {
                const ToolResult result = runTool(
                    NOLT_TOOL_FILE, {"--log", "warning", "--dir", trees[i]->text(), "list"});
                errors[i] = std::to_string(result.exitCode) + " " + result.err;
            });
        }
        for (std::thread& host : hosts) {
            host.join();
        }
        for (const std::string& error : errors) {
            EXPECT_EQ(error, "0 ") << "round " << round;
        }
    }
    const ToolResult last = run({"--log", "warning", "list"});
    EXPECT_EQ(last.err, "");
}

// After each of the framework's German texts, the tool says in its own words what to change.
TEST_F(ToolDiagnosis, ListAddsHintsAfterTheFrameworksReasons) {
    const struct {
        fs::path library;
        const char* directory;
        const char* kind;
        std::string hint;
    } cases[] = {
        {fixture("types_1_2"), "types", "wrong plugin version",
         "listed the plugin interface versions 1, 2; the framework accepts version 1 only"},
        {fixture("version_38_4_2_1"), "version", "version mismatch",
         "plugins must carry the product version 38, 4, 2, 0 (the core version)"},
        {fixture("init_false"), "false", "init failed", "nolt_plugin_initialize returned false"},
        {fixture("init_missing"), "missing", "init failed",
         "the library does not export the initialisation function nolt_plugin_initialize"},
        {fixture("types_none"), "none", "no plugin version", "append NOLT_PLUGIN_VERSION_1 once"},
        {hostile("mangled_get_types"), "mangled", "no entry point",
         "only as the C++ symbol \"_ZN11misbehaving21nolt_plugin_get_types"},
    };
    for (const auto& c : cases) {
        install(c.library, std::string(c.directory) + "/noltcheck" + kSuffix);
    }
    install(hostile("mangled_factory"), "factory/noltcheck" + kSuffix);
    tree.writeFile("text/noltcheck" + kSuffix, "no library\n");

    const std::map<std::string, nlohmann::json> entries = byDirectory(runJson({"list"}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.directory);
        const nlohmann::json& entry = entries.at(c.directory);
        EXPECT_EQ(entry["outcome"], "refused");
        EXPECT_EQ(entry["kind"], c.kind);
        // The framework's own line comes first, unchanged.
        EXPECT_EQ(entry["reason"].get<std::string>().rfind("NOlTPluginManager: Plugin nicht "
                                                           "geladen: ",
                                                           0),
                  0u);
        EXPECT_TRUE(contains(joined(entry["hints"]), c.hint)) << entry.dump(2);
    }
    const nlohmann::json& factory = entries.at("factory");
    EXPECT_EQ(factory["outcome"], "loaded");
    EXPECT_TRUE(contains(joined(factory["hints"]),
                         "exports the check factory nolt_plugin_get_check_service only as the C++ "
                         "symbol \"_Z29nolt_plugin_get_check_servicev\": declare it extern \"C\""))
        << factory.dump(2);
    const nlohmann::json& text = entries.at("text");
    EXPECT_EQ(text["kind"], "no library");
    if (kWindows) {
        // The system's message names its file as %1; the hint fills it in.
        EXPECT_TRUE(contains(text["reason"], "%1")) << text["reason"];
        EXPECT_TRUE(contains(joined(text["hints"]), "text\\noltcheck.dll")) << text.dump(2);
    }
}

// The kinds and names of an entry's hints, from "hintDetails".
std::vector<std::pair<std::string, std::vector<std::string>>> hintKinds(
    const nlohmann::json& entry) {
    std::vector<std::pair<std::string, std::vector<std::string>>> kinds;
    for (const nlohmann::json& hint : entry.value("hintDetails", nlohmann::json::array())) {
        kinds.emplace_back(hint["kind"].get<std::string>(),
                           hint["names"].get<std::vector<std::string>>());
    }
    return kinds;
}

bool hasHint(const nlohmann::json& entry, const std::string& kind,
             const std::vector<std::string>& names) {
    const auto kinds = hintKinds(entry);
    return std::find(kinds.begin(), kinds.end(), std::make_pair(kind, names)) != kinds.end();
}

// The framework names what a library lacks to load: the dependency missing beside it, the word
// size it was built for; and the directories of the tree that others may write, for loaded
// plugins too.
TEST_F(ToolDiagnosis, ListNamesAMissingDependencyTheWordSizeAndWritableDirectories) {
    install(fixture("with_dependency"), "dependency/noltcheck" + kSuffix);
    const fs::path other = hostile("other_architecture");
    if (fs::exists(other)) {
        install(other, "other/noltdruck" + kSuffix);
    }
    install(sample("noltcheck"), "open/noltlohn" + kSuffix);
    std::string reason;
    ASSERT_TRUE(allowOthersToWrite(tree.path() / "open", reason)) << reason;

    const std::map<std::string, nlohmann::json> entries =
        byDirectory(runJson({"--log", "warning", "list"}));
    const std::string dependency = "fixture_dependency" + kSuffix;
    EXPECT_TRUE(hasHint(entries.at("dependency"), "dependency missing", {dependency}))
        << entries.at("dependency").dump(2);
    if (fs::exists(other)) {
        EXPECT_TRUE(hasHint(entries.at("other"), "word size", {kWindows ? "64" : "32"}))
            << entries.at("other").dump(2);
    }
    const std::string open = (tree.path() / "open").string();
    const nlohmann::json& loaded = entries.at("open");
    EXPECT_EQ(loaded["outcome"], "loaded");
    EXPECT_TRUE(hasHint(loaded, "insecure directory", {open})) << loaded.dump(2);
    EXPECT_TRUE(contains(joined(loaded["hints"]), "anyone who can write there can run code"));

    const ToolResult text = run({"--log", "warning", "list"});
    EXPECT_TRUE(contains(text.out, "    hint: the library needs " + dependency + ", which"))
        << text.out;
    EXPECT_TRUE(contains(text.err, "[3] NOlTPluginManager: Das Verzeichnis " + open +
                                       " ist nicht nur fuer seinen Eigentuemer beschreibbar"))
        << text.err;
    if (kWindows) {
        return;
    }
    // The probe's children read one file each; the directories are checked by the tool itself.
    const std::map<std::string, nlohmann::json> probed = byDirectory(runJson({"probe"}));
    EXPECT_TRUE(hasHint(probed.at("open"), "insecure directory", {open}))
        << probed.at("open").dump(2);
    EXPECT_TRUE(hasHint(probed.at("dependency"), "dependency missing", {dependency}))
        << probed.at("dependency").dump(2);
}

// A working plugin stripped of its section headers (as sstrip leaves it), one with a sparse tail
// of 6 GB and one whose 200,000 extra symbols all name one string of 64 KiB: the framework loads
// and serves each, and the tool reads their exports within its bounds, without a false hint.
TEST_F(ToolDiagnosis, OddlyBuiltPluginsThatWorkGetNoFalseHints) {
    if (kWindows) {
        GTEST_SKIP() << "64-bit ELF libraries are edited here";
    }
    std::ifstream in(sample("noltcheck"), std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string library = read.str();
    ASSERT_TRUE(elf::isElf64(library));
    std::string stripped = library;
    elf::stripSectionHeaders(stripped);
    tree.writeFile("stripped/noltcheck" + kSuffix, stripped);
    std::string forged = library;
    const std::string strings = std::string(1, '\0') + std::string(64 * 1024, 'n') + '\0';
    elf::appendSymbolTable(forged, strings, std::vector<std::uint32_t>(200000, 1));
    tree.writeFile("forged/noltcheck" + kSuffix, forged);
    const fs::path huge = install(sample("noltcheck"), "huge/noltcheck" + kSuffix);
    std::error_code failed;
    fs::resize_file(huge, std::uintmax_t{6} << 30U, failed);
    ASSERT_FALSE(failed) << failed.message();

    const std::map<std::string, nlohmann::json> entries = byDirectory(runJson({"list"}));
    for (const char* directory : {"stripped", "forged", "huge"}) {
        SCOPED_TRACE(directory);
        const nlohmann::json& entry = entries.at(directory);
        EXPECT_EQ(entry["outcome"], "loaded") << entry.dump(2);
        EXPECT_TRUE(entry["hints"].empty()) << entry.dump(2);
        const ToolResult used = runTool(
            NOLT_TOOL_FILE,
            {"--dir", (tree.path() / directory).string(), "service", "check", "10", "2023"});
        EXPECT_EQ(used.exitCode, 0) << used.out << used.err;
    }
}

// Texts from outside (a plugin's version texts, a directory's name, an argument) cannot clear
// the reader's terminal or print a line that reads like the framework's own; JSON keeps them.
TEST_F(ToolDiagnosis, TextOutputEscapesControlCharacters) {
    install(fixture("control_file_version"), "file/noltcheck" + kSuffix);
    install(fixture("control_product_version"), "product/noltdruck" + kSuffix);
    // Windows allows no control character in a file name.
    const std::string odd = "esc\x1b]0;title\x07\nNOlTPluginManager: x\xe2\x80\xae";
    if (!kWindows) {
        install(sample("noltcheck"), odd + "/noltlohn" + kSuffix);
    }
    for (const char* command : {"list", "show"}) {
        SCOPED_TRACE(command);
        const ToolResult text = run({command});
        EXPECT_EQ(text.exitCode, 0) << text.err;
        for (const char* raw : {"\x1b", "\x07", "\xe2\x80\xae"}) {
            EXPECT_FALSE(contains(text.out, raw)) << text.out;
        }
        std::istringstream lines(text.out);
        for (std::string line; std::getline(lines, line);) {
            EXPECT_NE(line.rfind("NOlTPluginManager", 0), 0u) << line;
            EXPECT_NE(line.rfind("[4]", 0), 0u) << line;
        }
        EXPECT_TRUE(contains(text.out, "2023\\x1B[2J\\x0ANOlTPluginManager: Plugin erfolgreich"))
            << text.out;
    }
    const ToolResult list = run({"list"});
    EXPECT_TRUE(contains(list.out, "38, 4, 2, 1\\x1B[2J\\x0A[4] NOlTPluginManager")) << list.out;
    if (!kWindows) {
        EXPECT_TRUE(contains(list.out, "esc\\x1B]0;title\\x07\\x0ANOlTPluginManager: x\\u202E/"))
            << list.out;
    }
    const std::map<std::string, nlohmann::json> entries = byDirectory(runJson({"list"}));
    EXPECT_EQ(entries.at("file")["fileVersion"],
              "2023\x1b[2J\nNOlTPluginManager: Plugin erfolgreich geladen");
    if (kWindows) {
        return;
    }
    const ToolResult bad = runTool(NOLT_TOOL_FILE, {"--dir", "no\x1b[2Jwhere", "list"});
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(contains(bad.err, "no\\x1B[2Jwhere")) << bad.err;
    EXPECT_FALSE(contains(bad.err, "\x1b")) << bad.err;
}

TEST_F(ToolDiagnosis, ListNamesTheLibraryFilesDiscoveryPassesOver) {
    if (kWindows) {
        GTEST_SKIP() << kLinuxOnly;
    }
    const fs::path good = fixture("good");
    const std::vector<std::string> accepted = {"noltcheck",        "noltfeldinfo", "noltdruck",
                                               "noltverarbeitung", "noltlohn",     "noltbilanz",
                                               "noltumsatz"};
    for (const std::string& stem : accepted) {
        install(good, "accepted/" + stem + kSuffix);
    }
    install(good, "mixed/NoltCheck.SO");
    const std::map<std::string, std::string> passedOver = {
        {"libnoltumsatz.so", "drop the \"lib\" prefix: name it noltumsatz.so"},
        {"noltumsatz.so.1", "drop the version suffix \".1\": name it noltumsatz.so"},
        {"libnoltcheck.so.2.0",
         "drop the \"lib\" prefix and the version suffix \".2.0\": name "
         "it noltcheck.so"},
        {"myplugin.so", "not a plugin name"},
        {"noltcheck2.so", "not a plugin name"}};
    for (const auto& [name, hint] : passedOver) {
        install(good, "other/" + name);
    }
    tree.writeFile("other/readme.txt", "not a library\n");

    const nlohmann::json answer = runJson({"list"});
    EXPECT_EQ(answer["candidates"].size(), accepted.size() + 1);
    for (const nlohmann::json& entry : answer["candidates"]) {
        EXPECT_EQ(entry["outcome"], "loaded") << entry.dump(2);
    }
    std::map<std::string, std::string> reported;
    for (const nlohmann::json& entry : answer["notCandidates"]) {
        reported[fs::path(entry["path"].get<std::string>()).filename().string()] =
            entry["hint"].get<std::string>();
    }
    ASSERT_EQ(reported.size(), passedOver.size()) << answer["notCandidates"].dump(2);
    for (const auto& [name, hint] : passedOver) {
        EXPECT_TRUE(contains(reported[name], hint)) << name << ": " << reported[name];
    }
    EXPECT_EQ(answer["acceptedNames"].size(), accepted.size());

    const ToolResult text = run({"list"});
    EXPECT_TRUE(contains(text.out, "Library files that discovery does not read")) << text.out;
    EXPECT_TRUE(contains(text.out,
                         "Accepted names, in any letter case: noltcheck.so, "
                         "noltfeldinfo.so"))
        << text.out;
}

// Two copies of the same plugins file the same keys at the same product version: the one read
// first holds each key, and keys and find name the other with the reason.
TEST_F(ToolDiagnosis, KeysAndFindNameThePluginsThatFiledTheSameKey) {
    install(sample("noltcheck"), "a/noltcheck" + kSuffix);
    install(sample("noltcheck"), "b/noltcheck" + kSuffix);
    install(sample("noltverarbeitung"), "a/noltverarbeitung" + kSuffix);
    install(sample("noltverarbeitung"), "b/noltverarbeitung" + kSuffix);
    install(sample("noltdruck"), "a/noltdruck" + kSuffix);

    const nlohmann::json keys = runJson({"keys"});
    bool sawCheck = false;
    for (const nlohmann::json& key : keys["serviceKeys"]) {
        const nlohmann::json& others = key["alsoFiledBy"];
        if (key["type"] == "NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG") {
            EXPECT_TRUE(others.empty()) << key.dump(2);
            continue;
        }
        ASSERT_EQ(others.size(), 1u) << key.dump(2);
        EXPECT_EQ(others[0]["plugin"], "noltcheck");
        EXPECT_TRUE(others[0]["byReadingOrder"].get<bool>());
        EXPECT_TRUE(contains(others[0]["reason"], "equal product version 38, 4, 2, 0, read later"))
            << others[0]["reason"];
        EXPECT_TRUE(contains(others[0]["reason"],
                             "order in which the file system lists the "
                             "directory"));
        sawCheck = sawCheck || key["type"] == "NOLT_CHECK_SERVICE_ERWEITERUNG";
    }
    EXPECT_TRUE(sawCheck);
    for (const nlohmann::json& key : keys["processingKeys"]) {
        ASSERT_EQ(key["alsoFiledBy"].size(), 1u) << key.dump(2);
        EXPECT_TRUE(contains(key["alsoFiledBy"][0]["reason"], "compare no versions"));
    }
    EXPECT_EQ(keys["conflicts"], 8 + 4 + 3);
    if (kWindows) {
        return;
    }

    const nlohmann::json found = runJson({"find", "check", "12", "2022"});
    ASSERT_EQ(found["alsoFiledBy"].size(), 1u) << found.dump(2);
    // The holder and the other are the two copies, in whichever order the walk read them.
    const std::string holder = found["extension"]["library"].get<std::string>();
    const std::string other = found["alsoFiledBy"][0]["library"].get<std::string>();
    EXPECT_NE(holder, other);
    const nlohmann::json list = runJson({"list"});
    std::vector<std::string> checkOrder;
    for (const nlohmann::json& entry : list["candidates"]) {
        if (entry["name"] == "noltcheck") {
            checkOrder.push_back(entry["path"].get<std::string>());
        }
    }
    EXPECT_EQ(checkOrder, (std::vector<std::string>{holder, other}));
    const ToolResult text = run({"find", "check", "12", "2022"});
    EXPECT_TRUE(contains(text.out, "    also filed by noltcheck (" + other +
                                       "): equal product version 38, 4, 2, 0, read later\n"))
        << text.out;
    EXPECT_TRUE(contains(run({"keys"}).out, "15 keys were filed by more than one extension"));
}

// The same two copies in list: the one read later is loaded, but every key it filed is held by
// the other, which list names with the reason and the count.
TEST_F(ToolDiagnosis, ListNamesThePluginThatHoldsALoadedPluginsKeys) {
    install(sample("noltcheck"), "a/noltcheck" + kSuffix);
    install(sample("noltcheck"), "b/noltcheck" + kSuffix);
    install(sample("noltdruck"), "a/noltdruck" + kSuffix);

    const nlohmann::json list = runJson({"list"});
    std::vector<nlohmann::json> checks;
    for (const nlohmann::json& entry : list["candidates"]) {
        ASSERT_EQ(entry["outcome"], "loaded") << entry.dump(2);
        if (entry["name"] == "noltcheck") {
            checks.push_back(entry);
        } else {
            EXPECT_EQ(entry["keysLost"], 0) << entry.dump(2);
            EXPECT_GT(entry["keysFiled"].get<int>(), 0) << entry.dump(2);
            EXPECT_TRUE(entry["heldBy"].empty()) << entry.dump(2);
        }
    }
    ASSERT_EQ(checks.size(), 2u);
    // Whichever the walk read first holds the keys.
    const bool firstHolds = checks[0]["keysLost"] == 0;
    const nlohmann::json& holder = checks[firstHolds ? 0 : 1];
    const nlohmann::json& loser = checks[firstHolds ? 1 : 0];
    EXPECT_EQ(holder["keysLost"], 0);
    const int filed = loser["keysFiled"].get<int>();
    EXPECT_GT(filed, 0);
    EXPECT_EQ(holder["keysFiled"], filed);
    EXPECT_EQ(loser["keysLost"], filed);
    ASSERT_EQ(loser["heldBy"].size(), 1u) << loser.dump(2);
    const nlohmann::json& heldBy = loser["heldBy"][0];
    EXPECT_EQ(heldBy["plugin"], "noltcheck");
    EXPECT_EQ(heldBy["library"], holder["path"]);
    EXPECT_EQ(heldBy["keys"], filed);
    EXPECT_TRUE(heldBy["byReadingOrder"].get<bool>());
    EXPECT_EQ(heldBy["reason"], "equal product version 38, 4, 2, 0, read first");

    const ToolResult text = run({"list"});
    const std::string count = std::to_string(filed);
    // Lines as the text shows them, whatever the line ends of the platform's output.
    EXPECT_TRUE(contains(
        text.out, "    keys lost: all " + count + " of " + count + " held by another plugin"))
        << text.out;
    EXPECT_TRUE(contains(text.out, "    held by noltcheck (" + holder["path"].get<std::string>() +
                                       "): " + count +
                                       " keys, equal product version 38, 4, 2, 0, read first"))
        << text.out;
    EXPECT_TRUE(contains(text.out, "order in which the file system lists the directory"))
        << text.out;
}

// A path or argument that is not UTF-8 on Linux, or an umlaut on Windows where the framework's
// texts are in the ANSI code page: --json still prints valid JSON.
TEST_F(ToolDiagnosis, JsonIsValidWhateverBytesAPathHolds) {
    // Latin-1 on Linux; on Windows the UTF-8 name of the file system, which the tool meets in
    // the ANSI code page.
    const std::string name = kWindows ? "Pr\xc3\xbc"
                                        "fung"
                                      : "Pr\xfc"
                                        "fung";
    install(sample("noltcheck"), name + "/noltcheck" + kSuffix);
    const nlohmann::json answer = runJson({"list"});
    ASSERT_EQ(answer["candidates"].size(), 1u);
    const std::string path = answer["candidates"][0]["path"].get<std::string>();
    EXPECT_TRUE(contains(path, kWindows ? "Pr\xc3\xbc"
                                          "fung"
                                        : "Pr\xef\xbf\xbd"
                                          "fung"))
        << path;
    EXPECT_EQ(answer["candidates"][0]["outcome"], "loaded");
    if (kWindows) {
        return;
    }
    const nlohmann::json missing = runJson({"find", "check",
                                            "M\xfc"
                                            "ll",
                                            "2023"},
                                           1);
    EXPECT_EQ(missing["query"],
              "check M\xef\xbf\xbd"
              "ll 2023");
    // The text answer keeps the bytes as the file system holds them.
    EXPECT_TRUE(contains(run({"list"}).out,
                         "/Pr\xfc"
                         "fung/noltcheck.so"));
}

TEST_F(ToolDiagnosis, OnlyTheGivenDirectoryIsRead) {
    if (kWindows) {
        GTEST_SKIP() << kLinuxOnly;
    }
    install(sample("noltcheck"), "noltcheck" + kSuffix);
    const ToolResult result = run({"--log", "info", "list"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string search = "NOlTPluginManager: Suche Plugins im Verzeichnis: ";
    std::size_t searches = 0;
    for (std::size_t at = result.err.find(search); at != std::string::npos;
         at = result.err.find(search, at + 1)) {
        ++searches;
    }
    EXPECT_EQ(searches, 1u) << result.err;
    EXPECT_TRUE(contains(result.err, search + tree.text() + "\n")) << result.err;
    EXPECT_FALSE(contains(result.err, NOLT_SAMPLE_DIR)) << result.err;
}

// Root reads every directory, so the tool runs in a child that has given up root's privileges.
TEST_F(ToolDiagnosis, AnUnreadableTopDirectoryIsAFailure) {
    if (kWindows) {
        GTEST_SKIP() << kLinuxOnly;
    }
    const fs::path locked = tree.makeDirectory("locked");
    install(sample("noltcheck"), "locked/noltcheck" + kSuffix);
    const fs::path copies = tree.makeDirectory("tool");
    const fs::path tool = copyToolInto(copies);
    fs::permissions(tree.path(), fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
    fs::permissions(locked, fs::perms::none);
    const UnprivilegedRun child = UnprivilegedRun::of([&locked, &copies, &tool] {
        if (!UnprivilegedRun::searchLibrariesIn(copies)) {
            return std::string("cannot point the tool at the copies of its libraries");
        }
        std::string report;
        for (const char* command : {"list", "keys", "probe"}) {
            try {
                const ToolResult result =
                    runTool(tool.string(), {"--dir", locked.string(), command});
                report += std::to_string(result.exitCode) + " " + result.out + "|" + result.err;
            } catch (const std::exception& e) {
                return std::string("cannot run the tool: ") + e.what();
            }
        }
        return report;
    });
    fs::permissions(locked, fs::perms::owner_all);
    if (!child.supported) {
        GTEST_SKIP() << child.failure;
    }
    ASSERT_TRUE(child.dropped) << child.failure;
    ASSERT_TRUE(child.completed) << child.failure;
    const std::string failure =
        "|nolt-plugins: cannot read the plugin directory " + locked.string() + ": ";
    std::size_t failures = 0;
    for (std::size_t at = child.output.find("1 " + failure); at != std::string::npos;
         at = child.output.find("1 " + failure, at + 1)) {
        ++failures;
    }
    EXPECT_EQ(failures, 3u) << child.output;

    // Scripts that asked for JSON get JSON also then.
    const ToolResult missing =
        runTool(NOLT_TOOL_FILE, {"--json", "--dir", (tree.path() / "none").string(), "list"});
    EXPECT_EQ(missing.exitCode, 2);
    const nlohmann::json error = nlohmann::json::parse(missing.out);
    EXPECT_EQ(error["exitCode"], 2);
    EXPECT_TRUE(contains(error["error"], "is not a directory")) << missing.out;
}

// Three unreadable subdirectories beside a plugin: list names each, one line apiece with the
// system's text and the fix, and one JSON entry apiece with path, number, texts and hint. Root
// reads every directory, so the tool runs in a child that has given up root's privileges.
TEST_F(ToolDiagnosis, ListNamesEveryUnreadableSubdirectoryWithTheFix) {
    if (kWindows) {
        GTEST_SKIP() << kLinuxOnly;
    }
    const fs::perms open = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(install(sample("noltcheck"), "noltcheck" + kSuffix), open);
    const fs::path copies = tree.makeDirectory("tool");
    const fs::path tool = copyToolInto(copies);
    fs::permissions(tree.path(), open);
    std::vector<fs::path> locked;
    for (const char* name : {"a", "b", "c"}) {
        locked.push_back(tree.makeDirectory(name));
        install(sample("noltcheck"), std::string(name) + "/noltcheck" + kSuffix);
        fs::permissions(locked.back(), fs::perms::none);
    }
    const fs::path top = tree.path();
    static const std::string kBetween = "\n--- text ---\n";
    const UnprivilegedRun child = UnprivilegedRun::of([&copies, &tool, &top] {
        if (!UnprivilegedRun::searchLibrariesIn(copies)) {
            return std::string("cannot point the tool at the copies of its libraries");
        }
        try {
            const ToolResult json =
                runTool(tool.string(), {"--json", "--dir", top.string(), "list"});
            const ToolResult text = runTool(tool.string(), {"--dir", top.string(), "list"});
            return json.out + kBetween + text.out;
        } catch (const std::exception& e) {
            return std::string("cannot run the tool: ") + e.what();
        }
    });
    for (const fs::path& directory : locked) {
        fs::permissions(directory, fs::perms::owner_all);
    }
    if (!child.supported) {
        GTEST_SKIP() << child.failure;
    }
    ASSERT_TRUE(child.dropped) << child.failure;
    ASSERT_TRUE(child.completed) << child.failure;
    const std::size_t split = child.output.find(kBetween);
    ASSERT_NE(split, std::string::npos) << child.output;
    const nlohmann::json answer = nlohmann::json::parse(child.output.substr(0, split));
    const std::string text = child.output.substr(split + kBetween.size());

    const std::string denied = std::generic_category().message(EACCES);
    const std::string fix = "make it readable by the user the host runs as";
    ASSERT_EQ(answer["walkFailures"].size(), 3u) << answer.dump(2);
    EXPECT_EQ(answer["walkErrors"].size(), 3u);
    std::set<std::string> named;
    for (const nlohmann::json& failure : answer["walkFailures"]) {
        const std::string path = failure["path"];
        named.insert(path);
        EXPECT_EQ(failure["errorNumber"], EACCES);
        EXPECT_EQ(failure["systemText"], denied);
        EXPECT_EQ(failure["text"], "610001053, Das Verzeichnis " + path +
                                       " konnte nicht geoeffnet werden, Systemfehlercode " +
                                       std::to_string(EACCES));
        EXPECT_TRUE(contains(failure["hint"], fix)) << failure.dump();
        EXPECT_TRUE(contains(text, "Walk failure: " + path + ": " + denied + "; hint: " + fix))
            << text;
    }
    EXPECT_EQ(named,
              (std::set<std::string>{locked[0].string(), locked[1].string(), locked[2].string()}));
    ASSERT_EQ(answer["candidates"].size(), 1u) << answer.dump(2);
    EXPECT_EQ(answer["candidates"][0]["outcome"], "loaded");
}

TEST_F(ToolDiagnosis, VersionLogLevelsAndHelp) {
    const ToolResult version = runTool(NOLT_TOOL_FILE, {"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.rfind("nolt-plugins 38, 4, 2, 0 (framework library noltplugin", 0), 0u)
        << version.out;
    if (kWindows) {
        return;
    }
    for (const char* level : {"INFO", "Warning", "error", "Fehler", "WARNUNG", "trace", "Off"}) {
        const ToolResult result = runTool(NOLT_TOOL_FILE, {"--log", level, "states"});
        EXPECT_EQ(result.exitCode, 0) << level << ": " << result.err;
    }
    const ToolResult info = run({"--log", "Info", "list"});
    EXPECT_TRUE(contains(info.err, "[2] NOlTPluginManager: Suche Plugins")) << info.err;
    for (const char* command : {"list", "probe", "keys", "find", "stnr"}) {
        const ToolResult help = runTool(NOLT_TOOL_FILE, {command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        for (const char* option : {"--dir DIR", "--log LEVEL", "--json", "--version"}) {
            EXPECT_TRUE(contains(help.out, option)) << command << " " << option << "\n" << help.out;
        }
    }
    EXPECT_TRUE(contains(runTool(NOLT_TOOL_FILE, {"probe", "--help"}).out, "--timeout"));
    // The child's subcommand is no part of the help.
    EXPECT_FALSE(contains(runTool(NOLT_TOOL_FILE, {"--help"}).out, "probe-candidate"));
}

}  // namespace
}  // namespace test
}  // namespace nolt
