// The host tool's readers of outside bytes, compiled into this program from tools/: the export
// tables of library files (ELF and PE, also damaged ones), the repair of text that should be
// UTF-8, and the JSON text of answers whatever bytes their strings hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "../../tools/ExportedSymbols.h"
#include "../../tools/JsonText.h"
#include "../../tools/Utf8Text.h"
#include "testkit/LibrarySuffix.h"
#include "testkit/NativeStyle.h"

namespace nolt {
namespace test {
namespace {

using nolt::host::ExportedSymbols;

const std::string kReplacement = "\xef\xbf\xbd";

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::filesystem::path hostile(const std::string& variant) {
    return std::filesystem::u8path(NOLT_HOSTILE_FIXTURE_DIR) /
           ("hostile_" + variant + kLibrarySuffix);
}

TEST(ExportedSymbols, ReadsTheNamesALibraryExports) {
    const ExportedSymbols plain = ExportedSymbols::ofFile(hostile("crash_in_types").string());
    ASSERT_TRUE(plain.readable());
    for (const char* name : {"nolt_plugin_get_types", "nolt_plugin_initialize",
                             "nolt_plugin_get_check_service", "misbehaving_on_load"}) {
        EXPECT_TRUE(plain.contains(name)) << name;
    }
    EXPECT_TRUE(plain.lookalike("nolt_plugin_get_types").empty());

    const ExportedSymbols mangled = ExportedSymbols::ofFile(hostile("mangled_factory").string());
    EXPECT_FALSE(mangled.contains("nolt_plugin_get_check_service"));
    EXPECT_EQ(mangled.lookalike("nolt_plugin_get_check_service"),
              "_Z29nolt_plugin_get_check_servicev");
    // The length in front of the name must match: a longer name does not pass for a shorter one.
    EXPECT_TRUE(mangled.lookalike("get_check_service").empty());

    // The other word size: 32-bit ELF on Linux, 64-bit PE on Windows.
    const std::filesystem::path other = hostile("other_architecture");
    if (std::filesystem::exists(other)) {
        const ExportedSymbols foreign = ExportedSymbols::ofFile(other.string());
        EXPECT_TRUE(foreign.readable());
        EXPECT_TRUE(foreign.contains("nolt_plugin_get_types"));
    }
}

TEST(ExportedSymbols, DamagedOrForeignFilesGiveWhatCanBeRead) {
    for (const std::string& bytes :
         {std::string(), std::string("no library\n"),
          std::string("\x7f"
                      "ELF"),
          std::string("MZ"), std::string("MZ") + std::string(58, '\0') + "\xff\xff\xff\x7f",
          std::string("\x7f"
                      "ELF\x02\x01") +
              std::string(64, '\xff')}) {
        const ExportedSymbols symbols = ExportedSymbols::ofImage(bytes);
        EXPECT_TRUE(symbols.names().empty());
    }
    EXPECT_FALSE(ExportedSymbols::ofImage("no library").readable());
    EXPECT_FALSE(ExportedSymbols::ofFile("/nonexistent/nowhere.so").readable());

    // Every cut of a real library, and the library with a run of bytes overwritten, is read
    // without reading past its end.
    const std::string library = fileBytes(hostile("crash_in_types"));
    ASSERT_GT(library.size(), 1024u);
    const std::size_t step = library.size() / 97 + 1;
    for (std::size_t size = 0; size < library.size(); size += step) {
        const ExportedSymbols cut = ExportedSymbols::ofImage(library.substr(0, size));
        EXPECT_LE(cut.names().size(), 1000u);
        std::string damaged = library;
        damaged.replace(size, std::min<std::size_t>(64, library.size() - size), 64, '\xff');
        const ExportedSymbols scrambled = ExportedSymbols::ofImage(damaged);
        EXPECT_LE(scrambled.names().size(), std::size_t{1} << 20);
    }
}

TEST(RepairUtf8, KeepsWellFormedTextAndReplacesEveryBadByte) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"Pr\xc3\xbc"
         "fung \xe2\x82\xac \xf0\x9f\x98\x80",
         "Pr\xc3\xbc"
         "fung \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"Pr\xfc"
         "fung",
         "Pr" + kReplacement + "fung"},
        {"\xc3", kReplacement},
        {"\x80\xbf", kReplacement + kReplacement},
        // Overlong, a surrogate, above U+10FFFF.
        {"\xc0\xaf", kReplacement + kReplacement},
        {"\xed\xa0\x80", kReplacement + kReplacement + kReplacement},
        {"\xf4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
        // A truncated sequence before a good character keeps the character.
        {"\xe2\x82"
         "a",
         kReplacement + kReplacement + "a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nolt::host::repairUtf8(c.in), c.out) << c.in;
    }
}

TEST(JsonText, IsValidJsonWhateverBytesTheStringsHold) {
    const nlohmann::json answer = {{"path",
                                    "/tmp/Pr\xfc"
                                    "fung"},
                                   {"K\xe4y", {"\xff", "ok"}}};
    const nlohmann::json parsed = nlohmann::json::parse(nolt::host::jsonText(answer));
    // Windows reads the bytes in the ANSI code page (Wine's default: 1252), POSIX replaces them.
    const std::string umlaut = kWindows ? "\xc3\xbc" : kReplacement;
    EXPECT_EQ(parsed["path"], "/tmp/Pr" + umlaut + "fung");
    EXPECT_EQ(parsed.size(), 2u);
}

TEST(JsonText, CarriesEveryByteBetweenTheToolsProcesses) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) {
        all += static_cast<char>(byte);
    }
    const nlohmann::json value = {{all, {all, 7, true}}, {"plain", "text"}};
    EXPECT_EQ(nolt::host::jsonAsBytes(nolt::host::bytesAsJson(value)), value);
}

}  // namespace
}  // namespace test
}  // namespace nolt
