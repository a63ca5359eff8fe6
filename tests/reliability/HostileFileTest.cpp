// Hostile files in the search tree: entries under listed names that are no regular files (a named
// pipe must not block start-up), plugin files changed after the loader checked them (a file put in
// place by rename must not be run unchecked at first use), and names that would forge log lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/NOlTValidierungsServiceErweiterung.h>
#include <noltplugin/support/PathAlgebra.h>

#include "plugin/PluginTestSupport.h"
#include "testkit/FileSystemTestTools.h"
#include "testkit/LibraryProbe.h"
#include "testkit/RecordingLogger.h"
#include "testkit/SpecialFiles.h"
#include "testkit/TempDir.h"

using nolt::test::calls;
using nolt::test::canonicalText;
using nolt::test::contains;
using nolt::test::fixtures;
using nolt::test::isLibraryMapped;
using nolt::test::plugin;
using nolt::test::PluginFixtures;
using nolt::test::RecordingLogger;
using nolt::test::TempDir;
using nolt::test::TestManager;

namespace fs = std::filesystem;

namespace {

const std::string kNotLoaded = "NOlTPluginManager: Plugin nicht geladen: BIBLIOTHEK_FEHLER: ";
const std::string kUseFailed = "Konnte Bibliothek nicht laden: ";

fs::path registryFixture(const std::string& variant) {
    return fs::path(NOLT_REGISTRY_FIXTURE_DIR) /
           ("regfixture_" + variant + PluginFixtures::librarySuffix());
}

fs::path hostileFixture(const std::string& name) {
    return fs::path(NOLT_HOSTILE_FIXTURE_DIR) /
           ("hostile_" + name + PluginFixtures::librarySuffix());
}

#ifdef _WIN32
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

std::string changedText(const fs::path& file) {
    return "Die Datei " + canonicalText(file) + " hat sich seit ihrer Pruefung geaendert";
}

// Refusals of the first use name the check that refused.
const std::string kIdentity = " (Identitaet: ";
const std::string kChangeTime = " (Aenderungszeit (ctime): ";

// Whether one of the lines begins with the text.
bool anyBeginsWith(const std::vector<std::string>& lines, const std::string& text) {
    return std::any_of(lines.begin(), lines.end(),
                       [&text](const std::string& line) { return line.rfind(text, 0) == 0; });
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Writes the bytes into the file in place, as an editor or a careless copy would; false when the
// system refuses to open it for writing.
bool writeInPlace(const fs::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    if (!out.is_open()) {
        return false;
    }
    out << bytes;
    return static_cast<bool>(out);
}

// Puts an entry at the path; false with the reason when it cannot be made here.
using Maker = std::function<bool(const fs::path&, std::string&)>;

struct SpecialCase {
    const char* name;
    Maker make;
    // What the loader says after the path; empty when the entry is loaded.
    std::string reason;
};

// The first check-service extension of a record.
NOlTValidierungsServiceErweiterung* checkExtension(NoltPlugin* const record) {
    const auto* const v1 = dynamic_cast<const NoltPluginV1*>(record);
    if (v1 == nullptr) {
        return nullptr;
    }
    for (NOlTErweiterung* const e : v1->listeErweiterungen()) {
        if (auto* const check = dynamic_cast<NOlTValidierungsServiceErweiterung*>(e)) {
            return check;
        }
    }
    return nullptr;
}

// Every entry point of the replacement library counts its calls; none may have run.
int replacementCalls() {
    int total = 0;
    for (const char* event : {"get_types", "initialize", "load", "created"}) {
        total += calls("replacement", event);
    }
    return total;
}

// Puts a copy of the source in place of the file by rename, as a plugin is meant to be replaced.
void renameOver(const fs::path& source, const fs::path& file) {
    const fs::path incoming = file.parent_path() / "neu.tmp";
    fs::copy_file(source, incoming);
    nolt::test::renameInPlaceOf(incoming, file);
}

}  // namespace

// Entries under a listed name that are no regular files: each is reported like a file that is no
// library, nothing blocks, and the plugin beside it loads.
TEST(HostileFiles, EntriesThatAreNoRegularFilesAreRefusedWithoutBlocking) {
    const std::vector<SpecialCase> cases = {
        {"named pipe", nolt::test::createFifo,
         "ist keine Bibliothek, sondern eine benannte Pipe (FIFO)"},
        {"socket", nolt::test::createSocketFile, "ist keine Bibliothek, sondern ein Socket"},
        {"link to a character device",
         [](const fs::path& path, std::string& reason) {
             if (!fs::exists("/dev/null")) {
                 reason = "there is no /dev/null";
                 return false;
             }
             return nolt::test::createFileLink(path, "/dev/null", reason);
         },
         "ist keine Bibliothek, sondern ein zeichenorientiertes Geraet"},
        {"link to nothing",
         [](const fs::path& path, std::string& reason) {
             return nolt::test::createFileLink(path, path.parent_path() / "fehlt.so", reason) &&
                    fs::is_symlink(path);
         },
         "konnte nicht geoeffnet werden, Systemfehlercode " + std::to_string(ENOENT) + " (" +
             std::generic_category().message(ENOENT) + ")"},
        // Links are followed: a link to a plugin library loads it.
        {"link to a plugin library",
         [](const fs::path& path, std::string& reason) {
             return nolt::test::createFileLink(path, fixtures().library("other"), reason);
         },
         ""},
    };
    std::string skipped;
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir tree;
        fixtures().install(tree, "good", plugin("noltcheck"));
        const fs::path entry = tree.makeDirectory("fremd") / plugin("noltdruck");
        std::string reason;
        if (!c.make(entry, reason)) {
            skipped += std::string(" ") + c.name + ": " + reason + ";";
            continue;
        }
        const RecordingLogger log;
        const TestManager manager(nullptr, tree.text());
        const std::vector<std::string> expected =
            c.reason.empty()
                ? std::vector<std::string>{}
                : std::vector<std::string>{kNotLoaded + canonicalText(entry) + " " + c.reason};
        EXPECT_EQ(log.texts(4), expected);
        EXPECT_EQ(manager.getRegistriertePlugins().size(), c.reason.empty() ? 2u : 1u);
        nolt::test::removeLink(entry);
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << "cases that cannot be made here:" << skipped;
    }
}

