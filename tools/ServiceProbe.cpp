/*
 * Tries out one service from start to end and records the plugin's state at each step.
 * ExtensionFinder picks the extension, fetchAndAsk gets an object through the operation of the
 * extension's actual class and asks it a question, and answer() gives the object back. Snapshots
 * are taken before the fetch, while the object is held and after its release, so the order of
 * these calls is what gives the answer its meaning. An object obtained from the extension has to
 * go back to the same extension.
 */
#include "ServiceProbe.h"

#include <sstream>
#include <string>
#include <vector>

#include <noltplugin/extensions/IDruckvorlagenService.h>
#include <noltplugin/extensions/IFeldInfoDatenService.h>
#include <noltplugin/extensions/IValidierungsService.h>
#include <noltplugin/extensions/IVerarbeitungsinformationsservice.h>
#include <noltplugin/plugin/KandidatenHinweise.h>
#include <noltplugin/plugin/NoltPlugin.h>
#include <noltplugin/support/LibraryTables.h>

#include "ExtensionFinder.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

using nolt::noltplugin::iface::IDruckvorlagenService;
using nolt::noltplugin::iface::IFeldInfoDatenService;
using nolt::noltplugin::iface::IService;
using nolt::noltplugin::iface::IValidierungsService;
using nolt::noltplugin::iface::IVerarbeitungsinformationsservice;

// Plain values copied at one moment, so a later change in the plugin does not alter a snapshot
// already taken.
struct PluginState {
    bool libraryLoaded;
    int status;
    int useCount;
};

// A plugin without a library object counts as not loaded.
PluginState stateOf(NoltPlugin& plugin) {
    const bool loaded = plugin.getSharedLib() != nullptr && plugin.getSharedLib()->isLoaded();
    return {loaded, static_cast<int>(plugin.getStatus()), plugin.getUseCount()};
}

// Loaded with status 3 and use count 1 reads "library loaded, status 3, use count 1".
std::string stateText(const PluginState& state) {
    return std::string("library ") + (state.libraryLoaded ? "loaded" : "not loaded") + ", status " +
           std::to_string(state.status) + ", use count " + std::to_string(state.useCount);
}

// Gives "?" for a status outside the four known ones; the number is reported beside it and still
// tells which it was.
const char* statusName(const int status) {
    switch (status) {
        case NOLT_PLUGIN_STATUS_NEU:
            return "NEU";
        case NOLT_PLUGIN_STATUS_GELADEN:
            return "GELADEN";
        case NOLT_PLUGIN_STATUS_ENTLADEN:
            return "ENTLADEN";
        case NOLT_PLUGIN_STATUS_AKTIV:
            return "AKTIV";
        default:
            return "?";
    }
}

nlohmann::json stateJson(const PluginState& state) {
    return {{"libraryLoaded", state.libraryLoaded},
            {"status", state.status},
            {"statusName", statusName(state.status)},
            {"useCount", state.useCount}};
}

// "none" for an empty list, so that the line does not end after its label.
std::string joined(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text.empty() ? std::string("none") : text;
}

// Asks a fetched object its questions; the object goes back when a question fails.
template <typename Service, typename Ask>
IService* askGuarded(NOlTServiceErweiterung& erweiterung, Service* const service, Ask ask,
                     nlohmann::json& json) {
    // Without an object there is nothing to ask or release; the null goes on to answer(), which
    // reports it.
    if (service == nullptr) {
        return nullptr;
    }
    try {
        json["name"] = service->getBezeichnung();
        ask(*service);
    } catch (...) {
        // The caller never receives the pointer when a question throws, so this is the last chance
        // to give the object back. The exception then goes on unchanged.
        erweiterung.release(service);
        throw;
    }
    return service;
}

// Fetches the object through the typed operation of the extension's class and asks it one
// question of its kind; returns the object as an IService for giving it back.
IService* fetchAndAsk(NOlTServiceErweiterung& erweiterung, const RegistryQuery& query,
                      nlohmann::json& json, std::string& text) {
    // The casts test the actual class of the extension, not its type number, and the first that
    // fits wins. The lambdas capture by reference, which holds because askGuarded calls them
    // before it returns.
    if (auto* const check = dynamic_cast<NOlTValidierungsServiceErweiterung*>(&erweiterung)) {
        return askGuarded(
            erweiterung, check->holeService(),
            [&](IValidierungsService& service) {
                json["rules"] = service.getAnzahlPruefregeln();
                text = "check rules: " + std::to_string(service.getAnzahlPruefregeln());
            },
            json);
    }
    if (auto* const feldinfo = dynamic_cast<NOlTFeldInfoDatenServiceErweiterung*>(&erweiterung)) {
        return askGuarded(
            erweiterung, feldinfo->holeService(),
            [&](IFeldInfoDatenService& service) {
                const std::vector<std::string> fields = service.getFeldkennungen();
                json["fields"] = fields;
                text = "fields: " + joined(fields);
            },
            json);
    }
    if (auto* const druck = dynamic_cast<NOlTDruckvorlagenServiceErweiterung*>(&erweiterung)) {
        return askGuarded(
            erweiterung, druck->holeService(),
            [&](IDruckvorlagenService& service) {
                const std::vector<std::string> templates = service.getDruckvorlagenNamen();
                json["templates"] = templates;
                text = "print templates: " + joined(templates);
            },
            json);
    }
    // The only kind whose question depends on the query: the names are asked for one procedure and
    // data type.
    if (auto* const info = dynamic_cast<NOlTVerarbeitungsinformationserweiterung*>(&erweiterung)) {
        return askGuarded(
            erweiterung, info->holeService(),
            [&](IVerarbeitungsinformationsservice& service) {
                const std::vector<std::string> names =
                    service.getInformationsnamen(query.getVerfahren(), query.getDatenart());
                json["information"] = names;
                text = "processing information: " + joined(names);
            },
            json);
    }
    // For an extension of none of the classes above only the name is recorded, and the text stays
    // empty.
    return askGuarded(
        erweiterung, erweiterung.holeService(), [](IService&) {}, json);
}

}  // namespace

