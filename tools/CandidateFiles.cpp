#include "CandidateFiles.h"

#include <stdexcept>

#include <noltplugin/support/DirectoryIterator.h>
#include <noltplugin/support/DirectoryWalk.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>

#include "PluginFileNames.h"

namespace nolt {
namespace host {

void CandidateFiles::checkReadable(const std::string& directory) {
    try {
        const nolt::util::DirectoryIterator opened{nolt::util::FileSystemPath(directory)};
    } catch (const nolt::exception::NoltException& e) {
        throw std::runtime_error("cannot read the plugin directory " + directory + ": " + e.what());
    }
}

CandidateFiles CandidateFiles::scan(const std::string& directory) {
    checkReadable(directory);
    const nolt::util::FileSystemPath top(directory);
    CandidateFiles result;
    std::string failure;
    const bool ok = nolt::util::walkDirectory(
        top, PluginFileNames::looksLikeLibrary,
        [&result](const nolt::util::FileSystemPath& file) {
            result.found.push_back({file.getCanonicalPath().getString(),
                                    PluginFileNames::isCandidate(file.getFileName().getString())});
            return true;
        },
        true, failure);
    if (!ok) {
        result.errors.push_back(failure);
    }
    return result;
}

}  // namespace host
}  // namespace nolt