// A plugin file changed after the loader checked it is refused at first use: no service object,
// the use is given back, the line names the file, and not one function of the new file runs. Only
// the unchanged file serves. After reload() the file is checked like any new one: the loader
// refuses a plugin of another product version and accepts the others, which then serve.
TEST(HostileFiles, PluginFileChangedSinceItsCheckIsRefusedUntilReload) {
    struct Change {
        const char* name;
        // Whether the file was changed: false for no change and for one the system refuses, the
        // checked file staying as it was.
        std::function<bool(const fs::path&)> apply;
        bool changed;
        bool otherProductVersion;
    };
    const std::vector<Change> changes = {
        {"unchanged", [](const fs::path&) { return false; }, false, false},
        {"replaced by rename with a plugin of another product version",
         [](const fs::path& file) {
             renameOver(hostileFixture("replacement"), file);
             return true;
         },
         true, true},
        {"replaced by rename with an identical copy",
         [](const fs::path& file) {
             renameOver(registryFixture("second"), file);
             return true;
         },
         true, false},
        // Only the file's identity (inode, file index) tells this one apart.
        {"replaced by rename with a copy of the same size and time",
         [](const fs::path& file) {
             const fs::file_time_type time = fs::last_write_time(file);
             const fs::path incoming = file.parent_path() / "neu.tmp";
             fs::copy_file(file, incoming);
             fs::last_write_time(incoming, time);
             nolt::test::renameInPlaceOf(incoming, file);
             return true;
         },
         true, false},
        // Windows: the framework keeps the checked file from being written from its check on.
        {"rewritten in place with another plugin",
         [](const fs::path& file) {
             const std::string bytes = bytesOf(hostileFixture("replacement"));
             if (!writeInPlace(file, bytes)) {
                 return false;
             }
             fs::resize_file(file, bytes.size());
             return true;
         },
         !kWindows, !kWindows},
        // Windows: the runtime library opens the file for writing to set its time, which the
        // framework's handle on the checked file does not let it.
        {"modification time changed",
         [](const fs::path& file) {
             std::error_code error;
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1), error);
             return !error;
         },
         !kWindows, false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        nolt_fixture_reset();
        const TempDir tree;
        const fs::path file = tree.path() / plugin("noltcheck");
        fs::copy_file(registryFixture("second"), file);
        RecordingLogger log;
        TestManager manager(nullptr, tree.text());
        ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
        NoltPlugin* const record = manager.getRegistriertePlugins().front();
        NOlTValidierungsServiceErweiterung* const check = checkExtension(record);
        ASSERT_NE(check, nullptr);
        ASSERT_FALSE(isLibraryMapped(file));

        EXPECT_EQ(c.apply(file), c.changed);
        log.clear();
        for (int use = 1; use <= 2; ++use) {
            SCOPED_TRACE(use);
            nolt::noltplugin::iface::IValidierungsService* const service = check->holeService();
            if (!c.changed) {
                ASSERT_NE(service, nullptr);
                EXPECT_EQ(service->getBezeichnung(), "Pruefung second");
                check->release(service);
            } else {
                EXPECT_EQ(service, nullptr);
            }
            EXPECT_EQ(record->getUseCount(), 0);
            EXPECT_FALSE(isLibraryMapped(file));
        }
        EXPECT_EQ(anyBeginsWith(log.texts(4), kUseFailed + changedText(file) + kIdentity),
                  c.changed);
        EXPECT_EQ(replacementCalls(), 0);

        log.clear();
        manager.reload();
        if (c.otherProductVersion) {
            EXPECT_TRUE(manager.getRegistriertePlugins().empty());
            EXPECT_EQ(log.texts(4),
                      (std::vector<std::string>{
                          "NOlTPluginManager: Plugin nicht geladen: Die Version 38, 4, 2, 1 der "
                          "Pluginbibliothek '" +
                          canonicalText(file) +
                          "' stimmt nicht mit der Version der NOlT-Kernbibliotheken ueberein"}));
            EXPECT_EQ(calls("replacement", "load") + calls("replacement", "created"), 0);
            continue;
        }
        ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
        NOlTValidierungsServiceErweiterung* const reloaded =
            checkExtension(manager.getRegistriertePlugins().front());
        ASSERT_NE(reloaded, nullptr);
        nolt::noltplugin::iface::IValidierungsService* const service = reloaded->holeService();
        ASSERT_NE(service, nullptr);
        EXPECT_EQ(service->getBezeichnung(), "Pruefung second");
        reloaded->release(service);
        EXPECT_TRUE(log.texts(4).empty());
    }
}

