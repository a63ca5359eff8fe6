#include "HostTool.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>

#include <noltapi/StreamLogger.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>

#include "Answer.h"
#include "DiscoveryRecorder.h"
#include "ExtensionFinder.h"
#include "HostCommandLine.h"
#include "MasterDataReport.h"
#include "PluginInventory.h"
#include "RegistryQuery.h"
#include "ServiceProbe.h"
#include "ThreadLoggerInstallation.h"
#include "UsageError.h"

namespace nolt {
namespace host {

namespace {

constexpr const char kToolName[] = "nolt-plugins";
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// 0 for off; throws UsageError for anything but off, 1 to 4 and their names.
int parseLogLevel(const std::string& text) {
    struct Level {
        const char* number;
        const char* name;
        int value;
    };
    static constexpr Level kLevels[] = {{"0", "off", 0},
                                        {"1", "trace", NOLT_LOG_TRACE},
                                        {"2", "info", NOLT_LOG_INFO},
                                        {"3", "warnung", NOLT_LOG_WARNUNG},
                                        {"4", "fehler", NOLT_LOG_FEHLER}};
    for (const Level& level : kLevels) {
        if (text == level.number || text == level.name) {
            return level.value;
        }
    }
    throw UsageError("--log '" + text +
                     "' is no log level (off, 1 trace, 2 info, 3 warnung, 4 fehler)");
}

void checkDirectory(const std::string& directory) {
    std::error_code error;
    if (!std::filesystem::is_directory(std::filesystem::path(directory), error)) {
        throw UsageError("--dir '" + directory + "' is not a directory");
    }
}

bool needsRegistry(const std::string& command) {
    return command == "list" || command == "show" || command == "keys" || command == "find" ||
           command == "service";
}

Answer answerWithRegistry(const HostOptions& options, const DiscoveryRecorder& discovery,
                          const std::optional<RegistryQuery>& query) {
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz();
    if (!options.directory.empty()) {
        registry->getPluginManager().setPluginSuchPfad(options.directory);
    }
    if (options.command == "list") {
        return PluginInventory(*registry, discovery).list();
    }
    if (options.command == "show") {
        return PluginInventory(*registry, discovery).show();
    }
    if (options.command == "keys") {
        return PluginInventory(*registry, discovery).keys();
    }
    if (options.command == "find") {
        return ExtensionFinder(*registry).answer(*query);
    }
    return ServiceProbe(*registry).answer(*query);
}

Answer answerWithoutRegistry(const HostOptions& options) {
    if (options.command == "states") {
        return MasterDataReport::states();
    }
    if (options.command == "stnr") {
        return MasterDataReport::taxNumbers(options.numbers);
    }
    return MasterDataReport::version();
}

}  // namespace

HostTool::HostTool(std::ostream& out_, std::ostream& err_) : out(out_), err(err_) {}

int HostTool::run(const int argc, const char* const* argv) {
    Answer answer;
    bool json = false;
    try {
        HostCommandLine commandLine;
        if (!commandLine.parse(argc, argv, out)) {
            return 0;
        }
        const HostOptions& options = commandLine.options();
        json = options.json;
        // Every argument is checked before a plugin is loaded.
        const int logLevel = parseLogLevel(options.logLevel);
        std::optional<RegistryQuery> query;
        if (options.command == "find" || options.command == "service") {
            query = RegistryQuery::fromOptions(options);
        }
        if (!options.directory.empty()) {
            checkDirectory(options.directory);
        }
        std::unique_ptr<nolt::tools::logging::StreamLogger> stderrLogger;
        if (logLevel != 0) {
            stderrLogger = std::make_unique<nolt::tools::logging::StreamLogger>(
                err, static_cast<nolt_log_level_t>(logLevel));
        }
        DiscoveryRecorder discovery(stderrLogger.get());
        // Removed again before the loggers go; lines written later, at library unload, are not
        // shown.
        const ThreadLoggerInstallation installation(discovery);
        if (needsRegistry(options.command)) {
            answer = answerWithRegistry(options, discovery, query);
        } else {
            answer = answerWithoutRegistry(options);
        }
    } catch (const UsageError& e) {
        err << kToolName << ": " << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        err << kToolName << ": " << e.what() << '\n';
        return kExitFailed;
    }
    if (json) {
        out << answer.json.dump(2) << '\n';
    } else {
        out << answer.text;
    }
    out.flush();
    return answer.exitCode;
}

}  // namespace host
}  // namespace nolt
