/*
 * Builds the directory, plugin and key answers, each as JSON and as terminal text side by side.
 * The directory answer starts from a scan of the files and looks each one up among the manager's
 * registered plugins and rejected candidates. A match is removed from local copies of those two
 * lists, so what is left afterwards are records whose file the scan did not meet. The key answer
 * walks the registered keys and asks KeyClaims who else filed each one. JSON keeps paths and key
 * texts raw, while the text output written here passes them through forTerminal.
 */
#include "PluginInventory.h"

#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <noltplugin/plugin/KandidatenHinweise.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "CandidateReport.h"
#include "KeyClaims.h"
#include "KeyInventory.h"
#include "PluginFileNames.h"
#include "RegistryQuery.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

// Year 0 marks the not-set period and is printed as "not set"; 2023 is printed as "2023". The JSON
// of keys() keeps the bare 0 instead.
std::string yearText(const Veranlagungszeitraum& zeitraum) {
    return zeitraum.getJahr() == 0 ? std::string("not set") : std::to_string(zeitraum.getJahr());
}

// A key without a holder, or with a holder that belongs to no plugin, still gets its line, with
// "?" in place of the name.
std::string holderName(const NOlTErweiterung* holder) {
    return holder != nullptr && holder->getPlugin() != nullptr ? holder->getPlugin()->getName()
                                                               : std::string("?");
}

// The text form of a record with the plugin's own texts in it escaped, so that its lines stay
// the record's.
std::string shownForm(NoltPlugin& plugin) {
    std::string form = plugin.toString();
    std::vector<std::string> texts = {plugin.getProductVersion(), plugin.getFileVersion()};
    // A plugin without a library has no path that could appear in the record, and getSharedLib()
    // must not be dereferenced then.
    if (plugin.getSharedLib() != nullptr) {
        texts.push_back(plugin.getSharedLib()->getName().getString());
    }
    for (const std::string& outside : texts) {
        const std::string escaped = platform::forTerminal(outside);
        // An empty text would be found at every position of the form, and a text that escaping
        // leaves unchanged needs no pass.
        if (outside.empty() || escaped == outside) {
            continue;
        }
        // The search goes on behind the inserted text. Starting again at the same position could
        // find the original inside its own escaped form and never end.
        for (std::size_t at = form.find(outside); at != std::string::npos;
             at = form.find(outside, at + escaped.size())) {
            form.replace(at, outside.size(), escaped);
        }
    }
    return form;
}

}  // namespace

// Works on its own copy of the entry and returns it, so the caller's object stays as it was. The
// entry must be a JSON object, since value() throws for other kinds; an entry without "path" is
// looked up with an empty path.
nlohmann::json PluginInventory::withDirectoryHints(nlohmann::json entry,
                                                   const std::vector<std::string>& insecure) {
    CandidateReport::addHints(
        entry, KandidatenHinweise::zuVerzeichnissen(entry.value("path", ""), insecure));
    return entry;
}

// Only a reference to the manager is kept, so the manager must outlive this object.
PluginInventory::PluginInventory(NoltErweiterungsManager& registry_) : registry(registry_) {}

// Adds to an answer and a text that the caller has already begun. The two JSON fields are set in
// any case, whereas the text section appears only when at least one file was passed over.
void PluginInventory::describeOthers(const CandidateFiles& files, Answer& answer,
                                     std::string& text) {
    // Set before the loop so that the field is an empty array, not missing, when there is nothing
    // to report.
    answer.json["notCandidates"] = nlohmann::json::array();
    answer.json["acceptedNames"] = PluginFileNames::acceptedNames();
    std::string lines;
    for (const CandidateFiles::File& file : files.files()) {
        if (file.candidate) {
            continue;
        }
        // The hint is about the name alone, so the directory part is cut off first:
        // "plugins/libnoltcheck.so" is judged as "libnoltcheck.so".
        const std::string hint =
            PluginFileNames::hint(nolt::util::FileSystemPath(file.path).getFileName().getString());
        answer.json["notCandidates"].push_back({{"path", file.path}, {"hint", hint}});
        lines += "  " + platform::forTerminal(file.path) +
                 "\n    hint: " + platform::forTerminal(hint) + "\n";
    }
    // The lines were collected separately so that the heading can be left out when there are none.
    if (!lines.empty()) {
        std::string accepted;
        for (const std::string& name : PluginFileNames::acceptedNames()) {
            accepted += (accepted.empty() ? "" : ", ") + name;
        }
        text += "Library files that discovery does not read (their names are not accepted):\n" +
                lines + "Accepted names, in any letter case: " + accepted + "\n";
    }
}

