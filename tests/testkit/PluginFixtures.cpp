/*
 * Finds the built library of a fixture variant and copies it into a test's temporary tree. install
 * goes through library, so a variant that was not built ends in an exception before the tree is
 * touched. Lookup and pluginFileName take their suffix from the same constant.
 */
#include "testkit/PluginFixtures.h"

#include <stdexcept>
#include <utility>

#include "testkit/LibrarySuffix.h"

namespace nolt {
namespace test {

const char* PluginFixtures::librarySuffix() { return kLibrarySuffix; }

std::string PluginFixtures::pluginFileName(const std::string& stem) {
    return stem + kLibrarySuffix;
}

// The list is built on the first call and lives until the program ends, so the reference may be
// kept.
const std::vector<std::string>& PluginFixtures::pluginStems() {
    static const std::vector<std::string> stems{"noltcheck",        "noltfeldinfo", "noltdruck",
                                                "noltverarbeitung", "noltlohn",     "noltbilanz",
                                                "noltumsatz"};
    return stems;
}

PluginFixtures::PluginFixtures(std::filesystem::path fixtureDirectory)
    : m_directory(std::move(fixtureDirectory)) {}

std::filesystem::path PluginFixtures::library(const std::string& variant) const {
    const std::filesystem::path file = m_directory / ("fixture_" + variant + kLibrarySuffix);
    if (!std::filesystem::is_regular_file(file)) {
        throw std::runtime_error("fixture library missing: " + file.string());
    }
    return file;
}

std::filesystem::path PluginFixtures::install(const TempDir& tree, const std::string& variant,
                                              const std::string& relative) const {
    const std::filesystem::path source = library(variant);
    // relative is read as UTF-8, whatever narrow encoding the platform uses.
    const std::filesystem::path target = tree.path() / std::filesystem::u8path(relative);
    std::filesystem::create_directories(target.parent_path());
    // Lets a second install under the same name replace the first; without the option copy_file
    // would fail.
    std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing);
    return target;
}

}  // namespace test
}  // namespace nolt
