// Shared pieces of the scanner tests: where the fixture libraries are, and a test fixture with a
// tree of candidates, a cache of its own, a recording logger and a short time limit.
#ifndef TESTS_SCANNER_SCANNERTESTSUPPORT_H
#define TESTS_SCANNER_SCANNERTESTSUPPORT_H

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <noltplugin/scanner/NoltPruefprozess.h>

#include "plugin/PluginTestSupport.h"
#include "testkit/LibrarySuffix.h"
#include "testkit/NativeStyle.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempDir.h"

namespace nolt {
namespace test {

namespace fs = std::filesystem;

inline const std::string kSuffix = kLibrarySuffix;
// Short, but long enough for a good plugin's check under Wine or a sanitizer on a loaded machine.
inline constexpr std::chrono::milliseconds kLimit{kWindows ? 1500 : 500};
inline constexpr char kScannerStarted[] = "NOlTPluginManager: Pruefprozess ";

inline fs::path hostile(const std::string& variant) {
    return fs::u8path(NOLT_HOSTILE_FIXTURE_DIR) / ("hostile_" + variant + kSuffix);
}
inline fs::path sample(const std::string& stem) {
    return fs::u8path(NOLT_SAMPLE_DIR) / (stem + kSuffix);
}

inline std::size_t countContaining(const std::vector<std::string>& lines,
                                   const std::string& piece) {
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(),
        [&](const std::string& line) { return line.find(piece) != std::string::npos; }));
}

// Each test has a cache of its own and the scanner settings of a host that set nothing but a
// short time limit.
class Scanner : public ::testing::Test {
  protected:
    void SetUp() override {
        NoltPruefprozess::setzeZeitlimit(kLimit);
        NoltPruefprozess::setzeAktiv(true);
    }
    void TearDown() override {
        NoltPruefprozess::setzeZeitlimit(std::chrono::milliseconds(0));
        NoltPruefprozess::setzeProgramm("");
        NoltPruefprozess::setzeDiensteBenutzen(false);
        NoltPruefprozess::setzeUrteileMerken(true);
    }

    fs::path install(const fs::path& library, const std::string& relative) const {
        const fs::path to = tree.path() / fs::u8path(relative);
        fs::create_directories(to.parent_path());
        fs::copy_file(library, to, fs::copy_options::overwrite_existing);
        return to;
    }
    std::unique_ptr<TestManager> start() {
        logger.clear();
        return std::make_unique<TestManager>(nullptr, tree.text());
    }
    std::string cacheFile() const { return NoltPruefprozess::getUrteilsdatei(); }
    std::size_t scannersStarted() const {
        return countContaining(logger.texts(1), std::string(kScannerStarted) +
                                                    NoltPruefprozess::getProgramm() + " prueft");
    }
    const AbgelehnterKandidat* rejected(const TestManager& manager, const fs::path& path) {
        m_rejected = manager.getAbgelehnteKandidaten();
        for (const AbgelehnterKandidat& entry : m_rejected) {
            if (entry.pfad == canonicalText(path)) {
                return &entry;
            }
        }
        return nullptr;
    }

    TempDir tree;
    TempDir cache;
    ScopedEnvironment cacheDirectory{"NOLTPLUGIN_CACHE_DIR", cache.text()};
    RecordingLogger logger;

  private:
    std::vector<AbgelehnterKandidat> m_rejected;
};

}  // namespace test
}  // namespace nolt

#endif
