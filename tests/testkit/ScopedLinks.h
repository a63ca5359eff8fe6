// Links that a test makes inside its temporary directory, removed again (never their targets)
// when the object goes. Declare it after the TempDir: the Windows build's
// std::filesystem::remove_all would follow a directory link, and loop forever on a cycle.
#ifndef TESTS_TESTKIT_SCOPEDLINKS_H
#define TESTS_TESTKIT_SCOPEDLINKS_H

#include <filesystem>
#include <string>
#include <vector>

namespace nolt {
namespace test {

class ScopedLinks {
  public:
    ScopedLinks() = default;
    ~ScopedLinks();
    ScopedLinks(const ScopedLinks&) = delete;
    ScopedLinks& operator=(const ScopedLinks&) = delete;

    // As createDirectoryLink and createFileLink; false with the reason when the platform cannot
    // make the link.
    bool toDirectory(const std::filesystem::path& link, const std::filesystem::path& target,
                     std::string& reason);
    bool toFile(const std::filesystem::path& link, const std::filesystem::path& target,
                std::string& reason);

  private:
    std::vector<std::filesystem::path> m_links;
};

}  // namespace test
}  // namespace nolt

#endif
