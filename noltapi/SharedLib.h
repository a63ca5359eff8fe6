// Handle of one dynamic library of the core library: plugin discovery creates one per candidate
// file, the loader and the plugin record own it and load, query and unload the library through
// it. Libraries are always loaded by their full canonical path, and only from regular files.
//
// The first load that succeeds is the check of the file (the loader's, for a plugin): the handle
// remembers the file's identity then (FileIdentity) and refuses every later load of a file that is
// not the same any more, and every load whose loader mapped another file than the one checked (a
// file swapped while it loaded). On Windows the handle also keeps the checked file open from then
// on, sharing reading and deleting but not writing, so that nobody rewrites it in place while the
// handle lives. A plugin file is therefore replaced by renaming the new file over it, never by
// writing into it (which would change a library that may be mapped), and the new file is used
// only after the plugins are loaded anew (NOlTPluginManager::reload()), which checks it.
#ifndef NOLTAPI_SHAREDLIB_H
#define NOLTAPI_SHAREDLIB_H

#include <optional>
#include <string>

#include <noltapi/FileIdentity.h>
#include <noltapi/noltapi_export.h>
#include <noltplugin/support/FileSystemPath.h>

namespace nolt {
namespace tools {

class NOLTAPI_EXPORT SharedLib {
  public:
    // Marks a path that is canonical already (FileSystemPath::getCanonicalPath()), as discovery's
    // candidates are.
    struct CanonicalPath {};

    // With loadNow the library is loaded at once; discovery passes false. The path is made
    // canonical once, at the first load.
    SharedLib(const nolt::util::FileSystemPath& path, bool loadNow);
    // The same for a canonical path, which is loaded as it is.
    SharedLib(const nolt::util::FileSystemPath& canonicalPath, bool loadNow, CanonicalPath);
    SharedLib(const SharedLib&) = delete;
    SharedLib& operator=(const SharedLib&) = delete;

    // Why the last load failed; empty after a successful load.
    virtual const std::string& getLastError() const;
    // Unloads the library if it is loaded.
    virtual ~SharedLib();

    // True if the library is loaded afterwards. Loading a loaded library does nothing. False,
    // with the reason in getLastError(), for a file that is no regular file or that changed since
    // the first successful load.
    bool load();
    // Afterwards isLoaded() is false; false if the system reported a failure.
    bool unload();
    bool isLoaded() const;
    // The export's address, null if it is absent or the library is not loaded.
    void* getSymbol(const std::string& name) const;
    const nolt::util::FileSystemPath& getName() const;
    // The file name without directory and suffix.
    std::string getCoreName() const;
    // For a handle whose plugin was removed: unloads the library if it is loaded and lets the
    // checked file go (on Windows it may be written, replaced and deleted again); every later
    // load is refused.
    void releaseFile() noexcept;

  private:
    // The canonical path, made when it is first needed; false when that failed.
    bool knowFullPath();

    nolt::util::FileSystemPath m_path;
    // Canonical; empty until known.
    std::string m_fullPath;
    void* m_handle = nullptr;
    std::string m_lastError;
    // The file as it was at the first successful load.
    std::optional<FileIdentity> m_checked;
    // Held from that load on (Windows: the file cannot be written in place meanwhile).
    void* m_guard = nullptr;
    // releaseFile() was called.
    bool m_released = false;
};

}  // namespace tools
}  // namespace nolt

#endif
