/*
 * Turns what is known about one candidate library into a JSON entry, and such an entry into
 * indented text lines. The builders loaded, refused and unread each start a fresh entry with an
 * outcome; refused passes crashes, exits and hangs to abnormalEnd, which words the stage the check
 * had reached. The framework's hints go in through addHints, which leaves out repeats. text works
 * from the entry alone and picks its layout by outcome, so a field renamed in a builder must be
 * renamed there too. It prints keysLost, heldBy and services only if a caller has added them.
 */
#include "CandidateReport.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/plugin/KandidatenHinweise.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "RegistryQuery.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

struct KindEntry {
    nolt_ablehnung_t art;
    const char* word;
};

// kindWord searches this table from the top. A value without a row is reported as "other", the
// same word as for NOLT_ABLEHNUNG_SONSTIGE, and then only the entry's kindCode tells the two
// apart.
constexpr KindEntry kKinds[] = {{NOLT_ABLEHNUNG_PLUGINVERSION, "wrong plugin version"},
                                {NOLT_ABLEHNUNG_EINSPRUNGPUNKT, "no entry point"},
                                {NOLT_ABLEHNUNG_BIBLIOTHEK, "no library"},
                                {NOLT_ABLEHNUNG_INITIALISIERUNG, "init failed"},
                                {NOLT_ABLEHNUNG_PRODUKTVERSION, "version mismatch"},
                                {NOLT_ABLEHNUNG_KEINE_PLUGINVERSION, "no plugin version"},
                                {NOLT_ABLEHNUNG_SPEICHERMANGEL, "lack of memory"},
                                {NOLT_ABLEHNUNG_OBSERVER, "observer failed"},
                                {NOLT_ABLEHNUNG_SONSTIGE, "other"},
                                {NOLT_ABLEHNUNG_ABSTURZ, "crashed"},
                                {NOLT_ABLEHNUNG_BEENDET, "exited"},
                                {NOLT_ABLEHNUNG_HAENGT, "hung"}};

struct HintEntry {
    nolt_hinweis_t art;
    const char* word;
};

// A new kind of hint needs a row here, or hintWord falls back to "other"; the number stored as
// kindCode in hintDetails still identifies it.
constexpr HintEntry kHints[] = {{NOLT_HINWEIS_EXPORT_FEHLT, "export missing"},
                                {NOLT_HINWEIS_EXPORT_VERZIERT, "export decorated"},
                                {NOLT_HINWEIS_EXPORTE_UNBEKANNT, "exports unknown"},
                                {NOLT_HINWEIS_ABHAENGIGKEIT_FEHLT, "dependency missing"},
                                {NOLT_HINWEIS_WORTBREITE, "word size"},
                                {NOLT_HINWEIS_PLUGINVERSIONEN, "plugin versions"},
                                {NOLT_HINWEIS_INITIALISIERUNG_FALSCH, "init returned false"},
                                {NOLT_HINWEIS_PRODUKTVERSION, "product version"},
                                {NOLT_HINWEIS_SYSTEMTEXT, "system text"},
                                {NOLT_HINWEIS_UNSICHERES_VERZEICHNIS, "insecure directory"},
                                {NOLT_HINWEIS_SONSTIGER, "other"}};

// The builders put text into the JSON unchanged. It goes through this function only when lines for
// the terminal are written, so readers of the JSON get the original.
std::string shown(const std::string& text) { return platform::forTerminal(text); }

// Writes one indented line per element of an array field; a missing field or an empty array adds
// nothing. The elements must be strings, as get<std::string> throws on another type.
void appendLines(std::ostringstream& text, const char* label, const nlohmann::json& entry,
                 const char* field) {
    // The entry is const, and operator[] on a const JSON object must not be asked for a key it
    // lacks, so this test has to come first.
    if (!entry.contains(field)) {
        return;
    }
    for (const nlohmann::json& line : entry[field]) {
        text << "    " << label << shown(line.get<std::string>()) << '\n';
    }
}