// Every record ends up in exactly one of three passes: files of the scan, then plugins left over,
// then rejections left over. The summary counts come after all three, and the files with names
// that are not accepted follow the summary.
Answer PluginInventory::list() const {
    NOlTPluginManager& manager = registry.getPluginManager();
    const std::string directory = manager.getPluginSuchPfad();
    const CandidateFiles files = CandidateFiles::scan(directory);
    // This list and the next are local copies because the two lambdas below erase what they match;
    // the manager's own records are not touched.
    std::vector<AbgelehnterKandidat> rejected = manager.getAbgelehnteKandidaten();
    std::list<NoltPlugin*> plugins = manager.getRegistriertePlugins();
    // Finds the plugin whose library name equals the path exactly and takes it off the list, so
    // that the pass over leftovers does not report it again. Only the pointer leaves the list; the
    // plugin itself stays with the manager.
    const auto takePlugin = [&plugins](const std::string& path) -> NoltPlugin* {
        for (auto it = plugins.begin(); it != plugins.end(); ++it) {
            if (*it != nullptr && (*it)->getSharedLib() != nullptr &&
                (*it)->getSharedLib()->getName().getString() == path) {
                // The pointer is copied out before erase() makes the iterator invalid.
                NoltPlugin* const plugin = *it;
                plugins.erase(it);
                return plugin;
            }
        }
        return nullptr;
    };
    // The same for rejections, which are held by value: the record is copied to the output before
    // its element is destroyed. The output stays unchanged when false is returned.
    const auto takeRejection = [&rejected](const std::string& path, AbgelehnterKandidat& out) {
        for (auto it = rejected.begin(); it != rejected.end(); ++it) {
            if (it->pfad == path) {
                out = *it;
                rejected.erase(it);
                return true;
            }
        }
        return false;
    };

    Answer answer;
    answer.json["directory"] = directory;
    answer.json["candidates"] = nlohmann::json::array();
    std::string text = "Plugin directory: " + platform::forTerminal(directory) + "\n";
    files.describeWalkFailures(answer, text);
    const std::vector<std::string> insecure = manager.getUnsichereVerzeichnisse();
    std::size_t loaded = 0;
    // The one place where an entry enters the answer, which keeps the loaded count, the text and
    // the JSON array in step.
    const auto add = [&](const nlohmann::json& entry) {
        loaded += entry["outcome"] == "loaded" ? 1 : 0;
        text += CandidateReport::text(entry);
        answer.json["candidates"].push_back(entry);
    };
    const KeyClaims claims(registry);
    // Set by loadedEntry as soon as one lost key was decided by reading order. The note about it
    // is then printed once below the summary, not once for each plugin.
    bool byReadingOrder = false;
    // A loaded plugin with what became of its keys.
    const auto loadedEntry = [this, &claims, &byReadingOrder](NoltPlugin& plugin) {
        nlohmann::json entry = CandidateReport::loaded(plugin);
        const std::vector<KeyClaims::HeldBy> heldBy = claims.heldBy(plugin);
        entry["keysFiled"] = KeyClaims::keysFiled(registry, plugin);
        entry["keysLost"] = KeyClaims::keysLost(heldBy);
        entry["heldBy"] = KeyClaims::toJson(heldBy);
        for (const KeyClaims::HeldBy& held : heldBy) {
            byReadingOrder = byReadingOrder || held.byReadingOrder;
        }
        return entry;
    };
    // The order of the cases matters: a record of the manager tells more than the file name, so
    // "unread" is given only to an accepted name for which neither a plugin nor a rejection
    // exists. A file with another name and no record is left to describeOthers.
    for (const CandidateFiles::File& file : files.files()) {
        AbgelehnterKandidat rejection;
        if (NoltPlugin* const plugin = takePlugin(file.path)) {
            add(withDirectoryHints(loadedEntry(*plugin), insecure));
        } else if (takeRejection(file.path, rejection)) {
            // The framework's hints name the directories already.
            add(CandidateReport::refused(rejection));
        } else if (file.candidate) {
            add(withDirectoryHints(CandidateReport::unread(file.path), insecure));
        }
    }
    // Files that discovery read but the walk above no longer met.
    for (NoltPlugin* const plugin : plugins) {
        if (plugin != nullptr) {
            add(withDirectoryHints(loadedEntry(*plugin), insecure));
        }
    }
    // Rejections whose path the scan did not list; without this pass they would vanish from the
    // answer.
    for (const AbgelehnterKandidat& rejection : rejected) {
        add(CandidateReport::refused(rejection));
    }
    // Taken from the array after the last add(), so the two parts add up: 3 entries with 2 loaded
    // give "3 candidates, 2 loaded, 1 not loaded".
    const std::size_t total = answer.json["candidates"].size();
    text += std::to_string(total) + (total == 1 ? " candidate, " : " candidates, ") +
            std::to_string(loaded) + " loaded, " + std::to_string(total - loaded) + " not loaded\n";
    if (byReadingOrder) {
        text += std::string("Keys held by another plugin: ") + KeyClaims::readingOrderNote() + "\n";
    }
    // Comes after the total because these files go into a field of their own and are not counted
    // as candidates.
    describeOthers(files, answer, text);
    answer.text = text;
    return answer;
}

