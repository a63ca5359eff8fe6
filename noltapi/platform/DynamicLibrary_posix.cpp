#include <noltapi/platform/DynamicLibrary.h>

#include <dlfcn.h>

#include <exception>

namespace nolt {
namespace tools {
namespace platform {

void* openLibrary(const nolt::util::FileSystemPath& path, std::string& error) {
    std::string fullPath;
    try {
        fullPath = path.getCanonicalPath().getString();
    } catch (const std::exception& e) {
        error = e.what();
        return nullptr;
    }
    // RTLD_NOW: a missing symbol fails here, not at some later call. RTLD_LOCAL: plugins cannot
    // interpose each other's symbols.
    void* const handle = dlopen(fullPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* const reason = dlerror();
        error = reason != nullptr ? reason : "unbekannter Fehler beim Laden von " + fullPath;
    }
    return handle;
}

bool closeLibrary(void* handle) { return dlclose(handle) == 0; }

void* findSymbol(void* handle, const std::string& name) {
    dlerror();
    return dlsym(handle, name.c_str());
}

}  // namespace platform
}  // namespace tools
}  // namespace nolt
