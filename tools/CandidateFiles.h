// The library files below a plugin directory, walked as discovery walks it and in the same
// order: every file whose name discovery accepts (a candidate) and every other file with a
// library name, which discovery passes over without a word; and every failure of the walk, with
// what to do about it. Reads names only; loads nothing. Used by list and probe.
#ifndef NOLT_TOOLS_CANDIDATEFILES_H
#define NOLT_TOOLS_CANDIDATEFILES_H

#include <string>
#include <vector>

#include <noltplugin/support/DirectoryWalk.h>

#include "Answer.h"

namespace nolt {
namespace host {

class CandidateFiles {
  public:
    struct File {
        // Canonical, as discovery names its candidates.
        std::string path;
        bool candidate;
    };

    // Throws std::runtime_error when the directory itself cannot be read; failures below it are
    // kept as walk failures.
    static CandidateFiles scan(const std::string& directory);
    // Throws std::runtime_error, naming the system's reason, when the directory cannot be read.
    static void checkReadable(const std::string& directory);
    // What to do about a failure of the walk; empty when the tool knows no advice.
    static std::string hint(const nolt::util::WalkFailure& failure);

    const std::vector<File>& files() const { return found; }
    // Every failure of the walk below the top directory, in the order met.
    const std::vector<nolt::util::WalkFailure>& walkFailures() const { return failures; }
    // JSON fields "walkErrors" (the failures' texts) and "walkFailures" (each with its path,
    // error number, the system's text, the walk's text and the hint), and one line per failure.
    void describeWalkFailures(Answer& answer, std::string& text) const;

  private:
    std::vector<File> found;
    std::vector<nolt::util::WalkFailure> failures;
};

}  // namespace host
}  // namespace nolt

#endif
