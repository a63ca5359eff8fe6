#include <windows.h>

#include "testkit/LibraryProbe.h"

namespace nolt {
namespace test {

bool isLibraryMapped(const std::filesystem::path& file) {
    // Takes no reference, so nothing to give back.
    return GetModuleHandleW(std::filesystem::absolute(file).wstring().c_str()) != nullptr;
}

}  // namespace test
}  // namespace nolt
