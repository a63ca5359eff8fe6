#include "PluginInventory.h"

#include <sstream>
#include <string>

#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>

#include "KeyInventory.h"
#include "RegistryQuery.h"

namespace nolt {
namespace host {

namespace {

NoltPlugin* pluginOfPath(NoltErweiterungsManager& registry, const std::string& path) {
    for (NoltPlugin* const plugin : registry.getPluginManager().getRegistriertePlugins()) {
        if (plugin != nullptr && plugin->getSharedLib() != nullptr &&
            plugin->getSharedLib()->getName().getString() == path) {
            return plugin;
        }
    }
    return nullptr;
}

std::string yearText(const Veranlagungszeitraum& zeitraum) {
    return zeitraum.getJahr() == 0 ? std::string("not set") : std::to_string(zeitraum.getJahr());
}

std::string holderName(const NOlTErweiterung* holder) {
    return holder != nullptr && holder->getPlugin() != nullptr ? holder->getPlugin()->getName()
                                                               : std::string("?");
}

}  // namespace

PluginInventory::PluginInventory(NoltErweiterungsManager& registry_,
                                 const DiscoveryRecorder& discovery_)
    : registry(registry_), discovery(discovery_) {}

Answer PluginInventory::list() const {
    Answer answer;
    std::ostringstream text;
    const std::string& directory = discovery.searchedDirectory();
    answer.json["directory"] = directory;
    answer.json["walkErrors"] = discovery.walkErrors();
    answer.json["candidates"] = nlohmann::json::array();
    text << "Plugin directory: " << directory << '\n';
    for (const std::string& failure : discovery.walkErrors()) {
        text << "Walk failure: " << failure << '\n';
    }
    std::size_t loaded = 0;
    for (const DiscoveryRecorder::Candidate& candidate : discovery.candidates()) {
        nlohmann::json entry;
        entry["path"] = candidate.path;
        NoltPlugin* const plugin =
            candidate.loaded ? pluginOfPath(registry, candidate.path) : nullptr;
        entry["loaded"] = plugin != nullptr;
        if (plugin == nullptr) {
            const std::string reason = candidate.loaded
                                           ? std::string("geladen, aber nicht mehr registriert")
                                           : candidate.reason;
            entry["reason"] = reason;
            text << "not loaded  " << candidate.path << '\n' << "    reason: " << reason << '\n';
            answer.json["candidates"].push_back(entry);
            continue;
        }
        ++loaded;
        entry["name"] = plugin->getName();
        entry["productVersion"] = plugin->getProductVersion();
        entry["fileVersion"] = plugin->getFileVersion();
        entry["extensions"] = nlohmann::json::object();
        text << "loaded      " << plugin->getName() << "  product version "
             << plugin->getProductVersion() << ", file version " << plugin->getFileVersion() << '\n'
             << "    path: " << candidate.path << '\n';
        if (const auto* const v1 = dynamic_cast<const NoltPluginV1*>(plugin)) {
            std::string counts;
            for (const auto& [typ, anzahl] : v1->getErweiterungsAnzahl()) {
                entry["extensions"][getErweiterungsTypName(typ)] = anzahl;
                counts += (counts.empty() ? "" : ", ") + RegistryQuery::typeName(typ) + " " +
                          std::to_string(anzahl);
            }
            text << "    extensions: " << (counts.empty() ? std::string("none") : counts) << '\n';
        }
        answer.json["candidates"].push_back(entry);
    }
    const std::size_t total = discovery.candidates().size();
    text << total << (total == 1 ? " candidate, " : " candidates, ") << loaded << " loaded, "
         << total - loaded << " not loaded\n";
    answer.text = text.str();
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
    answer.json["serviceKeys"] = nlohmann::json::array();
    answer.json["processingKeys"] = nlohmann::json::array();
    text << "Service keys (type, case type, year -> plugin):\n";
    for (const auto& [key, holder] : keys.serviceKeys()) {
        answer.json["serviceKeys"].push_back({{"type", getErweiterungsTypName(key.getTyp())},
                                              {"caseType", key.getUnterfallart().getText()},
                                              {"year", key.getVeranlagungszeitraum().getJahr()},
                                              {"plugin", holderName(holder)}});
        text << "  " << RegistryQuery::typeName(key.getTyp()) << ' '
             << key.getUnterfallart().getText() << ' ' << yearText(key.getVeranlagungszeitraum())
             << " -> " << holderName(holder) << '\n';
    }
    if (keys.serviceKeys().empty()) {
        text << "  none\n";
    }
    text << "Processing-information keys (Verfahren, Datenart, case type, year -> plugin):\n";
    for (const auto& [key, holder] : keys.processingKeys()) {
        answer.json["processingKeys"].push_back({{"verfahren", key.getVerfahren()},
                                                 {"datenart", key.getDatenart()},
                                                 {"caseType", key.getUnterfallart().getText()},
                                                 {"year", key.getVeranlagungszeitraum().getJahr()},
                                                 {"plugin", holderName(holder)}});
        text << "  " << key.getVerfahren() << ' ' << key.getDatenart() << ' '
             << key.getUnterfallart().getText() << ' ' << yearText(key.getVeranlagungszeitraum())
             << " -> " << holderName(holder) << '\n';
    }
    if (keys.processingKeys().empty()) {
        text << "  none\n";
    }
    answer.text = text.str();
    return answer;
}

}  // namespace host
}  // namespace nolt
