#include <noltplugin/support/platform/DependencySearch.h>

namespace nolt {
namespace util {
namespace platform {

DependencyLookup findDependency(const std::string& /*name*/,
                                const std::string& /*pluginDirectory*/) {
    return DependencyLookup();
}

}  // namespace platform
}  // namespace util
}  // namespace nolt
