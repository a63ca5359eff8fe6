#include "CandidateReport.h"

#include <algorithm>
#include <list>
#include <sstream>
#include <vector>

#include <noltapi/SharedLib.h>
#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/plugin/PluginLibraryInterface.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>
#include <noltplugin/support/VersionInfo.h>

#include "ExportedSymbols.h"
#include "RegistryQuery.h"

namespace nolt {
namespace host {

namespace {

struct KindEntry {
    nolt_ablehnung_t art;
    const char* word;
};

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

// The framework's texts after which the tool has something to add.
constexpr char kInitialisationFalse[] = "Fehler im Aufruf von nolt_plugin_initalize.";
constexpr char kInitialisationMissing[] = "\"nolt_plugin_initialize\" nicht gefunden.";

bool contains(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

// The interface versions the library lists, asked once more; empty when it cannot be asked.
std::vector<int> listedVersions(const std::string& path) {
    std::vector<int> result;
    nolt::tools::SharedLib lib(nolt::util::FileSystemPath(path), false);
    if (!lib.load()) {
        return result;
    }
    void* const symbol = lib.getSymbol(nolt::plugin::kGetTypesName);
    if (symbol != nullptr) {
        std::list<nolt::plugin2::iface::NoltPluginVersion> versions;
        try {
            reinterpret_cast<nolt::plugin::GetTypesFunction>(symbol)(&versions);
        } catch (...) {
            // The discovery's answer stands; there is nothing to add.
            versions.clear();
        }
        for (const nolt::plugin2::iface::NoltPluginVersion version : versions) {
            result.push_back(static_cast<int>(version));
        }
    }
    lib.unload();
    return result;
}

std::string joined(const std::vector<int>& numbers) {
    std::string text;
    for (const int number : numbers) {
        text += (text.empty() ? "" : ", ") + std::to_string(number);
    }
    return text;
}

void exportHint(const ExportedSymbols& exports, const std::string& name, const std::string& what,
                std::vector<std::string>& hints) {
    const std::string hint = CandidateReport::missingExport(exports, name, what);
    if (!hint.empty() && std::find(hints.begin(), hints.end(), hint) == hints.end()) {
        hints.push_back(hint);
    }
}

// The system's message of a Windows load failure with its "%1" filled in.
std::string filledSystemMessage(const std::string& text, const std::string& path) {
    const std::size_t placeholder = text.find("%1");
    if (placeholder == std::string::npos) {
        return std::string();
    }
    const std::size_t colon = text.rfind(": ", placeholder);
    std::string message = text.substr(colon == std::string::npos ? 0 : colon + 2);
    for (std::size_t at = message.find("%1"); at != std::string::npos;
         at = message.find("%1", at + path.size())) {
        message.replace(at, 2, path);
    }
    return message;
}

std::vector<std::string> rejectionHints(const AbgelehnterKandidat& rejection) {
    std::vector<std::string> hints;
    const std::string& text = rejection.meldung;
    switch (rejection.art) {
        case NOLT_ABLEHNUNG_PLUGINVERSION: {
            const std::vector<int> versions = listedVersions(rejection.pfad);
            if (!versions.empty()) {
                hints.push_back("nolt_plugin_get_types listed the plugin interface versions " +
                                joined(versions) +
                                "; the framework accepts version 1 only, and nothing beside it");
            }
            break;
        }
        case NOLT_ABLEHNUNG_EINSPRUNGPUNKT:
            exportHint(ExportedSymbols::ofFile(rejection.pfad), nolt::plugin::kGetTypesName,
                       "the entry point", hints);
            break;
        case NOLT_ABLEHNUNG_BIBLIOTHEK: {
            const std::string message = filledSystemMessage(text, rejection.pfad);
            if (!message.empty()) {
                hints.push_back("the system says: " + message);
            }
            if (contains(text, "wrong ELF class")) {
                hints.push_back("the library was built for another word size (32 or 64 bit)");
            }
            break;
        }
        case NOLT_ABLEHNUNG_INITIALISIERUNG:
            if (contains(text, kInitialisationFalse)) {
                hints.push_back("nolt_plugin_initialize returned false");
            } else if (contains(text, kInitialisationMissing)) {
                exportHint(ExportedSymbols::ofFile(rejection.pfad), nolt::plugin::kInitializeName,
                           "the initialisation function", hints);
            }
            break;
        case NOLT_ABLEHNUNG_PRODUKTVERSION:
            hints.push_back(std::string("plugins must carry the product version ") +
                            nolt::plugin::kCoreVersion +
                            " (the core version), set with setVersion() in "
                            "nolt_plugin_initialize");
            break;
        case NOLT_ABLEHNUNG_KEINE_PLUGINVERSION:
            hints.push_back(
                "nolt_plugin_get_types listed no version: append NOLT_PLUGIN_VERSION_1 once");
            break;
        case NOLT_ABLEHNUNG_SPEICHERMANGEL:
            hints.push_back("memory ran out while this candidate was loaded; discovery ended here");
            break;
        case NOLT_ABLEHNUNG_OBSERVER:
            hints.push_back(
                "the plugin loaded, but filing its extensions failed; it was taken "
                "back");
            break;
        case NOLT_ABLEHNUNG_SONSTIGE:
        case NOLT_ABLEHNUNG_ABSTURZ:
        case NOLT_ABLEHNUNG_BEENDET:
        case NOLT_ABLEHNUNG_HAENGT:
            break;
    }
    return hints;
}

void appendLines(std::ostringstream& text, const char* label, const nlohmann::json& entry,
                 const char* field) {
    if (!entry.contains(field)) {
        return;
    }
    for (const nlohmann::json& line : entry[field]) {
        text << "    " << label << line.get<std::string>() << '\n';
    }
}

}  // namespace

std::string CandidateReport::missingExport(const ExportedSymbols& exports, const std::string& name,
                                           const std::string& what) {
    if (!exports.readable() || exports.contains(name)) {
        return std::string();
    }
    const std::string lookalike = exports.lookalike(name);
    if (lookalike.empty()) {
        return "the library does not export " + what + " " + name;
    }
    if (lookalike.find('@') != std::string::npos) {
        return "the library exports " + what + " " + name + " only as \"" + lookalike +
               "\" (another calling convention): declare it extern \"C\" with the C calling "
               "convention (cdecl)";
    }
    return "the library exports " + what + " " + name + " only as the C++ symbol \"" + lookalike +
           "\": declare it extern \"C\"";
}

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
    const std::string path =
        plugin.getSharedLib() != nullptr ? plugin.getSharedLib()->getName().getString() : "";
    entry["path"] = path;
    entry["outcome"] = "loaded";
    entry["loaded"] = true;
    entry["name"] = plugin.getName();
    entry["productVersion"] = plugin.getProductVersion();
    entry["fileVersion"] = plugin.getFileVersion();
    entry["extensions"] = nlohmann::json::object();
    std::vector<std::string> hints;
    const ExportedSymbols exports = ExportedSymbols::ofFile(path);
    if (!plugin.getOnLoadFuncName().empty()) {
        exportHint(exports, plugin.getOnLoadFuncName(), "the load function", hints);
    }
    if (!plugin.getOnUnloadFuncName().empty()) {
        exportHint(exports, plugin.getOnUnloadFuncName(), "the unload function", hints);
    }
    if (const auto* const v1 = dynamic_cast<const NoltPluginV1*>(&plugin)) {
        for (const auto& [typ, anzahl] : v1->getErweiterungsAnzahl()) {
            entry["extensions"][getErweiterungsTypName(typ)] = anzahl;
        }
        for (const NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
            const auto* const service = dynamic_cast<const NOlTServiceErweiterung*>(erweiterung);
            if (service != nullptr) {
                exportHint(exports, service->getServiceFactoryName(),
                           "the " + RegistryQuery::typeName(service->getTyp()) + " factory", hints);
            }
        }
    }
    entry["hints"] = hints;
    return entry;
}

namespace {

// The service kind and factory of a stage "dienst TYPE FACTORY"; false for another stage.
bool serviceStage(const std::string& stufe, std::string& kind, std::string& factory) {
    if (stufe.rfind("dienst ", 0) != 0) {
        return false;
    }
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

std::string secondsText(const std::int64_t milliseconds) {
    std::ostringstream text;
    text << static_cast<double>(milliseconds) / 1000.0 << " s";
    return text.str();
}

// A candidate whose check in the scanner process ended abnormally: how, where, and why it is not
// loaded.
nlohmann::json abnormalEnd(const AbgelehnterKandidat& rejection) {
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
        entry["outcome"] = "hung";
        entry["timeoutSeconds"] = static_cast<double>(abbruch.code) / 1000.0;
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
    entry["hints"] = hints;
    return entry;
}

}  // namespace

nlohmann::json CandidateReport::refused(const AbgelehnterKandidat& rejection) {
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
    entry["hints"] = rejectionHints(rejection);
    return entry;
}

nlohmann::json CandidateReport::unread(const std::string& path) {
    return {{"path", path},
            {"outcome", "unread"},
            {"loaded", false},
            {"reason", "discovery did not read it: it ended early, or the file came later"},
            {"hints", nlohmann::json::array()}};
}

std::string CandidateReport::text(const nlohmann::json& entry) {
    std::ostringstream text;
    const std::string outcome = entry.value("outcome", "");
    const std::string path = entry.value("path", "");
    if (outcome == "loaded") {
        text << "loaded      " << entry.value("name", "") << "  product version "
             << entry.value("productVersion", "") << ", file version "
             << entry.value("fileVersion", "") << '\n'
             << "    path: " << path << '\n';
        std::string counts;
        const nlohmann::json extensions = entry.value("extensions", nlohmann::json::object());
        for (const auto& [typeName, count] : extensions.items()) {
            std::string word = typeName;
            for (const tag_erweiterung_typ typ :
                 {NOLT_CHECK_SERVICE_ERWEITERUNG, NOLT_UFA_DATEN_SERVICE_ERWEITERUNG,
                  NOLT_VERARBEITUNGSINFORMATIONS_SERVICE_ERWEITERUNG,
                  NOLT_DRUCKVORLAGEN_SERVICE_ERWEITERUNG}) {
                if (typeName == getErweiterungsTypName(typ)) {
                    word = RegistryQuery::typeName(typ);
                }
            }
            counts += (counts.empty() ? "" : ", ") + word + " " + std::to_string(count.get<int>());
        }
        text << "    extensions: " << (counts.empty() ? std::string("none") : counts) << '\n';
        if (entry.contains("services")) {
            for (const nlohmann::json& service : entry["services"]) {
                text << "    used: " << service.value("kind", "") << " from "
                     << service.value("factory", "") << ": " << service.value("result", "") << '\n';
            }
        }
    } else if (outcome == "refused") {
        text << "not loaded  " << path << '\n'
             << "    reason: " << entry.value("kind", "") << '\n'
             << "    framework: " << entry.value("reason", "") << '\n';
    } else {
        const std::string label = outcome == "unread" ? "not read" : outcome;
        text << label << std::string(label.size() < 12 ? 12 - label.size() : 1, ' ') << path << '\n'
             << "    reason: " << entry.value("reason", "") << '\n';
        if (entry.contains("framework")) {
            text << "    framework: " << entry.value("framework", "") << '\n';
        }
    }
    appendLines(text, "hint: ", entry, "hints");
    return text.str();
}

}  // namespace host
}  // namespace nolt
