/*
 * Makes a directory of its own under the system's temporary path and creates subdirectories and
 * files in it on request, with relative names read as UTF-8.
 */
#include "testkit/TempDir.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace nolt {
namespace test {

TempDir::TempDir() {
    // Shared by all objects of the process, so two made at the same clock reading still get
    // different names.
    static std::atomic<unsigned> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            base / ("nolt-test-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::error_code error;
        // An existing directory gives false, not success, so only one made here is ever taken; the
        // next attempt uses a new counter value.
        if (std::filesystem::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    // With an error_code a failed removal does not throw out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_path, error);
}

std::filesystem::path TempDir::makeDirectory(const std::string& relative) const {
    const std::filesystem::path dir = m_path / std::filesystem::u8path(relative);
    std::filesystem::create_directories(dir);
    return dir;
}

std::filesystem::path TempDir::writeFile(const std::string& relative,
                                         const std::string& content) const {
    const std::filesystem::path file = m_path / std::filesystem::u8path(relative);
    std::filesystem::create_directories(file.parent_path());
    // Binary keeps line ends as given on Windows too.
    std::ofstream out(file, std::ios::binary);
    out << content;
    // A failed open also leaves the stream in a failed state, so this check covers it.
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
    return file;
}

}  // namespace test
}  // namespace nolt