// The keys of a loaded plugin that other plugins hold: how many, and each holder with why it won.
void appendKeysLost(std::ostringstream& text, const nlohmann::json& entry) {
    // The default also fixes the type the number is converted to. An entry without the field
    // counts as having lost nothing and gets no lines.
    const std::size_t lost = entry.value("keysLost", std::size_t{0});
    if (lost == 0) {
        return;
    }
    const std::size_t filed = entry.value("keysFiled", std::size_t{0});
    // With 3 lost of 3 filed this reads "keys lost: all 3 of 3 held by another plugin"; with 2 of
    // 5 the word "all" is left out.
    text << "    keys lost: " << (lost == filed ? "all " : "") << lost << " of " << filed
         << " held by another plugin\n";
    for (const nlohmann::json& holder : entry.value("heldBy", nlohmann::json::array())) {
        text << "    held by " << holder.value("plugin", "?");
        if (holder.contains("library")) {
            text << " (" << holder.value("library", "") << ')';
        }
        const std::size_t keys = holder.value("keys", std::size_t{0});
        text << ": " << keys << (keys == 1 ? " key, " : " keys, ") << holder.value("reason", "")
             << '\n';
    }
}

}  // namespace

// The result points to a string literal, so it stays valid and the caller must not free it.
const char* CandidateReport::kindWord(const nolt_ablehnung_t art) {
    for (const KindEntry& entry : kKinds) {
        if (entry.art == art) {
            return entry.word;
        }
    }
    return "other";
}

nlohmann::json CandidateReport::loaded(NoltPlugin& plugin) {
    nlohmann::json entry;
    // A plugin without a shared library gets an empty path; the pointer must be tested before it
    // is used.
    const std::string path =
        plugin.getSharedLib() != nullptr ? plugin.getSharedLib()->getName().getString() : "";
    entry["path"] = path;
    entry["outcome"] = "loaded";
    entry["loaded"] = true;
    entry["name"] = plugin.getName();
    entry["productVersion"] = plugin.getProductVersion();
    entry["fileVersion"] = plugin.getFileVersion();
    // Set before the cast, so that a plugin that is not a NoltPluginV1 still has the field, as an
    // empty object, which text prints as "none".
    entry["extensions"] = nlohmann::json::object();
    if (const auto* const v1 = dynamic_cast<const NoltPluginV1*>(&plugin)) {
        for (const auto& [typ, anzahl] : v1->getErweiterungsAnzahl()) {
            // text compares these keys with the result of getErweiterungsTypName, so both places
            // must keep using the same function.
            entry["extensions"][getErweiterungsTypName(typ)] = anzahl;
        }
    }
    entry["hints"] = nlohmann::json::array();
    entry["hintDetails"] = nlohmann::json::array();
    addHints(entry, KandidatenHinweise::zumPlugin(plugin));
    return entry;
}

