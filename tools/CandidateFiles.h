// The library files below a plugin directory, walked as discovery walks it and in the same
// order: every file whose name discovery accepts (a candidate) and every other file with a
// library name, which discovery passes over without a word. Reads names only; loads nothing.
// Used by list and probe.
#ifndef NOLT_TOOLS_CANDIDATEFILES_H
#define NOLT_TOOLS_CANDIDATEFILES_H

#include <string>
#include <vector>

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
    // kept as walk errors.
    static CandidateFiles scan(const std::string& directory);
    // Throws std::runtime_error, naming the system's reason, when the directory cannot be read.
    static void checkReadable(const std::string& directory);

    const std::vector<File>& files() const { return found; }
    // The walk's last failure below the top directory, if any.
    const std::vector<std::string>& walkErrors() const { return errors; }

  private:
    std::vector<File> found;
    std::vector<std::string> errors;
};

}  // namespace host
}  // namespace nolt

#endif
