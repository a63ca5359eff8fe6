// The scanner process with real fixture libraries on both legs: plugins that crash, abort, exit
// or hang in nolt_plugin_get_types or their initialisation beside a good one, the verdicts
// remembered in the cache and checked anew when the file changes, a corrupt cache, a scanner that
// is missing or ends before its greeting, the switch that turns it off, and plugins that attack
// the report channel.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/scanner/NoltPruefprozess.h>

#include "scanner/ScannerTestSupport.h"
#include "testkit/NativeStyle.h"

namespace nolt {
namespace test {
namespace {

namespace fs = std::filesystem;

const std::string kTimeLimit = "time limit " + std::to_string(kLimit.count()) + " ms";

struct AbnormalCase {
    const char* variant;
    nolt_ablehnung_t art;
    std::int64_t code;
    const char* stufe;
    std::string beschreibung;
    const char* wie;
};

const std::vector<AbnormalCase>& abnormalCases() {
    static const std::vector<AbnormalCase> cases = {
        {"crash_in_types", NOLT_ABLEHNUNG_ABSTURZ, kWindows ? 0xC0000005 : 11,
         "nolt_plugin_get_types",
         kWindows ? "exception 0xC0000005 (access violation)" : "signal 11 (SIGSEGV)",
         "im Pruefprozess ist abgestuerzt: "},
        {"abort_in_init", NOLT_ABLEHNUNG_ABSTURZ, kWindows ? 0x40000015 : 6,
         "nolt_plugin_initialize", kWindows ? "exception 0x40000015 (abort)" : "signal 6 (SIGABRT)",
         "im Pruefprozess ist abgestuerzt: "},
        {"exit_in_init", NOLT_ABLEHNUNG_BEENDET, 3, "nolt_plugin_initialize", "exit status 3",
         "hat den Pruefprozess beendet: "},
        {"hang_in_init", NOLT_ABLEHNUNG_HAENGT, kLimit.count(), "nolt_plugin_initialize",
         kTimeLimit, "im Pruefprozess kam nicht zum Ende: "},
    };
    return cases;
}

// The line of a candidate that was kept from the in-process check.
std::string abnormalLine(const AbnormalCase& c, const std::string& path, const bool erinnert) {
    return std::string("NOlTPluginManager: Plugin nicht geladen, seine Pruefung ") + c.wie + path +
           " (" + c.beschreibung + ", Stufe " + c.stufe + (erinnert ? ", erinnert)" : ")");
}

TEST_F(Scanner, TheHostSurvivesPluginsThatCrashExitOrHangAndTheGoodOneServes) {
    for (const AbnormalCase& c : abnormalCases()) {
        install(hostile(c.variant), std::string(c.variant) + "/noltcheck" + kSuffix);
    }
    const fs::path good = install(sample("noltcheck"), "good/noltcheck" + kSuffix);
    const std::unique_ptr<TestManager> manager = start();

    ASSERT_EQ(manager->getRegistriertePlugins().size(), 1u);
    NoltPlugin* const plugin = manager->getRegistriertePlugins().front();
    EXPECT_EQ(plugin->getSharedLib()->getName().getString(), canonicalText(good));
    auto* const check = dynamic_cast<NOlTValidierungsServiceErweiterung*>(
        dynamic_cast<NoltPluginV1*>(plugin)->listeErweiterungen().front());
    ASSERT_NE(check, nullptr);
    nolt::noltplugin::iface::IValidierungsService* const service = check->holeService();
    EXPECT_NE(service, nullptr);
    check->release(service);

    const std::vector<std::string> warnings = logger.texts(3);
    for (const AbnormalCase& c : abnormalCases()) {
        SCOPED_TRACE(c.variant);
        const fs::path path = tree.path() / c.variant / ("noltcheck" + kSuffix);
        const AbgelehnterKandidat* const entry = rejected(*manager, path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->art, c.art);
        EXPECT_EQ(entry->abbruch.code, c.code);
        EXPECT_EQ(entry->abbruch.stufe, c.stufe);
        EXPECT_EQ(entry->abbruch.beschreibung, c.beschreibung);
        EXPECT_FALSE(entry->abbruch.erinnert);
        EXPECT_EQ(entry->meldung, abnormalLine(c, canonicalText(path), false));
        // One line, at the candidate's place: its own lines are not there.
        EXPECT_EQ(countContaining(warnings, canonicalText(path)), 1u);
        EXPECT_EQ(countContaining(logger.texts(), "Lese Bibliothek: " + canonicalText(path)), 0u);
    }
    EXPECT_EQ(countContaining(logger.texts(), "NOlTPluginManager nicht erfolgreich gestartet"), 1u);
    EXPECT_FALSE(manager->ladePlugins());
}

TEST_F(Scanner, ASecondStartRemembersAndAChangedFileOrAHigherLimitIsCheckedAnew) {
    const AbnormalCase& crash = abnormalCases().front();
    const AbnormalCase& hang = abnormalCases().back();
    const fs::path crashing = install(hostile(crash.variant), "a/noltcheck" + kSuffix);
    const fs::path hanging = install(hostile(hang.variant), "b/noltcheck" + kSuffix);
    install(sample("noltcheck"), "c/noltcheck" + kSuffix);
    start();
    EXPECT_GE(scannersStarted(), 1u);
    EXPECT_TRUE(fs::exists(fs::u8path(cacheFile())));

    // Every verdict is known: no scanner starts, and the hang costs no wait.
    const std::unique_ptr<TestManager> second = start();
    EXPECT_EQ(scannersStarted(), 0u);
    EXPECT_EQ(second->getRegistriertePlugins().size(), 1u);
    for (const auto& [c, path] : {std::make_pair(crash, crashing), std::make_pair(hang, hanging)}) {
        const AbgelehnterKandidat* const entry = rejected(*second, path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->art, c.art);
        EXPECT_TRUE(entry->abbruch.erinnert);
        EXPECT_EQ(entry->meldung, abnormalLine(c, canonicalText(path), true));
    }

    // A file replaced by rename is checked anew, and loads now.
    const fs::path replacement = tree.path() / "neu";
    fs::copy_file(sample("noltcheck"), replacement);
    fs::rename(replacement, crashing);
    const std::unique_ptr<TestManager> third = start();
    EXPECT_EQ(scannersStarted(), 1u);
    EXPECT_EQ(third->getRegistriertePlugins().size(), 2u);
    EXPECT_EQ(rejected(*third, crashing), nullptr);

    // A hang judged with a shorter limit than the one now is checked again.
    NoltPruefprozess::setzeZeitlimit(kLimit * 3 / 2);
    const std::unique_ptr<TestManager> fourth = start();
    EXPECT_EQ(scannersStarted(), 2u) << "the check in a scanner of its own and again alone";
    ASSERT_NE(rejected(*fourth, hanging), nullptr);
    EXPECT_EQ(rejected(*fourth, hanging)->abbruch.code, kLimit.count() * 3 / 2);
}

TEST_F(Scanner, ForgottenVerdictsAreCheckedAnew) {
    const fs::path crashing = install(hostile("crash_in_types"), "a/noltcheck" + kSuffix);
    install(sample("noltcheck"), "b/noltcheck" + kSuffix);
    start();
    EXPECT_TRUE(NoltPruefprozess::vergiss(crashing.string()));
    EXPECT_FALSE(NoltPruefprozess::vergiss((tree.path() / "none").string()));
    start();
    EXPECT_EQ(scannersStarted(), 2u) << "the forgotten crasher alone, twice";
    EXPECT_EQ(NoltPruefprozess::vergissAlle(), 2u);
    EXPECT_FALSE(fs::exists(fs::u8path(cacheFile())));
    start();
    EXPECT_EQ(countContaining(logger.texts(1),
                              "NOlTPluginManager: Pruefprozess: 2 Kandidaten geprueft, 0 erinnert"),
              1u);
}

// A cache that cannot be written costs only the memory of the verdicts; a verdict whose file is
// gone leaves the cache at its next writing.
TEST_F(Scanner, AnUnwritableCacheCostsOnlyMemoryAndGoneFilesLeaveTheCache) {
    const fs::path blocker = tree.writeFile("blocker", "a file where a directory would have to be");
    const std::string unwritable = (blocker / "noltplugin").string();
    install(sample("noltcheck"), "a/noltcheck" + kSuffix);
    {
        const ScopedEnvironment directory("NOLTPLUGIN_CACHE_DIR", unwritable);
        start();
        EXPECT_EQ(scannersStarted(), 1u);
        EXPECT_TRUE(logger.texts(3).empty());
        EXPECT_EQ(countContaining(logger.texts(2), "Pruef"), 0u);
        start();
        EXPECT_EQ(scannersStarted(), 0u) << "remembered in memory";
    }
    const fs::path gone = install(sample("noltdruck"), "b/noltdruck" + kSuffix);
    start();
    fs::remove(gone);
    install(sample("noltverarbeitung"), "c/noltverarbeitung" + kSuffix);
    start();
    std::ifstream written(fs::u8path(cacheFile()), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)),
                           std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("noltverarbeitung"), std::string::npos) << text;
    EXPECT_EQ(text.find("noltdruck"), std::string::npos) << text;
}

// Whatever is wrong with the cache file, it is ignored with one level-3 line and written anew;
// a missing one is the first start and logs nothing above level 1.
TEST_F(Scanner, AnUnusableCacheIsIgnoredWithOneLineAndRebuilt) {
    install(sample("noltcheck"), "noltcheck" + kSuffix);
    start();
    EXPECT_TRUE(logger.texts(3).empty());
    std::ifstream written(fs::u8path(cacheFile()), std::ios::binary);
    const std::string valid((std::istreambuf_iterator<char>(written)),
                            std::istreambuf_iterator<char>());
    written.close();
    ASSERT_NE(valid.find('\n'), std::string::npos);
    const std::string header = valid.substr(0, valid.find('\n') + 1);
    const struct {
        const char* what;
        std::string content;
    } cases[] = {
        {"garbage", "\x01\x02 nothing of ours\n"},
        {"truncated", valid.substr(0, valid.size() - 7)},
        {"foreign version", "noltplugin-pruefurteile 1 1.0.0.0-1.0.0.0 " +
                                std::to_string(sizeof(void*) * 8) + "\n" +
                                valid.substr(header.size())},
        {"other word size", header.substr(0, header.size() - 3) + "16\n"},
        {"bad field", header + "%ZZ 1 2 3 4 5 6 gut 0 - -\n"},
        {"unknown verdict", header + "/x 1 2 3 4 5 6 vielleicht 0 - -\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream corrupt(fs::u8path(cacheFile()), std::ios::binary | std::ios::trunc);
            corrupt << c.content;
        }
        const std::unique_ptr<TestManager> manager = start();
        EXPECT_EQ(manager->getRegistriertePlugins().size(), 1u);
        const std::vector<std::string> warnings = logger.texts(3);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("NOlTPluginManager: Gespeicherte Pruefergebnisse in " +
                                        cacheFile() + " nicht verwendbar (",
                                    0),
                  0u)
            << warnings[0];
        // Rebuilt: the next start remembers.
        start();
        EXPECT_TRUE(logger.texts(3).empty());
        EXPECT_EQ(scannersStarted(), 0u);
    }
}

