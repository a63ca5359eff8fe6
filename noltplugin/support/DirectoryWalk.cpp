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

}  // namespace

bool walkDirectory(const FileSystemPath& directory,
                   const std::function<bool(const FileSystemPath&)>& callback, bool continueOnError,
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
                        walkDirectory(entries.getPath(), callback, continueOnError, errorText);
                    ok = ok && walked;
                } else {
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

}  // namespace util
}  // namespace nolt