namespace {

// The service kind and factory of a stage "dienst TYPE FACTORY"; false for another stage.
bool serviceStage(const std::string& stufe, std::string& kind, std::string& factory) {
    // With position 0, rfind can match only at the start, which makes this a prefix test.
    if (stufe.rfind("dienst ", 0) != 0) {
        return false;
    }
    // 7 is the length of "dienst " with its blank. For "dienst 3 MyFactory", type becomes 3 and
    // factory "MyFactory". If no number follows, the extraction fails: type becomes 0 and factory
    // keeps the value passed in.
    std::istringstream words(stufe.substr(7));
    int type = 0;
    words >> type >> factory;
    kind = RegistryQuery::typeName(static_cast<tag_erweiterung_typ>(type));
    return true;
}

// The stage of a check in the scanner process, as the entry's "stage" field names it.
std::string stageWord(const std::string& stufe) {
    std::string kind;
    std::string factory;
    if (stufe == "laden") {
        return "load";
    }
    if (stufe == "nolt_plugin_get_types" || stufe == "nolt_plugin_initialize") {
        return "load " + stufe;
    }
    if (stufe == "entladen") {
        return "unload";
    }
    if (serviceStage(stufe, kind, factory)) {
        return "use " + kind + " " + factory;
    }
    // An unrecognised stage is kept as it is in the JSON, whereas stageText falls back to a
    // general phrase. A new stage name needs a branch in both functions.
    return stufe;
}

// "while loading it (in nolt_plugin_initialize)" for the stage the check was in.
std::string stageText(const std::string& stufe) {
    std::string kind;
    std::string factory;
    if (stufe == "laden") {
        return "while loading it (the library's own initialisation)";
    }
    if (stufe == "nolt_plugin_get_types" || stufe == "nolt_plugin_initialize") {
        return "while loading it (in " + stufe + ")";
    }
    if (stufe == "entladen") {
        return "while unloading it after its check";
    }
    if (serviceStage(stufe, kind, factory)) {
        return "while using its " + kind + " service (its load function, the factory " + factory +
               ", its unload function)";
    }
    return "while checking it";
}

// 1500 gives "1.5 s" and 10000 gives "10 s", as the stream writes no trailing zeros.
std::string secondsText(const std::int64_t milliseconds) {
    std::ostringstream text;
    text << static_cast<double>(milliseconds) / 1000.0 << " s";
    return text.str();
}

// A candidate whose check in the scanner process ended abnormally: how, where, and why it is not
// loaded.
nlohmann::json abnormalEnd(const AbgelehnterKandidat& rejection) {
    // The meaning of abbruch.code depends on the kind: the crash code, the exit status, or for a
    // hang the time limit in milliseconds.
    const AbgelehnterKandidat::Abbruch& abbruch = rejection.abbruch;
    nlohmann::json entry;
    entry["path"] = rejection.pfad;
    entry["loaded"] = false;
    entry["kind"] = CandidateReport::kindWord(rejection.art);
    entry["kindCode"] = static_cast<int>(rejection.art);
    entry["stage"] = stageWord(abbruch.stufe);
    entry["remembered"] = abbruch.erinnert;
    entry["framework"] = rejection.meldung;
    const std::string when = stageText(abbruch.stufe);
    std::vector<std::string> hints;
    if (rejection.art == NOLT_ABLEHNUNG_ABSTURZ) {
        entry["outcome"] = "crashed";
        entry["code"] = abbruch.code;
        entry["reason"] = "crashed with " + abbruch.beschreibung + " " + when;
    } else if (rejection.art == NOLT_ABLEHNUNG_BEENDET) {
        entry["outcome"] = "exited";
        entry["status"] = abbruch.code;
        entry["reason"] =
            "the process ended with " + abbruch.beschreibung + " " + when + ", without an answer";
    } else {
        // Stands for NOLT_ABLEHNUNG_HAENGT, because refused sends only three kinds here. A further
        // kind sent here without its own branch would be labelled as hung.
        entry["outcome"] = "hung";
        entry["timeoutSeconds"] = static_cast<double>(abbruch.code) / 1000.0;
        // Two causes count as hung, and only the start of the description tells them apart: "time
        // limit" means that no answer came in time, and other text is taken as too much output on
        // the report channel.
        entry["reason"] = (abbruch.beschreibung.rfind("time limit", 0) == 0
                               ? "no answer within " + secondsText(abbruch.code)
                               : "it wrote more than 1 MiB to the scanner's report channel") +
                          " " + when + "; killed";
    }
    if (abbruch.erinnert) {
        hints.push_back(
            "this verdict was remembered from an earlier check; once the plugin is fixed without "
            "a change to its file, 'nolt-plugins forget " +
            rejection.pfad + "' has it checked again");
    }
    // Without a remembered verdict the vector is empty and becomes an empty JSON array, so the
    // field exists either way.
    entry["hints"] = hints;
    return entry;
}

}  // namespace

nlohmann::json CandidateReport::refused(const AbgelehnterKandidat& rejection) {
    // For these three kinds "reason" is composed from the data on how the check ended, and the
    // framework's line goes to "framework". For the other kinds "reason" is the framework's line
    // itself.
    if (rejection.art == NOLT_ABLEHNUNG_ABSTURZ || rejection.art == NOLT_ABLEHNUNG_BEENDET ||
        rejection.art == NOLT_ABLEHNUNG_HAENGT) {
        return abnormalEnd(rejection);
    }
    nlohmann::json entry;
    entry["path"] = rejection.pfad;
    entry["outcome"] = "refused";
    entry["loaded"] = false;
    entry["kind"] = kindWord(rejection.art);
    entry["kindCode"] = static_cast<int>(rejection.art);
    entry["reason"] = rejection.meldung;
    entry["hints"] = nlohmann::json::array();
    entry["hintDetails"] = nlohmann::json::array();
    addHints(entry, rejection.hinweise);
    return entry;
}