// Changes that keep the file, its size and its modification time but give it a new change time
// (st_ctim, which no user can set back): new permissions, a new link, and another plugin of the
// same size written in place with the modification time put back. POSIX refuses the first use
// with a line that names the change time, runs nothing of the new bytes, and checks the file anew
// at reload(). Windows keeps the checked file from being written from its check on: the rewrite
// is refused by the system, and what stays is the checked library, which serves.
TEST(HostileFiles, ANewChangeTimeAloneIsRefusedUntilReload) {
    struct Change {
        const char* name;
        // Whether the file was changed.
        std::function<bool(const fs::path&, const std::string& sameSizeReplacement)> apply;
        bool madeOnWindows;
        bool otherProductVersion;
    };
    const std::vector<Change> changes = {
        {"permissions changed",
         [](const fs::path& file, const std::string&) {
             fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::owner_exec | fs::perms::group_read);
             return true;
         },
         true, false},
        {"a new link to it",
         [](const fs::path& file, const std::string&) {
             fs::create_hard_link(file, file.parent_path() / "verweis.bin");
             return true;
         },
         true, false},
        {"rewritten in place with another plugin of the same size and time",
         [](const fs::path& file, const std::string& replacement) {
             const fs::file_time_type time = fs::last_write_time(file);
             if (!writeInPlace(file, replacement)) {
                 return false;
             }
             fs::last_write_time(file, time);
             return true;
         },
         false, true},
    };
    // Both libraries padded to one size: the loader reads nothing past their segments.
    std::string checked = bytesOf(registryFixture("second"));
    std::string replacement = bytesOf(hostileFixture("replacement"));
    const std::size_t size = std::max(checked.size(), replacement.size());
    checked.resize(size, '\0');
    replacement.resize(size, '\0');
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        nolt_fixture_reset();
        const TempDir tree;
        const fs::path file = tree.writeFile(plugin("noltcheck"), checked);
        RecordingLogger log;
        TestManager manager(nullptr, tree.text());
        ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
        NOlTValidierungsServiceErweiterung* const check =
            checkExtension(manager.getRegistriertePlugins().front());
        ASSERT_NE(check, nullptr);
        // Change times come from a clock that ticks every few milliseconds: the change must not
        // fall into the tick of the check.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        const bool made = c.apply(file, replacement);
        EXPECT_EQ(made, !kWindows || c.madeOnWindows);
        const bool refused = made && !kWindows;
        log.clear();
        nolt::noltplugin::iface::IValidierungsService* const service = check->holeService();
        if (refused) {
            // The refusal first, then the factory's line as every failed load gives it.
            EXPECT_EQ(service, nullptr);
            const std::vector<std::string> errors = log.texts(4);
            ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
            EXPECT_EQ(errors[0].rfind(kUseFailed + changedText(file) + kChangeTime, 0), 0u)
                << errors[0];
            EXPECT_EQ(errors[1], "Konnte Funktion: nolt_plugin_get_check_service in Plugin " +
                                     canonicalText(file) + " nicht finden.");
        } else {
            ASSERT_NE(service, nullptr);
            EXPECT_EQ(service->getBezeichnung(), "Pruefung second");
            check->release(service);
        }
        EXPECT_EQ(replacementCalls(), 0);

        log.clear();
        manager.reload();
        const bool versionRefused = refused && c.otherProductVersion;
        ASSERT_EQ(manager.getRegistriertePlugins().size(), versionRefused ? 0u : 1u);
        if (!versionRefused) {
            NOlTValidierungsServiceErweiterung* const reloaded =
                checkExtension(manager.getRegistriertePlugins().front());
            ASSERT_NE(reloaded, nullptr);
            nolt::noltplugin::iface::IValidierungsService* const again = reloaded->holeService();
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->getBezeichnung(), "Pruefung second");
            reloaded->release(again);
        }
    }
}