TEST_F(Scanner, AScannerThatIsMissingOrEndsBeforeItsGreetingIsNoVerdict) {
    install(sample("noltcheck"), "a/noltcheck" + kSuffix);
    tree.writeFile("b/noltdruck" + kSuffix, "no library\n");
    const std::string missing =
        (tree.path() / ("nolt-plugin-scanner-missing" + std::string(kWindows ? ".exe" : "")))
            .string();
    const struct {
        const char* what;
        std::string program;
        const char* reason;
    } cases[] = {
        {"missing", missing, "Programm nicht gefunden: "},
        {"ends before its greeting", NOLT_EXITING_PROGRAM,
         "endete vor seinem Gruss (exit status 7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NoltPruefprozess::setzeProgramm(c.program);
        NoltPruefprozess::vergissAlle();
        const std::unique_ptr<TestManager> manager = start();
        EXPECT_EQ(manager->getRegistriertePlugins().size(), 1u);
        const std::vector<std::string> warnings = logger.texts(3);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind("NOlTPluginManager: Pruefprozess nicht verfuegbar, die "
                                    "Plugins werden ohne ihn geprueft: " +
                                        c.program + ": ",
                                    0),
                  0u)
            << warnings[0];
        EXPECT_NE(warnings[0].find(c.reason), std::string::npos) << warnings[0];
        // No verdict was made: the cache holds its header alone.
        std::ifstream written(fs::u8path(cacheFile()), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(written)),
                               std::istreambuf_iterator<char>());
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    }
    // The environment names the program as well; a setting made by the host wins.
    NoltPruefprozess::setzeProgramm("");
    const ScopedEnvironment program("NOLTPLUGIN_SCANNER", missing);
    start();
    ASSERT_EQ(logger.texts(3).size(), 1u);
    EXPECT_NE(logger.texts(3)[0].find(missing), std::string::npos);
}

