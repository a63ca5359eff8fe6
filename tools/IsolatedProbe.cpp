#include "IsolatedProbe.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <noltplugin/extensions/NOlTServiceErweiterung.h>
#include <noltplugin/plugin/KandidatenHinweise.h>
#include <noltplugin/plugin/NOlTPluginManager.h>
#include <noltplugin/plugin/NoltPluginV1.h>
#include <noltplugin/support/ThreadLoggerScope.h>

#include "CandidateFiles.h"
#include "CandidateReport.h"
#include "JsonText.h"
#include "PluginInventory.h"
#include "RegistryQuery.h"
#include "platform/ChildProcess.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

constexpr std::size_t kParallelChildren = 4;

// What the child sends: "stage WHAT" lines as it goes, then "answer LENGTH" and the report.
constexpr char kStage[] = "stage ";
constexpr char kAnswer[] = "answer ";

// A plugin manager that starts empty and reads one candidate when asked.
class OneCandidate : public NOlTPluginManager {
  public:
    // A path below a file never exists, so the manager starts without plugins.
    explicit OneCandidate(const std::string& candidate)
        : NOlTPluginManager(nullptr, candidate + "/nolt-probe") {}
    using NOlTPluginManager::ladePlugin;
};

struct ChildReport {
    std::string stage;
    bool answered = false;
    nlohmann::json entry;
};

ChildReport readReport(const std::string& sent) {
    ChildReport report;
    std::size_t at = 0;
    while (at < sent.size()) {
        const std::size_t lineEnd = sent.find('\n', at);
        if (lineEnd == std::string::npos) {
            break;
        }
        const std::string line = sent.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (line.rfind(kStage, 0) == 0) {
            report.stage = line.substr(sizeof kStage - 1);
        } else if (line.rfind(kAnswer, 0) == 0) {
            const std::string digits = line.substr(sizeof kAnswer - 1);
            if (digits.empty() || digits.size() > 9 ||
                digits.find_first_not_of("0123456789") != std::string::npos) {
                break;
            }
            const std::size_t length = std::stoul(digits);
            if (sent.size() - at < length) {
                break;
            }
            try {
                report.entry = jsonAsBytes(sent.substr(at, length));
                report.answered = report.entry.is_object();
            } catch (const nlohmann::json::exception&) {
                report.answered = false;
            }
            at += length;
        }
    }
    return report;
}

// "while loading it (...)" for the stage the child reached last.
std::string stageText(const std::string& stage) {
    if (stage.empty() || stage == "start") {
        return "before it was read";
    }
    if (stage == "load") {
        return "while loading it (nolt_plugin_get_types, nolt_plugin_initialize)";
    }
    if (stage.rfind("use ", 0) == 0) {
        std::istringstream words(stage.substr(4));
        std::string kind;
        std::string factory;
        words >> kind >> factory;
        return "while using its " + kind + " service (its load function, the factory " + factory +
               ", its unload function)";
    }
    return "while reporting on it";
}

std::string secondsText(const std::chrono::milliseconds limit) {
    std::ostringstream text;
    text << static_cast<double>(limit.count()) / 1000.0 << " s";
    return text.str();
}

nlohmann::json entryOfEnd(const std::string& path, const platform::ChildEnd& end,
                          const ChildReport& report, const std::chrono::milliseconds limit) {
    nlohmann::json entry;
    entry["path"] = path;
    entry["loaded"] = false;
    entry["stage"] = report.stage;
    entry["hints"] = nlohmann::json::array();
    const std::string when = stageText(report.stage);
    switch (end.how) {
        case platform::ChildEnd::How::crashed:
            entry["outcome"] = "crashed";
            entry["code"] = end.code;
            entry["reason"] = "crashed with " + end.description + " " + when;
            break;
        case platform::ChildEnd::How::exited:
            entry["outcome"] = "exited";
            entry["status"] = end.code;
            entry["reason"] =
                "the process ended with " + end.description + " " + when + ", without an answer";
            break;
        case platform::ChildEnd::How::killed:
            entry["outcome"] = "hung";
            entry["timeoutSeconds"] = static_cast<double>(limit.count()) / 1000.0;
            entry["reason"] = "no answer within " + secondsText(limit) + " " + when + "; killed";
            break;
    }
    return entry;
}

// Uses each service of the loaded plugin once: the first use loads the library and calls the
// load function, giving the object back calls the unload function.
nlohmann::json useServices(NoltPlugin& plugin, platform::ParentChannel& channel) {
    nlohmann::json services = nlohmann::json::array();
    auto* const v1 = dynamic_cast<NoltPluginV1*>(&plugin);
    if (v1 == nullptr) {
        return services;
    }
    for (NOlTErweiterung* const erweiterung : v1->listeErweiterungen()) {
        auto* const service = dynamic_cast<NOlTServiceErweiterung*>(erweiterung);
        if (service == nullptr) {
            continue;
        }
        const std::string kind = RegistryQuery::typeName(service->getTyp());
        channel.send(kStage + std::string("use ") + kind + " " + service->getServiceFactoryName() +
                     "\n");
        nlohmann::json used = {{"kind", kind}, {"factory", service->getServiceFactoryName()}};
        try {
            nolt::noltplugin::iface::IService* const object = service->holeService();
            used["object"] = object != nullptr;
            used["result"] = object != nullptr ? "an object, given back" : "no object";
            if (object != nullptr) {
                service->release(object);
            }
        } catch (const std::exception& e) {
            used["object"] = false;
            used["result"] = std::string("failed: ") + e.what();
        }
        services.push_back(used);
    }
    return services;
}

}  // namespace

