// Hostile files in the search tree: entries under listed names that are no regular files (a named
// pipe must not block start-up), plugin files changed after the loader checked them (a file put in
// place by rename must not be run unchecked at first use), and names that would forge log lines.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <system_error>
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

std::string changedText(const fs::path& file) {
    return "Die Datei " + canonicalText(file) + " hat sich seit ihrer Pruefung geaendert";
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
    fs::rename(incoming, file);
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
        std::function<void(const fs::path&)> apply;
        bool changed;
        bool otherProductVersion;
    };
    const std::vector<Change> changes = {
        {"unchanged", [](const fs::path&) {}, false, false},
        {"replaced by rename with a plugin of another product version",
         [](const fs::path& file) { renameOver(hostileFixture("replacement"), file); }, true, true},
        {"replaced by rename with an identical copy",
         [](const fs::path& file) { renameOver(registryFixture("second"), file); }, true, false},
        // Only the file's identity (inode, file index) tells this one apart.
        {"replaced by rename with a copy of the same size and time",
         [](const fs::path& file) {
             const fs::file_time_type time = fs::last_write_time(file);
             const fs::path incoming = file.parent_path() / "neu.tmp";
             fs::copy_file(file, incoming);
             fs::last_write_time(incoming, time);
             fs::rename(incoming, file);
         },
         true, false},
        {"rewritten in place with another plugin",
         [](const fs::path& file) {
             std::ifstream in(hostileFixture("replacement"), std::ios::binary);
             const std::string bytes((std::istreambuf_iterator<char>(in)),
                                     std::istreambuf_iterator<char>());
             std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
         },
         true, true},
        {"modification time changed",
         [](const fs::path& file) {
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::hours(1));
         },
         true, false},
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

        c.apply(file);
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
        EXPECT_EQ(contains(log.texts(4), kUseFailed + changedText(file)), c.changed);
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