// The JSON gets the plugin's text form as it is, and the terminal text gets the one from
// shownForm.
Answer PluginInventory::show() const {
    Answer answer;
    std::ostringstream text;
    answer.json["plugins"] = nlohmann::json::array();
    const auto plugins = registry.getPluginManager().getRegistriertePlugins();
    for (NoltPlugin* const plugin : plugins) {
        if (plugin == nullptr) {
            continue;
        }
        answer.json["plugins"].push_back(
            {{"name", plugin->getName()}, {"text", plugin->toString()}});
        text << "== " << platform::forTerminal(plugin->getName()) << '\n' << shownForm(*plugin);
    }
    // Names the directory that was searched, since the text would otherwise be empty.
    if (plugins.empty()) {
        text << "No plugin loaded from "
             << platform::forTerminal(registry.getPluginManager().getPluginSuchPfad()) << '\n';
    }
    answer.text = text.str();
    return answer;
}

// Handles service keys and processing-information keys in the same way, one loop each. The
// conflict count and the reading-order flag run on through both loops.
Answer PluginInventory::keys() const {
    Answer answer;
    std::ostringstream text;
    const KeyInventory keys(registry);
    const KeyClaims claims(registry);
    std::size_t conflicts = 0;
    bool byReadingOrder = false;
    answer.json["serviceKeys"] = nlohmann::json::array();
    answer.json["processingKeys"] = nlohmann::json::array();
    text << "Service keys (type, case type, year -> plugin):\n";
    for (const auto& [key, holder] : keys.serviceKeys()) {
        const std::vector<KeyClaims::Loser> losers = claims.losers(key);
        // Counts keys, not losers. One service key with two losers and one processing key with one
        // loser make 2 conflicts.
        conflicts += losers.empty() ? 0 : 1;
        byReadingOrder = byReadingOrder || KeyClaims::anyByReadingOrder(losers);
        // "type" is the framework's name for the type, while "typeWord" is the word that the
        // command line accepts.
        answer.json["serviceKeys"].push_back({{"type", getErweiterungsTypName(key.getTyp())},
                                              {"typeWord", RegistryQuery::typeName(key.getTyp())},
                                              {"caseType", key.getUnterfallart().getText()},
                                              {"year", key.getVeranlagungszeitraum().getJahr()},
                                              {"plugin", holderName(holder)},
                                              {"alsoFiledBy", KeyClaims::toJson(losers)}});
        text << "  " << RegistryQuery::typeName(key.getTyp()) << ' '
             << platform::forTerminal(key.getUnterfallart().getText()) << ' '
             << yearText(key.getVeranlagungszeitraum()) << " -> "
             << platform::forTerminal(holderName(holder)) << '\n'
             << KeyClaims::toText(losers);
    }
    if (keys.serviceKeys().empty()) {
        text << "  none\n";
    }
    text << "Processing-information keys (Verfahren, Datenart, case type, year -> plugin):\n";
    for (const auto& [key, holder] : keys.processingKeys()) {
        const std::vector<KeyClaims::Loser> losers = claims.losers(key);
        conflicts += losers.empty() ? 0 : 1;
        byReadingOrder = byReadingOrder || KeyClaims::anyByReadingOrder(losers);
        answer.json["processingKeys"].push_back({{"verfahren", key.getVerfahren()},
                                                 {"datenart", key.getDatenart()},
                                                 {"caseType", key.getUnterfallart().getText()},
                                                 {"year", key.getVeranlagungszeitraum().getJahr()},
                                                 {"plugin", holderName(holder)},
                                                 {"alsoFiledBy", KeyClaims::toJson(losers)}});
        text << "  " << platform::forTerminal(key.getVerfahren()) << ' '
             << platform::forTerminal(key.getDatenart()) << ' '
             << platform::forTerminal(key.getUnterfallart().getText()) << ' '
             << yearText(key.getVeranlagungszeitraum()) << " -> "
             << platform::forTerminal(holderName(holder)) << '\n'
             << KeyClaims::toText(losers);
    }
    if (keys.processingKeys().empty()) {
        text << "  none\n";
    }
    answer.json["conflicts"] = conflicts;
    // The closing line appears only when there is a conflict, and the reading-order note is joined
    // to it only when that rule decided at least one of them.
    if (conflicts != 0) {
        text << conflicts << (conflicts == 1 ? " key was" : " keys were")
             << " filed by more than one extension";
        if (byReadingOrder) {
            text << "; " << KeyClaims::readingOrderNote();
        }
        text << '\n';
    }
    answer.text = text.str();
    return answer;
}

}  // namespace host
}  // namespace nolt