// A racer exchanges the plugin with another library and back (renameat2 with RENAME_EXCHANGE)
// while plugins are checked or first used: the library that serves is always the checked one, and
// no code of the other runs but what its own check at discovery runs. Exchanged plain files get a
// new change time, so a first use after a swap is refused before anything loads; exchanged links
// leave the checked file as it was, so the file a first use opens may be the checked one while
// the loader maps the other: the refusal then says that the file was replaced while it loaded.
TEST(HostileFiles, ASwapWhileTheLibraryLoadsNeverServesTheUncheckedOne) {
    struct Case {
        const char* name;
        // The plugin's entry and the racer's other one are links to the libraries.
        bool links;
        // The racer runs while plugins are discovered, else while they are first used.
        bool atDiscovery;
        // The refusal of a swap during the load must be seen.
        bool swapDuringLoad;
    };
    // At least kRounds rounds, and more, up to kMaxRounds, until three swaps were seen.
    constexpr int kRounds = 300;
    constexpr int kMaxRounds = 3000;
    const std::string replaced = " wurde waehrend des Ladens ersetzt (";
    for (const Case& c : {Case{"files, first use", false, false, false},
                          Case{"links, first use", true, false, true},
                          Case{"files, discovery", false, true, true}}) {
        SCOPED_TRACE(c.name);
        nolt_fixture_reset();
        const TempDir tree;
        const fs::path entry = tree.path() / plugin("noltcheck");
        const fs::path other = tree.path() / "anderes.bin";
        if (c.links) {
            const fs::path store = tree.makeDirectory("bibliotheken");
            fs::copy_file(registryFixture("second"), store / "geprueft.bin");
            fs::copy_file(hostileFixture("replacement"), store / "fremd.bin");
            fs::create_symlink(store / "geprueft.bin", entry);
            fs::create_symlink(store / "fremd.bin", other);
        } else {
            fs::copy_file(registryFixture("second"), entry);
            fs::copy_file(hostileFixture("replacement"), other);
        }
        std::string reason;
        if (!nolt::test::exchangeEntries(entry, other, reason) ||
            !nolt::test::exchangeEntries(entry, other, reason)) {
            GTEST_SKIP() << reason;
        }

        RecordingLogger log;
        std::unique_ptr<TestManager> manager;
        if (!c.atDiscovery) {
            manager = std::make_unique<TestManager>(nullptr, tree.text());
            ASSERT_EQ(manager->getRegistriertePlugins().size(), 1u);
        }
        std::atomic<bool> stop{false};
        std::thread racer([&] {
            std::string ignored;
            while (!stop.load()) {
                nolt::test::exchangeEntries(entry, other, ignored);
            }
        });
        int served = 0;
        int swapsSeen = 0;
        for (int round = 0; round < kMaxRounds && (round < kRounds || swapsSeen < 3); ++round) {
            log.clear();
            if (c.atDiscovery) {
                manager = std::make_unique<TestManager>(nullptr, tree.text());
                for (const AbgelehnterKandidat& rejected : manager->getAbgelehnteKandidaten()) {
                    swapsSeen += rejected.meldung.find(replaced) != std::string::npos ? 1 : 0;
                }
            }
            for (NoltPlugin* const record : manager->getRegistriertePlugins()) {
                EXPECT_EQ(record->getProductVersion(), "38, 4, 2, 0");
                NOlTValidierungsServiceErweiterung* const check = checkExtension(record);
                if (check == nullptr) {
                    // No assertion that returns while the racer runs.
                    ADD_FAILURE() << "the record has no check extension";
                    continue;
                }
                nolt::noltplugin::iface::IValidierungsService* const service = check->holeService();
                if (service != nullptr) {
                    ++served;
                    EXPECT_EQ(service->getBezeichnung(), "Pruefung second");
                    check->release(service);
                }
            }
            for (const std::string& line : log.texts(4)) {
                swapsSeen += line.find(replaced) != std::string::npos ? 1 : 0;
            }
        }
        stop = true;
        racer.join();
        manager.reset();
        EXPECT_EQ(calls("replacement", "load") + calls("replacement", "created"), 0);
        if (!c.atDiscovery) {
            EXPECT_EQ(calls("replacement", "get_types") + calls("replacement", "initialize"), 0);
        }
        if (c.swapDuringLoad) {
            EXPECT_GT(swapsSeen, 0) << "the racer never swapped the file while it loaded";
        }
        RecordProperty(std::string(c.name) + " served", served);
    }
}

