// The reader of a library file's tables over real fixture libraries, damaged copies of them and
// files made to break it: the names a library exports and the libraries it needs, read through
// the dynamic segment as the loader reads them, through the section headers when that fails, and
// "unknown" when neither can be read; within its bounds whatever a file claims.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include <noltplugin/support/LibraryTables.h>

#include "testkit/ElfSurgery.h"
#include "testkit/LibrarySuffix.h"
#include "testkit/NativeStyle.h"
#include "testkit/PluginFixtures.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {
namespace {

using nolt::util::LibraryTables;
using Presence = LibraryTables::Presence;

std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::filesystem::path hostile(const std::string& variant) {
    return std::filesystem::u8path(NOLT_HOSTILE_FIXTURE_DIR) /
           ("hostile_" + variant + kLibrarySuffix);
}

std::filesystem::path fixture(const std::string& variant) {
    return PluginFixtures(std::filesystem::u8path(NOLT_FIXTURE_DIR)).library(variant);
}

bool contains(const LibraryTables& tables, const std::string& name) {
    return tables.findExport(name) == Presence::exported;
}

// What every plugin fixture exports.
const char* const kPluginExports[] = {"nolt_plugin_get_types", "nolt_plugin_initialize",
                                      "nolt_fixture_on_load", "nolt_fixture_on_unload"};

TEST(LibraryTables, ReadsTheNamesALibraryExports) {
    const LibraryTables plain = LibraryTables::ofFile(hostile("crash_in_types").string());
    ASSERT_TRUE(plain.exportsComplete());
    for (const char* name : {"nolt_plugin_get_types", "nolt_plugin_initialize",
                             "nolt_plugin_get_check_service", "misbehaving_on_load"}) {
        EXPECT_TRUE(contains(plain, name)) << name;
    }
    EXPECT_EQ(plain.findExport("not_there"), Presence::absent);
    EXPECT_TRUE(plain.lookalike("nolt_plugin_get_types").empty());
    EXPECT_EQ(plain.format(), kWindows ? LibraryTables::Format::pe : LibraryTables::Format::elf);
    EXPECT_EQ(plain.wordSize(), static_cast<int>(sizeof(void*) * 8));
    EXPECT_EQ(plain.exportSource(), kWindows ? LibraryTables::ExportSource::exportDirectory
                                             : LibraryTables::ExportSource::dynamicSegment);

    const LibraryTables mangled = LibraryTables::ofFile(hostile("mangled_factory").string());
    EXPECT_FALSE(contains(mangled, "nolt_plugin_get_check_service"));
    EXPECT_EQ(mangled.lookalike("nolt_plugin_get_check_service"),
              "_Z29nolt_plugin_get_check_servicev");
    // The length in front of the name must match: a longer name does not pass for a shorter one.
    EXPECT_TRUE(mangled.lookalike("get_check_service").empty());

    // The other word size: 32-bit ELF on Linux, 64-bit PE on Windows.
    const std::filesystem::path other = hostile("other_architecture");
    if (std::filesystem::exists(other)) {
        const LibraryTables foreign = LibraryTables::ofFile(other.string());
        EXPECT_TRUE(foreign.exportsComplete());
        EXPECT_TRUE(contains(foreign, "nolt_plugin_get_types"));
        EXPECT_EQ(foreign.wordSize(), kWindows ? 64 : 32);
    }
}

TEST(LibraryTables, NamesTheLibrariesAFileNeeds) {
    const LibraryTables tables = LibraryTables::ofFile(fixture("good").string());
    ASSERT_TRUE(tables.importsComplete());
    const std::string counters =
        kWindows ? "nolt_fixture_counters.dll" : "libnolt_fixture_counters.so";
    EXPECT_NE(std::find(tables.imports().begin(), tables.imports().end(), counters),
              tables.imports().end())
        << ::testing::PrintToString(tables.imports());
    if (kWindows) {
        const LibraryTables dependent = LibraryTables::ofFile(fixture("with_dependency").string());
        const std::vector<std::string>& imports = dependent.imports();
        EXPECT_NE(std::find(imports.begin(), imports.end(), "fixture_dependency.dll"),
                  imports.end());
    }
}

TEST(LibraryTables, DamagedOrForeignFilesGiveWhatCanBeRead) {
    for (const std::string& bytes :
         {std::string(), std::string("no library\n"),
          std::string("\x7f"
                      "ELF"),
          std::string("MZ"), std::string("MZ") + std::string(58, '\0') + "\xff\xff\xff\x7f",
          std::string("\x7f"
                      "ELF\x02\x01") +
              std::string(64, '\xff')}) {
        const LibraryTables tables = LibraryTables::ofBytes(bytes);
        EXPECT_EQ(tables.exportCount(), 0u);
        EXPECT_NE(tables.findExport("nolt_plugin_get_types"), Presence::absent);
    }
    EXPECT_EQ(LibraryTables::ofBytes("no library").format(), LibraryTables::Format::unknown);
    const LibraryTables missing = LibraryTables::ofFile("/nonexistent/nowhere.so");
    EXPECT_EQ(missing.format(), LibraryTables::Format::unknown);
    EXPECT_EQ(missing.findExport("nolt_plugin_get_types"), Presence::unknown);

    // Every cut of a real library, and the library with a run of bytes overwritten, is read
    // without reading past its end.
    const std::string library = fileBytes(hostile("crash_in_types"));
    ASSERT_GT(library.size(), 1024u);
    const std::size_t step = library.size() / 97 + 1;
    for (std::size_t size = 0; size < library.size(); size += step) {
        const LibraryTables cut = LibraryTables::ofBytes(library.substr(0, size));
        EXPECT_LE(cut.exportCount(), 1000u);
        std::string damaged = library;
        damaged.replace(size, std::min<std::size_t>(64, library.size() - size), 64, '\xff');
        const LibraryTables scrambled = LibraryTables::ofBytes(damaged);
        EXPECT_LE(scrambled.peakMemory(), LibraryTables::kMaxMemoryBytes);
    }
}

// sstrip leaves a library without section headers; the loader never needed them, and neither
// does the reader. Without the dynamic segment it falls back to the section headers; without
// both it cannot say.
TEST(LibraryTables, ReadsTheDynamicSegmentFirstAndTheSectionHeadersAfter) {
    const std::string library = fileBytes(fixture("good"));
    if (!elf::isElf64(library)) {
        GTEST_SKIP() << "a 64-bit ELF library is edited here";
    }
    std::string stripped = library;
    elf::stripSectionHeaders(stripped);
    std::string hidden = library;
    elf::hideDynamicSegment(hidden);
    std::string neither = stripped;
    elf::hideDynamicSegment(neither);
    const struct {
        const char* name;
        const std::string& bytes;
        LibraryTables::ExportSource source;
    } cases[] = {{"whole", library, LibraryTables::ExportSource::dynamicSegment},
                 {"no section headers", stripped, LibraryTables::ExportSource::dynamicSegment},
                 {"no dynamic segment", hidden, LibraryTables::ExportSource::sectionHeaders}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LibraryTables tables = LibraryTables::ofBytes(c.bytes);
        EXPECT_EQ(tables.exportSource(), c.source);
        EXPECT_TRUE(tables.exportsComplete());
        for (const char* name : kPluginExports) {
            EXPECT_TRUE(contains(tables, name)) << name;
        }
        EXPECT_EQ(tables.findExport("nolt_plugin_get_check_service_x"), Presence::absent);
    }
    const LibraryTables unreadable = LibraryTables::ofBytes(neither);
    EXPECT_EQ(unreadable.exportSource(), LibraryTables::ExportSource::none);
    EXPECT_EQ(unreadable.findExport("nolt_plugin_get_types"), Presence::unknown);
    EXPECT_EQ(unreadable.wordSize(), 64);
}

// A working plugin with a sparse tail of 6 GB is read at the offsets it needs, not whole.
TEST(LibraryTables, AHugeFileIsReadAtTheOffsetsItNeeds) {
    TempDir tree;
    const std::filesystem::path copy = tree.path() / ("huge" + std::string(kLibrarySuffix));
    std::filesystem::copy_file(fixture("good"), copy);
    std::error_code failed;
    std::filesystem::resize_file(copy, std::uintmax_t{6} << 30U, failed);
    if (failed) {
        GTEST_SKIP() << "no sparse file of 6 GB here: " << failed.message();
    }
    const LibraryTables tables = LibraryTables::ofFile(copy.string());
    EXPECT_TRUE(tables.exportsComplete());
    for (const char* name : kPluginExports) {
        EXPECT_TRUE(contains(tables, name)) << name;
    }
    EXPECT_LE(tables.peakMemory(), std::size_t{1} << 20U);
}

// Symbol tables made to exhaust a reader: 200,000 symbols that all name one string of 64 KiB,
// as many that each start somewhere else in it, and names of 3 MiB together. The tables are read
// through the section headers (the dynamic segment hidden, as a reader must fall back to them).
TEST(LibraryTables, ForgedSymbolTablesAreReadWithinTheBounds) {
    const std::string library = fileBytes(fixture("good"));
    if (!elf::isElf64(library)) {
        GTEST_SKIP() << "a 64-bit ELF library is edited here";
    }
    constexpr std::uint32_t kSymbols = 200000;
    const std::string longName(64 * 1024, 'n');
    const std::string longStrings = std::string(1, '\0') + longName + std::string(1, '\0');
    std::vector<std::uint32_t> sameName(kSymbols, 1);
    std::vector<std::uint32_t> everywhere(kSymbols);
    for (std::uint32_t i = 0; i < kSymbols; ++i) {
        everywhere[i] = 1 + i % static_cast<std::uint32_t>(longName.size());
    }
    // 300,000 names of 10 bytes: over the names' bound.
    std::string manyStrings(1, '\0');
    std::vector<std::uint32_t> manyNames;
    for (std::uint32_t i = 0; i < 300000; ++i) {
        manyNames.push_back(static_cast<std::uint32_t>(manyStrings.size()));
        const std::string number = std::to_string(1000000 + i);
        manyStrings += "fn" + number + '\0';
    }
    const struct {
        const char* name;
        const std::string& strings;
        const std::vector<std::uint32_t>& offsets;
        bool complete;
    } cases[] = {{"one long name", longStrings, sameName, true},
                 {"long names everywhere", longStrings, everywhere, false},
                 {"too many names", manyStrings, manyNames, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string forged = library;
        elf::appendSymbolTable(forged, c.strings, c.offsets);
        elf::hideDynamicSegment(forged);
        const LibraryTables tables = LibraryTables::ofBytes(forged);
        EXPECT_EQ(tables.exportSource(), LibraryTables::ExportSource::sectionHeaders);
        EXPECT_EQ(tables.exportsComplete(), c.complete);
        EXPECT_LE(tables.peakMemory(), LibraryTables::kMaxMemoryBytes);
        std::size_t total = 0;
        for (std::size_t i = 0; i < tables.exportCount(); ++i) {
            EXPECT_LE(tables.exportName(i).size(), LibraryTables::kMaxNameBytes);
            total += tables.exportName(i).size() + 1;
        }
        EXPECT_LE(total, LibraryTables::kMaxNamesBytes);
        // A name the table may have lost is not called absent.
        EXPECT_EQ(tables.findExport("nolt_plugin_get_types"),
                  c.complete ? Presence::absent : Presence::unknown);

        // With its dynamic segment the same file is read as the loader reads it.
        std::string loadable = library;
        elf::appendSymbolTable(loadable, c.strings, c.offsets);
        const LibraryTables real = LibraryTables::ofBytes(loadable);
        EXPECT_EQ(real.exportSource(), LibraryTables::ExportSource::dynamicSegment);
        EXPECT_TRUE(contains(real, "nolt_plugin_get_types"));
    }

    // The same from a file, through the reader's few blocks.
    TempDir tree;
    std::string forged = library;
    elf::appendSymbolTable(forged, longStrings, sameName);
    elf::hideDynamicSegment(forged);
    const std::filesystem::path file = tree.path() / "forged.so";
    writeBytes(file, forged);
    const LibraryTables fromFile = LibraryTables::ofFile(file.string());
    EXPECT_TRUE(fromFile.exportsComplete());
    EXPECT_LE(fromFile.peakMemory(), std::size_t{1} << 20U);
}

}  // namespace
}  // namespace test
}  // namespace nolt