void CandidateReport::addHints(nlohmann::json& entry,
                               const std::vector<AbgelehnterKandidat::Hinweis>& hints) {
    // Either array is created if missing, so an entry from abnormalEnd, which has "hints" but no
    // "hintDetails", can take further hints.
    if (!entry.contains("hints")) {
        entry["hints"] = nlohmann::json::array();
    }
    if (!entry.contains("hintDetails")) {
        entry["hintDetails"] = nlohmann::json::array();
    }
    for (const AbgelehnterKandidat::Hinweis& hint : hints) {
        // The text alone decides: a second hint with the same text is dropped even if its kind or
        // names differ. Both arrays grow together, so in an entry that started with both empty,
        // element i of one belongs to element i of the other.
        if (std::find(entry["hints"].begin(), entry["hints"].end(), hint.text) !=
            entry["hints"].end()) {
            continue;
        }
        entry["hints"].push_back(hint.text);
        // Each inner pair starts with a string, so the JSON library builds an object from this
        // list and not an array of pairs.
        entry["hintDetails"].push_back({{"kind", hintWord(hint.art)},
                                        {"kindCode", static_cast<int>(hint.art)},
                                        {"names", hint.namen},
                                        {"text", hint.text}});
    }
}

const char* CandidateReport::hintWord(const nolt_hinweis_t art) {
    for (const HintEntry& entry : kHints) {
        if (entry.art == art) {
            return entry.word;
        }
    }
    return "other";
}

// Both hint arrays are present though empty, so they can be read as in a refused entry; "kind" and
// "kindCode" are absent, as nothing was judged.
nlohmann::json CandidateReport::unread(const std::string& path) {
    return {{"path", path},
            {"outcome", "unread"},
            {"loaded", false},
            {"reason", "discovery did not read it: it ended early, or the file came later"},
            {"hints", nlohmann::json::array()},
            {"hintDetails", nlohmann::json::array()}};
}

// Missing fields fall back to the defaults given to value(), so a partial entry still prints. An
// outcome other than "loaded" or "refused" takes the last branch, which serves crashed, exited,
// hung and unread.
std::string CandidateReport::text(const nlohmann::json& entry) {
    std::ostringstream text;
    const std::string outcome = entry.value("outcome", "");
    const std::string path = shown(entry.value("path", ""));
    if (outcome == "loaded") {
        text << "loaded      " << shown(entry.value("name", "")) << "  product version "
             << shown(entry.value("productVersion", "")) << ", file version "
             << shown(entry.value("fileVersion", "")) << '\n'
             << "    path: " << path << '\n';
        std::string counts;
        // Held in a named variable because items() refers to the object it is called on; called
        // directly on the temporary that value() returns, it could outlive that object during the
        // loop.
        const nlohmann::json extensions = entry.value("extensions", nlohmann::json::object());
        for (const auto& [typeName, count] : extensions.items()) {
            std::string word = typeName;
            // For these four types the text uses RegistryQuery's word in place of the framework's
            // type name; any other type is printed under its JSON key.
            for (const tag_erweiterung_typ typ :
                 {NOLT_CHECK_SERVICE_ERWEITERUNG, NOLT_UFA_DATEN_SERVICE_ERWEITERUNG,
                  NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG,
                  NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG}) {
                if (typeName == getErweiterungsTypName(typ)) {
                    word = RegistryQuery::typeName(typ);
                }
            }
            // The separator goes before each element except the first, which gives a list of the
            // form "a 2, b 1".
            counts += (counts.empty() ? "" : ", ") + word + " " + std::to_string(count.get<int>());
        }
        text << "    extensions: " << (counts.empty() ? std::string("none") : counts) << '\n';
        appendKeysLost(text, entry);
        if (entry.contains("services")) {
            for (const nlohmann::json& service : entry["services"]) {
                text << "    used: " << service.value("kind", "") << " from "
                     << shown(service.value("factory", "")) << ": "
                     << shown(service.value("result", "")) << '\n';
            }
        }
    } else if (outcome == "refused") {
        text << "not loaded  " << path << '\n'
             << "    reason: " << entry.value("kind", "") << '\n'
             << "    framework: " << shown(entry.value("reason", "")) << '\n';
    } else {
        const std::string label = outcome == "unread" ? "not read" : outcome;
        // Pads the label to 12 columns, the width of the literals in the two branches above:
        // "crashed" has 7 characters and gets 5 blanks, "not read" has 8 and gets 4. A label of 12
        // or more characters still gets one blank.
        text << label << std::string(label.size() < 12 ? 12 - label.size() : 1, ' ') << path << '\n'
             << "    reason: " << shown(entry.value("reason", "")) << '\n';
        // Entries from abnormalEnd have this field; those from unread do not.
        if (entry.contains("framework")) {
            text << "    framework: " << shown(entry.value("framework", "")) << '\n';
        }
    }
    appendLines(text, "hint: ", entry, "hints");
    return text.str();
}

}  // namespace host
}  // namespace nolt
