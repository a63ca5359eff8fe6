// Helpers of the extension and registry tests: periods and case types in short, a version-1 plugin
// record that a test makes itself (for a library file that need not exist, or a fixture it lets
// initialise), and where the registry fixture libraries are.
#ifndef TESTS_REGISTRY_REGISTRYTESTSUPPORT_H
#define TESTS_REGISTRY_REGISTRYTESTSUPPORT_H

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <noltapi/SharedLib.h>
#include <noltplugin/domain/Unterfallart.h>
#include <noltplugin/domain/Veranlagungszeitraum.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/support/FileSystemPath.h>

#include "testkit/LibrarySuffix.h"

namespace nolt {
namespace test {

// A period of the given kind and year; the other components as given.
inline Veranlagungszeitraum zeitraum(std::int32_t jahr, std::int32_t art = 0,
                                     std::int32_t wert1 = 0, std::int32_t wert2 = 0,
                                     std::int32_t wert3 = 0) {
    return Veranlagungszeitraum(art, jahr, wert1, wert2, wert3, std::to_string(jahr), 0);
}

class TestRecord : public NoltPluginV1 {
  public:
    explicit TestRecord(const std::string& bibliothek,
                        const std::string& produktVersion = "38, 4, 2, 0")
        : NoltPluginV1(std::make_unique<nolt::tools::SharedLib>(
              nolt::util::FileSystemPath(bibliothek), false)) {
        setProduktVersion(produktVersion);
    }
    using NoltPluginV1::initialize;
};

#ifdef NOLT_REGISTRY_FIXTURE_DIR
// The built registry fixture of a variant ("check" gives regfixture_check.so).
inline std::filesystem::path registryFixture(const std::string& variant) {
    return std::filesystem::path(NOLT_REGISTRY_FIXTURE_DIR) /
           ("regfixture_" + variant + kLibrarySuffix);
}
#endif

}  // namespace test
}  // namespace nolt

#endif
