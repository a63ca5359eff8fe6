// The framework library's side of FrameworkModule.h: while this library is loaded, the path code
// in noltapi knows an address inside it.
#include <noltplugin/support/FrameworkModule.h>

namespace {

// Its address lies in this library's code, whatever file the library was loaded from.
void insideTheFramework() {}

const void* ownAddress() { return reinterpret_cast<const void*>(&insideTheFramework); }

struct Registration {
    Registration() { nolt::util::framework_module::enter(ownAddress()); }
    ~Registration() { nolt::util::framework_module::leave(ownAddress()); }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
};

const Registration registration;

}  // namespace