// The system loader hands out a library it has mapped already under the same path without
// looking at the file again. When another file has been put at that path since, the check of the
// new file (its first load) must not take the mapped library for it: the mapping, or the module's
// headers, are compared with the checked file.
TEST(HostileFiles, ALibraryMappedUnderTheSamePathIsNotTakenForTheCheckedFile) {
    nolt_fixture_reset();
    const TempDir tree;
    const fs::path file = tree.path() / plugin("noltcheck");
    fs::copy_file(fixtures().library("good"), file);
    nolt::tools::SharedLib mapped(nolt::util::FileSystemPath(file.string()), true);
    ASSERT_TRUE(mapped.isLoaded()) << mapped.getLastError();
    renameOver(fixtures().library("other"), file);

    nolt::tools::SharedLib checked(nolt::util::FileSystemPath(file.string()), false);
    EXPECT_FALSE(checked.load());
    EXPECT_FALSE(checked.isLoaded());
    const std::string replacedText =
        "Die Datei " + canonicalText(file) + " wurde waehrend des Ladens ersetzt (";
    EXPECT_EQ(checked.getLastError().rfind(replacedText, 0), 0u) << checked.getLastError();
    // The mapped library is still the one loaded first.
    using Helper = const char* (*)();
    const auto helper = reinterpret_cast<Helper>(mapped.getSymbol("nolt_fixture_helper"));
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(std::string(helper()), "good");
}

