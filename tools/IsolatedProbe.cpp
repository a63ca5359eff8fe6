/*
 * Answers probe and list --isolated by having the scanner check every candidate anew. answer()
 * sets up the scanner, obtains the registry for the directory, and takes the candidate list from
 * PluginInventory. It then joins each loaded entry, by path, with the scanner's report on its
 * services, counts the outcomes and builds text and JSON together.
 */
#include "IsolatedProbe.h"

#include <map>
#include <utility>
#include <vector>

#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/registry/tag_erweiterung_typ.h>
#include <noltplugin/scanner/NoltPruefprozess.h>

#include "CandidateFiles.h"
#include "CandidateReport.h"
#include "PluginInventory.h"
#include "RegistryQuery.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

// What the scanner's use of each service of the plugin gave.
nlohmann::json servicesUsed(const NoltPruefprozess::Bericht& bericht) {
    nlohmann::json services = nlohmann::json::array();
    for (const NoltPruefprozess::Dienstnutzung& nutzung : bericht.dienste) {
        nlohmann::json used = {
            {"kind", RegistryQuery::typeName(static_cast<tag_erweiterung_typ>(nutzung.typ))},
            {"factory", nutzung.fabrik},
            {"object", nutzung.objekt}};
        // A failure message takes precedence: a service that gave an object but also reported an
        // error reads "failed: ...".
        used["result"] = !nutzung.fehler.empty() ? "failed: " + nutzung.fehler
                         : nutzung.objekt        ? "an object, given back"
                                                 : "no object";
        services.push_back(used);
    }
    return services;
}

}  // namespace

IsolatedProbe::IsolatedProbe(std::string directory_, const std::chrono::milliseconds limit_)
    : directory(std::move(directory_)), limit(limit_) {}

Answer IsolatedProbe::answer() const {
    CandidateFiles::checkReadable(directory);
    // These settings are static, not tied to this object, and nothing here resets them. They have
    // to be made before getInstanz() so that they are in force when the registry is obtained.
    NoltPruefprozess::setzeAktiv(true);
    NoltPruefprozess::setzeZeitlimit(limit);
    NoltPruefprozess::setzeDiensteBenutzen(true);
    NoltPruefprozess::setzeUrteileMerken(false);
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(directory);
    Answer listed = PluginInventory(*registry).list();

    std::map<std::string, NoltPruefprozess::Bericht> reports;
    for (NoltPruefprozess::Bericht& bericht : NoltPruefprozess::getLetzteBerichte()) {
        // The key is copied first, so the moved report keeps its own path. If two reports name one
        // path, emplace() keeps the first.
        std::string path = bericht.pfad;
        reports.emplace(std::move(path), std::move(bericht));
    }
    const CandidateFiles files = CandidateFiles::scan(directory);
    Answer answer;
    answer.json["directory"] = directory;
    answer.json["timeoutSeconds"] = static_cast<double>(limit.count()) / 1000.0;
    answer.json["candidates"] = nlohmann::json::array();
    std::string text = "Plugin directory: " + platform::forTerminal(directory) + "\n";
    files.describeWalkFailures(answer, text);
    // All five outcomes start at 0, so the JSON names each of them even when it did not occur.
    std::map<std::string, int> counts = {
        {"loaded", 0}, {"refused", 0}, {"crashed", 0}, {"exited", 0}, {"hung", 0}};
    for (nlohmann::json entry : listed.json["candidates"]) {
        const std::string outcome = entry.value("outcome", "refused");
        if (outcome == "loaded") {
            const auto report = reports.find(entry.value("path", ""));
            // Added before the entry is turned into text, so both forms are made from the same
            // data. A loaded plugin without a report gets an empty array.
            entry["services"] =
                report != reports.end() ? servicesUsed(report->second) : nlohmann::json::array();
        }
        // An outcome outside the five is counted as refused, so the counts add up to the total;
        // the entry itself keeps its own word.
        ++counts[counts.count(outcome) != 0 ? outcome : std::string("refused")];
        text += CandidateReport::text(entry);
        answer.json["candidates"].push_back(entry);
    }
    answer.json["counts"] = counts;
    const std::size_t total = answer.json["candidates"].size();
    text += std::to_string(total) + (total == 1 ? " candidate" : " candidates") +
            ", each in a process of its own: " + std::to_string(counts["loaded"]) + " loaded, " +
            std::to_string(counts["refused"]) + " refused, " + std::to_string(counts["crashed"]) +
            " crashed, " + std::to_string(counts["exited"]) + " exited, " +
            std::to_string(counts["hung"]) + " hung\n";
    PluginInventory::describeOthers(files, answer, text);
    answer.text = text;
    return answer;
}

}  // namespace host
}  // namespace nolt
