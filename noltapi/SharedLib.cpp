/*
 * Manages one library through load, unload and reload, leaving the system calls to the platform
 * functions. The first successful load records the file's identity, which survives unload() and is
 * passed to each later load as the expected one. releaseFile() ends this cycle for good.
 */
#include <noltapi/SharedLib.h>

#include <noltapi/platform/DynamicLibrary.h>

#include <exception>

namespace nolt {
namespace tools {

SharedLib::SharedLib(const nolt::util::FileSystemPath& path, bool loadNow) : m_path(path) {
    if (loadNow) {
        load();
    }
}

SharedLib::SharedLib(const nolt::util::FileSystemPath& canonicalPath, bool loadNow, CanonicalPath)
    : m_path(canonicalPath), m_fullPath(canonicalPath.getString()) {
    if (loadNow) {
        load();
    }
}

bool SharedLib::knowFullPath() {
    // A path given as canonical fills this at construction, so the file system is not asked again.
    if (!m_fullPath.empty()) {
        return true;
    }
    try {
        m_fullPath = m_path.getCanonicalPath().getString();
    } catch (const std::exception& e) {
        m_lastError = e.what();
        return false;
    }
    return true;
}

const std::string& SharedLib::getLastError() const { return m_lastError; }

SharedLib::~SharedLib() {
    unload();
    platform::releaseGuard(m_guard);
}

bool SharedLib::load() {
    if (m_handle != nullptr) {
        return true;
    }
    m_lastError.clear();
    if (m_released) {
        m_lastError = "Die Bibliothek " + m_path.getString() +
                      " gehoert zu einem entfernten Plugin und wird nicht mehr geladen";
        return false;
    }
    if (!knowFullPath()) {
        return false;
    }
    FileIdentity loaded;
    // A null expected identity makes this load the check; a failed one leaves m_checked empty, so
    // the next attempt checks afresh.
    m_handle = platform::openLibrary(m_fullPath, m_checked ? &*m_checked : nullptr, loaded, m_guard,
                                     m_lastError);
    if (m_handle != nullptr && !m_checked) {
        m_checked = loaded;
    }
    return m_handle != nullptr;
}

bool SharedLib::unload() {
    if (m_handle == nullptr) {
        return true;
    }
    void* const handle = m_handle;
    // Cleared before closing, so even a failed close leaves the handle unloaded and no second
    // unload() closes it again.
    m_handle = nullptr;
    return platform::closeLibrary(handle);
}

void SharedLib::releaseFile() noexcept {
    unload();
    platform::releaseGuard(m_guard);
    // The destructor releases the guard too; null keeps it from releasing the same one twice.
    m_guard = nullptr;
    m_released = true;
}

bool SharedLib::isLoaded() const { return m_handle != nullptr; }

void* SharedLib::getSymbol(const std::string& name) const {
    return m_handle != nullptr ? platform::findSymbol(m_handle, name) : nullptr;
}

const nolt::util::FileSystemPath& SharedLib::getName() const { return m_path; }

std::string SharedLib::getCoreName() const {
    const std::string leaf = m_path.getFileName().getString();
    const std::string::size_type dot = leaf.rfind('.');
    // Only the last suffix goes: "abc.so.1" gives "abc.so", while ".abc" stays whole because its
    // dot comes first.
    return dot == std::string::npos || dot == 0 ? leaf : leaf.substr(0, dot);
}

}  // namespace tools
}  // namespace nolt