// Keeps a reference only, so the manager must outlive the probe.
ServiceProbe::ServiceProbe(NoltErweiterungsManager& registry_) : registry(registry_) {}

// Exceptions from the fetch or the questions are not caught here; they reach the caller and no
// answer is returned.
Answer ServiceProbe::answer(const RegistryQuery& query) const {
    Answer answer;
    const ExtensionFinder::Result found = ExtensionFinder(registry).find(query);
    answer.json["query"] = query.describe();
    // An extension without a plugin is treated like none at all, because each later step reads the
    // plugin's state.
    if (found.erweiterung == nullptr || found.erweiterung->getPlugin() == nullptr) {
        answer.json["found"] = false;
        answer.text = "No extension serves " + platform::forTerminal(query.describe()) + "\n";
        answer.exitCode = 1;
        return answer;
    }
    NOlTServiceErweiterung& erweiterung = *found.erweiterung;
    NoltPlugin& plugin = *erweiterung.getPlugin();
    answer.json["found"] = true;
    answer.json["extension"] = ExtensionFinder::describeJson(erweiterung);
    answer.json["fallback"] = found.fallback;
    std::ostringstream text;
    text << platform::forTerminal(query.describe()) << " is served by "
         << platform::forTerminal(ExtensionFinder::describe(erweiterung)) << '\n';
    if (found.fallback) {
        text << "    through the not-set period fallback\n";
    }

    // Has to come before the fetch, which may load the library and change the state.
    const PluginState before = stateOf(plugin);
    answer.json["before"] = stateJson(before);
    text << "before:   " << stateText(before) << '\n';

    nlohmann::json serviceJson = nlohmann::json::object();
    std::string serviceText;
    IService* const service = fetchAndAsk(erweiterung, query, serviceJson, serviceText);
    // No release on this path, as no object was handed out. The state is still read again, since
    // the attempt itself may have changed it.
    if (service == nullptr) {
        const PluginState after = stateOf(plugin);
        answer.json["service"] = nullptr;
        answer.json["after"] = stateJson(after);
        text << "fetched:  no service object (the factory "
             << platform::forTerminal(erweiterung.getServiceFactoryName()) << " gave none)\n";
        KandidatenHinweise::Hinweis hint;
        // The library's tables are read from its file, which needs a path, so the library is
        // checked first. The hint is used only when zumExport returns true.
        if (plugin.getSharedLib() != nullptr &&
            KandidatenHinweise::zumExport(
                nolt::util::LibraryTables::ofFile(plugin.getSharedLib()->getName().getString()),
                erweiterung.getServiceFactoryName(), "the factory", hint)) {
            answer.json["hint"] = hint.text;
            text << "    hint: " << platform::forTerminal(hint.text) << '\n';
        }
        text << "after:    " << stateText(after) << '\n';
        answer.text = text.str();
        answer.exitCode = 1;
        return answer;
    }
    const std::string name = serviceJson["name"].get<std::string>();
    // Read while the object is still held, to show the state in use.
    const PluginState inUse = stateOf(plugin);
    answer.json["service"] = serviceJson;
    answer.json["inUse"] = stateJson(inUse);
    text << "fetched:  \"" << platform::forTerminal(name) << "\" from "
         << platform::forTerminal(erweiterung.getServiceFactoryName()) << '\n'
         << "          " << platform::forTerminal(serviceText) << '\n'
         << "in use:   " << stateText(inUse) << '\n';

    // The object must not be used after this line. The name and the answer to the question were
    // copied into strings and JSON before.
    erweiterung.release(service);
    // Comes after the release, so that it shows whether the library and the use count went back to
    // the state before the fetch.
    const PluginState released = stateOf(plugin);
    answer.json["released"] = stateJson(released);
    text << "released: " << stateText(released) << '\n';
    answer.text = text.str();
    return answer;
}

}  // namespace host
}  // namespace nolt
