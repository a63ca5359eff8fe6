#include <dlfcn.h>

#include "testkit/LibraryProbe.h"

namespace nolt {
namespace test {

bool isLibraryMapped(const std::filesystem::path& file) {
    void* const handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    // RTLD_NOLOAD still counts a reference; give it back.
    dlclose(handle);
    return true;
}

}  // namespace test
}  // namespace nolt
