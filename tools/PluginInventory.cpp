#include "PluginInventory.h"

#include <list>
#include <sstream>
#include <string>
#include <vector>

#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "CandidateReport.h"
#include "KeyClaims.h"
#include "KeyInventory.h"
#include "PluginFileNames.h"
#include "RegistryQuery.h"

namespace nolt {
namespace host {

namespace {

std::string yearText(const Veranlagungszeitraum& zeitraum) {
    return zeitraum.getJahr() == 0 ? std::string("not set") : std::to_string(zeitraum.getJahr());
}

std::string holderName(const NOlTErweiterung* holder) {
    return holder != nullptr && holder->getPlugin() != nullptr ? holder->getPlugin()->getName()
                                                               : std::string("?");
}

}  // namespace

PluginInventory::PluginInventory(NoltErweiterungsManager& registry_) : registry(registry_) {}

void PluginInventory::describeOthers(const CandidateFiles& files, Answer& answer,
                                     std::string& text) {
    answer.json["notCandidates"] = nlohmann::json::array();
    answer.json["acceptedNames"] = PluginFileNames::acceptedNames();
    std::string lines;
    for (const CandidateFiles::File& file : files.files()) {
        if (file.candidate) {
            continue;
        }
        const std::string hint =
            PluginFileNames::hint(nolt::util::FileSystemPath(file.path).getFileName().getString());
        answer.json["notCandidates"].push_back({{"path", file.path}, {"hint", hint}});
        lines += "  " + file.path + "\n    hint: " + hint + "\n";
    }
    if (!lines.empty()) {
        std::string accepted;
        for (const std::string& name : PluginFileNames::acceptedNames()) {
            accepted += (accepted.empty() ? "" : ", ") + name;
        }
        text += "Library files that discovery does not read (their names are not accepted):\n" +
                lines + "Accepted names, in any letter case: " + accepted + "\n";
    }
}

Answer PluginInventory::list() const {
    NOlTPluginManager& manager = registry.getPluginManager();
    const std::string directory = manager.getPluginSuchPfad();
    const CandidateFiles files = CandidateFiles::scan(directory);
    std::vector<AbgelehnterKandidat> rejected = manager.getAbgelehnteKandidaten();
    std::list<NoltPlugin*> plugins = manager.getRegistriertePlugins();
    const auto takePlugin = [&plugins](const std::string& path) -> NoltPlugin* {
        for (auto it = plugins.begin(); it != plugins.end(); ++it) {
            if (*it != nullptr && (*it)->getSharedLib() != nullptr &&
                (*it)->getSharedLib()->getName().getString() == path) {
                NoltPlugin* const plugin = *it;
                plugins.erase(it);
                return plugin;
            }
        }
        return nullptr;
    };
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
    std::string text = "Plugin directory: " + directory + "\n";
    files.describeWalkFailures(answer, text);
    std::size_t loaded = 0;
    const auto add = [&](const nlohmann::json& entry) {
        loaded += entry["outcome"] == "loaded" ? 1 : 0;
        text += CandidateReport::text(entry);
        answer.json["candidates"].push_back(entry);
    };
    for (const CandidateFiles::File& file : files.files()) {
        AbgelehnterKandidat rejection;
        if (NoltPlugin* const plugin = takePlugin(file.path)) {
            add(CandidateReport::loaded(*plugin));
        } else if (takeRejection(file.path, rejection)) {
            add(CandidateReport::refused(rejection));
        } else if (file.candidate) {
            add(CandidateReport::unread(file.path));
        }
    }
    // Files that discovery read but the walk above no longer met.
    for (NoltPlugin* const plugin : plugins) {
        if (plugin != nullptr) {
            add(CandidateReport::loaded(*plugin));
        }
    }
    for (const AbgelehnterKandidat& rejection : rejected) {
        add(CandidateReport::refused(rejection));
    }
    const std::size_t total = answer.json["candidates"].size();
    text += std::to_string(total) + (total == 1 ? " candidate, " : " candidates, ") +
            std::to_string(loaded) + " loaded, " + std::to_string(total - loaded) + " not loaded\n";
    describeOthers(files, answer, text);
    answer.text = text;
    return answer;
}

Answer PluginInventory::show() const {
    Answer answer;
    std::ostringstream text;
    answer.json["plugins"] = nlohmann::json::array();
    const auto plugins = registry.getPluginManager().getRegistriertePlugins();
    for (NoltPlugin* const plugin : plugins) {
        if (plugin == nullptr) {
            continue;
        }
        const std::string form = plugin->toString();
        answer.json["plugins"].push_back({{"name", plugin->getName()}, {"text", form}});
        text << "== " << plugin->getName() << '\n' << form;
    }
    if (plugins.empty()) {
        text << "No plugin loaded from " << registry.getPluginManager().getPluginSuchPfad() << '\n';
    }
    answer.text = text.str();
    return answer;
}

Answer PluginInventory::keys() const {
    Answer answer;
    std::ostringstream text;
    const KeyInventory keys(registry);
    const KeyClaims claims(registry, keys);
    std::size_t conflicts = 0;
    bool byReadingOrder = false;
    answer.json["serviceKeys"] = nlohmann::json::array();
    answer.json["processingKeys"] = nlohmann::json::array();
    text << "Service keys (type, case type, year -> plugin):\n";
    for (const auto& [key, holder] : keys.serviceKeys()) {
        const std::vector<KeyClaims::Loser> losers = claims.losers(key);
        conflicts += losers.empty() ? 0 : 1;
        byReadingOrder = byReadingOrder || KeyClaims::anyByReadingOrder(losers);
        answer.json["serviceKeys"].push_back({{"type", getErweiterungsTypName(key.getTyp())},
                                              {"typeWord", RegistryQuery::typeName(key.getTyp())},
                                              {"caseType", key.getUnterfallart().getText()},
                                              {"year", key.getVeranlagungszeitraum().getJahr()},
                                              {"plugin", holderName(holder)},
                                              {"alsoFiledBy", KeyClaims::toJson(losers)}});
        text << "  " << RegistryQuery::typeName(key.getTyp()) << ' '
             << key.getUnterfallart().getText() << ' ' << yearText(key.getVeranlagungszeitraum())
             << " -> " << holderName(holder) << '\n'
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
        text << "  " << key.getVerfahren() << ' ' << key.getDatenart() << ' '
             << key.getUnterfallart().getText() << ' ' << yearText(key.getVeranlagungszeitraum())
             << " -> " << holderName(holder) << '\n'
             << KeyClaims::toText(losers);
    }
    if (keys.processingKeys().empty()) {
        text << "  none\n";
    }
    answer.json["conflicts"] = conflicts;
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