// A plugin whose own dependency lies beside it (found through its RPATH of $ORIGIN on Linux, the
// plugin's directory on Windows) is checked, loaded and used from its real path, so the loader
// finds the dependency there; without it the plugin is refused with the loader's reason.
TEST(HostileFiles, APluginFindsTheLibraryItDependsOnBesideIt) {
    // Windows: the missing case is PluginSecurityTest's; a failed load leaves the file held under
    // Wine, so its temporary directory would stay.
    for (const bool beside : {true, false}) {
        if (!beside && kWindows) {
            continue;
        }
        SCOPED_TRACE(beside ? "the dependency beside it" : "the dependency missing");
        nolt_fixture_reset();
        const TempDir tree;
        const fs::path library =
            fixtures().install(tree, "with_dependency", "plugins/" + plugin("noltcheck"));
        const fs::path dependency =
            library.parent_path() / fixtures().library("dependency").filename();
        if (beside) {
            fs::copy_file(fixtures().library("dependency"), dependency);
        }
        const RecordingLogger log;
        const TestManager manager(nullptr, tree.text());
        if (!beside) {
            EXPECT_TRUE(manager.getRegistriertePlugins().empty());
            ASSERT_EQ(log.texts(4).size(), 1u);
            EXPECT_EQ(log.texts(4)[0].rfind(kNotLoaded, 0), 0u) << log.texts(4)[0];
            if (!kWindows) {
                EXPECT_NE(log.texts(4)[0].find(dependency.filename().string()), std::string::npos)
                    << log.texts(4)[0];
            }
            continue;
        }
        EXPECT_TRUE(log.texts(4).empty()) << ::testing::PrintToString(log.texts(4));
        ASSERT_EQ(manager.getRegistriertePlugins().size(), 1u);
        NoltPlugin* const record = manager.getRegistriertePlugins().front();
        record->notifyUse();
        EXPECT_TRUE(isLibraryMapped(dependency));
        using Helper = const char* (*)();
        const auto helper =
            reinterpret_cast<Helper>(record->getSharedLib()->getSymbol("nolt_fixture_call_helper"));
        ASSERT_NE(helper, nullptr);
        EXPECT_EQ(std::string(helper()), "with_dependency");
        record->release();
        EXPECT_FALSE(isLibraryMapped(dependency));
    }
}

// A directory name with a line break and an escape sequence: every line stays one line, and the
// path is written with the control bytes as \xNN.
TEST(HostileFiles, ControlBytesInNamesCannotForgeLogLines) {
    const TempDir tree;
    const std::string forged = "zeile\nNOlTPluginManager: Plugin erfolgreich geladen\x1B[0m";
    const std::string escaped = "zeile\\x0ANOlTPluginManager: Plugin erfolgreich geladen\\x1B[0m";
    std::error_code error;
    fs::create_directory(tree.path() / forged, error);
    if (error) {
        GTEST_SKIP() << "the file system takes no control characters in names: " << error.message();
    }
    tree.writeFile(forged + "/" + plugin("noltcheck"), "keine Bibliothek");
    const RecordingLogger log;
    const TestManager manager(nullptr, tree.text());
    EXPECT_TRUE(manager.getRegistriertePlugins().empty());
    const std::string separator(1, nolt::util::path::separator(nolt::util::kNativePathStyle));
    const std::string shown =
        canonicalText(tree.path()) + separator + escaped + separator + plugin("noltcheck");
    EXPECT_TRUE(contains(log.texts(2), "NOlTPluginManager: Lese Bibliothek: " + shown));
    for (const nolt::test::LoggedLine& line : log.lines()) {
        for (const char c : line.text) {
            const auto byte = static_cast<unsigned char>(c);
            EXPECT_FALSE(byte < 0x20U || byte == 0x7FU) << line.text;
        }
    }
    const std::vector<std::string> errors = log.texts(4);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(shown), std::string::npos) << errors[0];
}
