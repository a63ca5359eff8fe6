// A fresh temporary directory for one test, removed with everything in it when the object goes.
#ifndef TESTS_TESTKIT_TEMPDIR_H
#define TESTS_TESTKIT_TEMPDIR_H

#include <filesystem>
#include <string>

namespace nolt {
namespace test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }
    // The directory as the 8-bit text the framework takes.
    std::string text() const { return m_path.string(); }

    // Creates the directories of a relative path below this directory.
    std::filesystem::path makeDirectory(const std::string& relative) const;
    // Writes a file below this directory, creating its directories.
    std::filesystem::path writeFile(const std::string& relative,
                                    const std::string& content = "") const;

  private:
    std::filesystem::path m_path;
};

}  // namespace test
}  // namespace nolt

#endif