IsolatedProbe::IsolatedProbe(std::string directory_, const std::chrono::milliseconds limit_,
                             std::string logLevel_)
    : directory(std::move(directory_)), limit(limit_), logLevel(std::move(logLevel_)) {}

const char* IsolatedProbe::childCommand() { return "probe-candidate"; }

nlohmann::json IsolatedProbe::probeOne(const std::string& candidate) const {
    const platform::ChildEnd end =
        platform::runSelf({"--log", logLevel, childCommand(), candidate}, limit);
    const ChildReport report = readReport(end.sent);
    if (!report.answered) {
        return entryOfEnd(candidate, end, report, limit);
    }
    nlohmann::json entry = report.entry;
    if (end.how != platform::ChildEnd::How::exited || end.code != 0) {
        entry["afterAnswer"] = end.description;
        entry["hints"].push_back("after its report the process ended with " + end.description);
    }
    return entry;
}

std::vector<nlohmann::json> IsolatedProbe::probeAll(
    const std::vector<std::string>& candidates) const {
    std::vector<nlohmann::json> entries(candidates.size());
    std::vector<std::exception_ptr> failures(candidates.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&]() {
        for (std::size_t i = next++; i < candidates.size(); i = next++) {
            try {
                entries[i] = probeOne(candidates[i]);
            } catch (...) {
                failures[i] = std::current_exception();
            }
        }
    };
    // A few children at a time: candidates that hang cost the time limit once, not each.
    const std::size_t workers = std::min<std::size_t>(kParallelChildren, candidates.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < workers; ++i) {
        threads.emplace_back(work);
    }
    work();
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const std::exception_ptr& failure : failures) {
        if (failure != nullptr) {
            std::rethrow_exception(failure);
        }
    }
    return entries;
}

Answer IsolatedProbe::answer() const {
    const CandidateFiles files = CandidateFiles::scan(directory);
    Answer answer;
    answer.json["directory"] = directory;
    answer.json["timeoutSeconds"] = static_cast<double>(limit.count()) / 1000.0;
    answer.json["candidates"] = nlohmann::json::array();
    std::string text = "Plugin directory: " + platform::forTerminal(directory) + "\n";
    files.describeWalkFailures(answer, text);
    std::vector<std::string> candidates;
    for (const CandidateFiles::File& file : files.files()) {
        if (file.candidate) {
            candidates.push_back(file.path);
        }
    }
    std::map<std::string, int> counts = {
        {"loaded", 0}, {"refused", 0}, {"crashed", 0}, {"exited", 0}, {"hung", 0}};
    // The children read one file each; the directories on the way are checked here.
    const std::vector<std::string> insecure =
        KandidatenHinweise::unsichereVerzeichnisse(directory, candidates);
    for (const nlohmann::json& probed : probeAll(candidates)) {
        const nlohmann::json entry = PluginInventory::withDirectoryHints(probed, insecure);
        ++counts[entry.value("outcome", "refused")];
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

int IsolatedProbe::runChild(const std::string& candidate,
                            nolt::tools::logging::Logger* const logger) {
    platform::ParentChannel channel;
    channel.send(std::string(kStage) + "start\n");
    nlohmann::json entry;
    {
        OneCandidate manager(candidate);
        std::unique_ptr<nolt::util::ThreadLoggerScope> installation;
        if (logger != nullptr) {
            installation = std::make_unique<nolt::util::ThreadLoggerScope>(*logger);
        }
        channel.send(std::string(kStage) + "load\n");
        std::string failure;
        bool loaded = false;
        try {
            loaded = manager.ladePlugin(candidate);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "an exception of no standard type";
        }
        channel.send(std::string(kStage) + "report\n");
        const std::list<NoltPlugin*> plugins = manager.getRegistriertePlugins();
        const std::vector<AbgelehnterKandidat> rejected = manager.getAbgelehnteKandidaten();
        if (loaded && !plugins.empty()) {
            entry = CandidateReport::loaded(*plugins.front());
            entry["services"] = useServices(*plugins.front(), channel);
        } else if (!rejected.empty()) {
            entry = CandidateReport::refused(rejected.back());
        } else {
            AbgelehnterKandidat other;
            other.pfad = candidate;
            other.art = NOLT_ABLEHNUNG_SONSTIGE;
            other.meldung = failure;
            entry = CandidateReport::refused(other);
        }
    }
    const std::string payload = bytesAsJson(entry);
    channel.send(kAnswer + std::to_string(payload.size()) + "\n" + payload);
    return 0;
}

}  // namespace host
}  // namespace nolt