// Off, a start is today's: the same lines in the same order, the same records and rejections.
// On, with every candidate checked normally, only the scanner's level-1 lines are added.
TEST_F(Scanner, SwitchedOffOrWithOnlyOrdinaryCandidatesTheStartIsUnchanged) {
    install(sample("noltcheck"), "a/noltcheck" + kSuffix);
    install(sample("noltdruck"), "a/noltdruck" + kSuffix);
    install(fixtures().library("no_get_types"), "b/noltlohn" + kSuffix);
    install(fixtures().library("version_38_4_2_1"), "c/noltbilanz" + kSuffix);
    tree.writeFile("d/noltumsatz" + kSuffix, "no library\n");

    const auto run = [&](const bool on) {
        NoltPruefprozess::setzeAktiv(on);
        const std::unique_ptr<TestManager> manager = start();
        std::vector<std::string> lines;
        for (const LoggedLine& line : logger.lines()) {
            if (!(line.level == NOLT_LOG_TRACE &&
                  line.text.find("NOlTPluginManager: Pruefprozess") != std::string::npos)) {
                lines.push_back(std::to_string(line.level) + " " + line.text);
            }
        }
        std::vector<std::string> rejections;
        for (const AbgelehnterKandidat& entry : manager->getAbgelehnteKandidaten()) {
            rejections.push_back(entry.pfad + " " + std::to_string(entry.art) + " " +
                                 entry.meldung);
        }
        return std::make_pair(lines, rejections);
    };
    const auto off = run(false);
    EXPECT_EQ(scannersStarted(), 0u);
    EXPECT_FALSE(fs::exists(fs::u8path(cacheFile())));
    const auto on = run(true);
    EXPECT_EQ(scannersStarted(), 1u);
    EXPECT_EQ(on.first, off.first);
    EXPECT_EQ(on.second, off.second);
    EXPECT_EQ(off.second.size(), 3u);
    const auto remembered = run(true);
    EXPECT_EQ(remembered.first, off.first);
    EXPECT_EQ(scannersStarted(), 0u);

    const ScopedEnvironment environment("NOLTPLUGIN_SCANNER", std::string("off"));
    NoltPruefprozess::vergissAlle();
    {
        // A setting made by the host wins over the environment.
        start();
        EXPECT_EQ(scannersStarted(), 1u);
    }
}

