/*
 * Walks a plugin directory and sorts the files with a library name into candidates and others,
 * without loading them. An unreadable top directory ends the scan with an exception, while
 * failures further down are collected and later written out as JSON and as text, with advice where
 * there is some.
 */
#include "CandidateFiles.h"

#include <stdexcept>

#include <noltplugin/support/DirectoryIterator.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/NoltException.h>

#include "PluginFileNames.h"
#include "platform/DirectoryCheck.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

void CandidateFiles::checkReadable(const std::string& directory) {
    try {
        // Opening is the whole check; the iterator is never advanced.
        const nolt::util::DirectoryIterator opened{nolt::util::FileSystemPath(directory)};
    } catch (const nolt::exception::NoltException& e) {
        throw std::runtime_error("cannot read the plugin directory " + directory + ": " + e.what());
    }
}

CandidateFiles CandidateFiles::scan(const std::string& directory) {
    // Comes before the walk so that an unreadable top directory throws instead of ending up among
    // the collected failures.
    checkReadable(directory);
    CandidateFiles result;
    const auto file = [&result](const nolt::util::WalkedFile& walked) {
        const std::string name(walked.name());
        if (PluginFileNames::looksLikeLibrary(name)) {
            result.found.push_back(
                {walked.path().getCanonicalPath().getString(), PluginFileNames::isCandidate(name)});
        }
        return true;
    };
    nolt::util::walkDirectory(nolt::util::FileSystemPath(directory), file, true, result.failures);
    return result;
}

std::string CandidateFiles::hint(const nolt::util::WalkFailure& failure) {
    // An error number of 0 is not passed on to the platform check and gets no advice.
    if (failure.errorNumber != 0 && platform::isAccessDenied(failure.errorNumber)) {
        return "make it readable by the user the host runs as; discovery does not see the "
               "plugins below it";
    }
    return std::string();
}

void CandidateFiles::describeWalkFailures(Answer& answer, std::string& text) const {
    // Both arrays are created before the loop, so the fields exist even when nothing failed.
    answer.json["walkErrors"] = nlohmann::json::array();
    answer.json["walkFailures"] = nlohmann::json::array();
    for (const nolt::util::WalkFailure& failure : failures) {
        const std::string advice = hint(failure);
        answer.json["walkErrors"].push_back(failure.text);
        answer.json["walkFailures"].push_back({{"path", failure.path},
                                               {"errorNumber", failure.errorNumber},
                                               {"systemText", failure.systemText},
                                               {"text", failure.text},
                                               {"hint", advice}});
        // Only the terminal line passes through forTerminal; the JSON keeps the strings as the
        // walk gave them. Without a system text the walk's own text is shown.
        text +=
            "Walk failure: " + platform::forTerminal(failure.path) + ": " +
            platform::forTerminal(failure.systemText.empty() ? failure.text : failure.systemText) +
            (advice.empty() ? std::string() : "; hint: " + advice) + "\n";
    }
}

}  // namespace host
}  // namespace nolt
