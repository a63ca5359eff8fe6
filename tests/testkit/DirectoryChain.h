// A chain of nested directories of one name below a directory, as deep as a test asks: on POSIX
// deeper than the path limit (it is made and removed through descriptors, one level at a time),
// on Windows as deep as the long-path form reaches. Files can be put at any depth. The chain is
// removed when the object goes.
#ifndef TESTS_TESTKIT_DIRECTORYCHAIN_H
#define TESTS_TESTKIT_DIRECTORYCHAIN_H

#include <cstddef>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace nolt {
namespace test {

class DirectoryChain {
  public:
    // levels directories named name, the first in below.
    DirectoryChain(const std::filesystem::path& below, std::size_t levels,
                   const std::string& name = "d");
    ~DirectoryChain();
    DirectoryChain(const DirectoryChain&) = delete;
    DirectoryChain& operator=(const DirectoryChain&) = delete;

    // The path text of the directory at that depth (1 is the first of the chain), joined with
    // the platform's separator; may be longer than any path the system takes.
    std::string pathAt(std::size_t depth) const;
    // Copies the file into the directory at that depth under the name.
    void copyFile(const std::filesystem::path& source, std::size_t depth, const std::string& name);

  private:
    std::filesystem::path m_below;
    std::size_t m_levels;
    std::string m_name;
    // POSIX: the deepest directory, open, from which the chain is removed upwards.
    int m_bottom = -1;
    // The files put into the chain, by depth, removed with it.
    std::vector<std::pair<std::size_t, std::string>> m_files;
};

}  // namespace test
}  // namespace nolt

#endif
