// The report on one candidate file, as JSON and as the text lines of list and probe: a loaded
// plugin with its name, versions and extension counts, or the reason why the candidate was not
// loaded (the framework's kind and German text), followed by the framework's hints
// (KandidatenHinweise) in English; for a candidate whose check in the scanner process crashed,
// exited or hung, how and where that happened. The text is made from the JSON.
#ifndef NOLT_TOOLS_CANDIDATEREPORT_H
#define NOLT_TOOLS_CANDIDATEREPORT_H

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <noltplugin/plugin/AbgelehnterKandidat.h>
#include <noltplugin/plugin/NoltPlugin.h>

namespace nolt {
namespace host {

class CandidateReport {
  public:
    // "loaded": name, versions, extensions per type, and hints on factories and load or unload
    // functions that the library does not export.
    static nlohmann::json loaded(NoltPlugin& plugin);
    // "refused": the kind, the framework's line, and the framework's hints. "crashed", "exited"
    // or "hung" for a candidate whose check in the scanner process ended so: the signal,
    // exception code, status or time limit, the stage, and whether the verdict was remembered.
    static nlohmann::json refused(const AbgelehnterKandidat& rejection);
    // "unread": a candidate that discovery did not get to (it ended early, or the file came
    // later).
    static nlohmann::json unread(const std::string& path);

    // Appends hints to an entry: their texts to "hints", kind and names to "hintDetails"; a hint
    // whose text the entry has already is left out.
    static void addHints(nlohmann::json& entry,
                         const std::vector<AbgelehnterKandidat::Hinweis>& hints);

    // The tool's word for a kind of failure: "no library", "init failed", ...
    static const char* kindWord(nolt_ablehnung_t art);
    // The tool's word for a kind of hint: "export missing", "dependency missing", ...
    static const char* hintWord(nolt_hinweis_t art);

    // The lines of an entry, starting with its outcome and path; every text from outside the
    // tool escaped for the terminal.
    static std::string text(const nlohmann::json& entry);
};

}  // namespace host
}  // namespace nolt

#endif
