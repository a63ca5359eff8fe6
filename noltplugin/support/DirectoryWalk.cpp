#include <noltplugin/support/DirectoryWalk.h>

#include <cstdint>
#include <exception>

#include <noltplugin/support/DirectoryIterator.h>
#include <noltplugin/support/NoltException.h>

namespace nolt {
namespace util {

namespace {

std::string describe(const exception::NoltException& e) {
    return toDecimalString(static_cast<std::int32_t>(e.getFehlercode())) + ", " + e.getFehlertext();
}

// acceptsName may be null: then every file is passed.
bool walk(const FileSystemPath& directory,
          const std::function<bool(const std::string&)>* const acceptsName,
          const std::function<bool(const FileSystemPath&)>& callback, const bool continueOnError,
          std::string& errorText) {
    bool ok = true;
    try {
        DirectoryIterator entries(directory);
        while (entries.isValid()) {
            if (!ok && !continueOnError) {
                break;
            }
            try {
                if (entries.isDirectoryLink()) {
                    // Not followed: a link may lead back into the tree.
                } else if (entries.isDirectory()) {
                    const bool walked =
                        walk(entries.getPath(), acceptsName, callback, continueOnError, errorText);
                    ok = ok && walked;
                } else if (acceptsName == nullptr || (*acceptsName)(entries.getName())) {
                    const FileSystemPath file = entries.getPath();
                    if (!callback(file)) {
                        ok = false;
                        errorText = "Fehler beim Zugriff auf " + file.getString();
                    }
                }
            } catch (const exception::NoltException& e) {
                ok = false;
                errorText = describe(e);
            } catch (const std::exception& e) {
                ok = false;
                errorText = e.what();
            }
            entries.next();
        }
    } catch (const exception::NoltException& e) {
        ok = false;
        errorText = describe(e);
    } catch (const std::exception& e) {
        ok = false;
        errorText = e.what();
    }
    return ok;
}

}  // namespace

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    return walk(directory, nullptr, callback, continueOnError, errorText);
}

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const std::string&)>& acceptsName,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
                   std::string& errorText) {
    return walk(directory, &acceptsName, callback, continueOnError, errorText);
}

}  // namespace util
}  // namespace nolt
