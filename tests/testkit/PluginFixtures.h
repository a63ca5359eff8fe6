// The test plugin libraries built from tests/fixtures/: where a variant's file is, the plugin
// file names of the framework's selection list, and copying a variant into a temporary tree
// under such a name.
#ifndef TESTS_TESTKIT_PLUGINFIXTURES_H
#define TESTS_TESTKIT_PLUGINFIXTURES_H

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/TempDir.h"

namespace nolt {
namespace test {

class PluginFixtures {
  public:
    // The library suffix of the platform: ".dll" or ".so".
    static const char* librarySuffix();
    // A listed stem ("noltcheck") with the library suffix.
    static std::string pluginFileName(const std::string& stem);
    // The seven listed stems.
    static const std::vector<std::string>& pluginStems();

    explicit PluginFixtures(std::filesystem::path fixtureDirectory);

    // The built file of a variant ("good" gives fixture_good.so).
    std::filesystem::path library(const std::string& variant) const;
    // Copies the variant to the relative path below the tree (directories are made) and returns
    // the copy's path.
    std::filesystem::path install(const TempDir& tree, const std::string& variant,
                                  const std::string& relative) const;

  private:
    std::filesystem::path m_directory;
};

}  // namespace test
}  // namespace nolt

#endif