// What a plugin writes to the report channel or to standard output cannot make the host believe
// a verdict or fill its memory.
TEST_F(Scanner, ThePluginsOwnWritesCannotFoolTheHost) {
    const struct {
        const char* variant;
        nolt_ablehnung_t art;
        std::string beschreibung;
    } cases[] = {
        {"flood_channel_in_init", NOLT_ABLEHNUNG_HAENGT, "report channel over 1048576 bytes"},
        {"forged_report_in_init", NOLT_ABLEHNUNG_BEENDET, "exit status 0"},
        {"flood_output_in_init", NOLT_ABLEHNUNG_HAENGT, kTimeLimit},
    };
    for (const auto& c : cases) {
        install(hostile(c.variant), std::string(c.variant) + "/noltcheck" + kSuffix);
    }
    const std::unique_ptr<TestManager> manager = start();
    EXPECT_TRUE(manager->getRegistriertePlugins().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        const fs::path path = tree.path() / c.variant / ("noltcheck" + kSuffix);
        const AbgelehnterKandidat* const entry = rejected(*manager, path);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->art, c.art);
        EXPECT_EQ(entry->abbruch.beschreibung, c.beschreibung);
        EXPECT_EQ(entry->abbruch.stufe, "nolt_plugin_initialize");
    }
    // The forged report named another path; nothing but the candidates' own paths is listed.
    for (const AbgelehnterKandidat& entry : manager->getAbgelehnteKandidaten()) {
        EXPECT_EQ(entry.meldung.find("passwd"), std::string::npos);
    }
}

// A plugin that prints 128 MB (in its load function, which the scanner runs when it uses the
// services) is drained, not reported hung.
TEST_F(Scanner, AChattyPluginIsNotReportedHung) {
    const fs::path chatty = install(hostile("chatty_in_load"), "noltcheck" + kSuffix);
    NoltPruefprozess::setzeDiensteBenutzen(true);
    NoltPruefprozess::setzeZeitlimit(std::chrono::milliseconds(kWindows ? 60000 : 10000));
    const std::unique_ptr<TestManager> manager = start();
    EXPECT_EQ(rejected(*manager, chatty), nullptr);
    ASSERT_EQ(manager->getRegistriertePlugins().size(), 1u);
    const std::vector<NoltPruefprozess::Bericht> berichte = NoltPruefprozess::getLetzteBerichte();
    ASSERT_EQ(berichte.size(), 1u);
    EXPECT_EQ(berichte[0].pfad, canonicalText(chatty));
    EXPECT_EQ(berichte[0].stand, NoltPruefprozess::Bericht::Stand::geprueft);
    EXPECT_FALSE(berichte[0].urteil.abgebrochen()) << berichte[0].urteil.beschreibung;
    ASSERT_EQ(berichte[0].dienste.size(), 1u);
    EXPECT_EQ(berichte[0].dienste[0].fabrik, "nolt_plugin_get_check_service");
    EXPECT_FALSE(berichte[0].dienste[0].objekt);
}

}  // namespace
}  // namespace test
}  // namespace nolt
