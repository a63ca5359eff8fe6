/*
 * Runs one command from arguments to exit code. run() parses the command line, checks the values,
 * installs a logger if one was asked for, and passes the command to the isolated probe, to the
 * registry or to the reports that need no registry. Each of these returns an Answer holding JSON,
 * text and exit code, and run() prints one of the two forms. UsageError and other standard
 * exceptions go through fail() instead, so no partial answer is printed. The checks come before
 * the registry is obtained.
 */
#include "HostTool.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <noltapi/StreamLogger.h>
#include <noltplugin/registry/NoltErweiterungsManager.h>
#include <noltplugin/scanner/NoltPruefprozess.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/ThreadLoggerScope.h>

#include "Answer.h"
#include "CandidateFiles.h"
#include "ExtensionFinder.h"
#include "HostCommandLine.h"
#include "IsolatedProbe.h"
#include "JsonText.h"
#include "MasterDataReport.h"
#include "PluginInventory.h"
#include "RegistryQuery.h"
#include "ServiceProbe.h"
#include "UsageError.h"
#include "platform/CrashEnd.h"
#include "platform/DirectoryCheck.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

constexpr const char kToolName[] = "nolt-plugins";
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        // The cast to unsigned char is needed because tolower() is undefined for negative values
        // other than EOF, which a plain char above 127 may be.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// 0 for off; throws UsageError for anything but off, 0 to 4 and their names.
int parseLogLevel(const std::string& text) {
    struct Level {
        const char* name;
        int value;
    };
    static constexpr Level kLevels[] = {{"0", 0},
                                        {"off", 0},
                                        {"1", NOLT_LOG_TRACE},
                                        {"trace", NOLT_LOG_TRACE},
                                        {"2", NOLT_LOG_INFO},
                                        {"info", NOLT_LOG_INFO},
                                        {"3", NOLT_LOG_WARNUNG},
                                        {"warnung", NOLT_LOG_WARNUNG},
                                        {"warning", NOLT_LOG_WARNUNG},
                                        {"4", NOLT_LOG_FEHLER},
                                        {"fehler", NOLT_LOG_FEHLER},
                                        {"error", NOLT_LOG_FEHLER}};
    // "Warning" becomes "warning" and matches NOLT_LOG_WARNUNG; the error message below quotes the
    // text as it was typed.
    const std::string lower = lowerAscii(text);
    for (const Level& level : kLevels) {
        if (lower == level.name) {
            return level.value;
        }
    }
    throw UsageError("--log '" + text +
                     "' is no log level (off, 1 trace, 2 info, 3 warning or warnung, 4 error or "
                     "fehler)");
}

// The answer's lines with every control byte left in them escaped: the texts from outside are
// escaped where they are put in, this catches what a line put in raw.
std::string terminalLines(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    // The text is cut at line ends so that these survive the escaping. For "a\nb" the first piece
    // is "a", its line end is put back, and the search goes on at 2; the piece "b" has no line end
    // and gets none. Position 4 then lies past the size 3 and ends the loop.
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        result += platform::forTerminal(text.substr(at, stop - at));
        if (end != std::string::npos) {
            result += '\n';
        }
        at = stop + 1;
    }
    return result;
}

// A new command that works on the registry must be named here: run() uses this both to check the
// directory and to choose the answering function. probe is absent because IsolatedProbe checks the
// directory and obtains the registry itself.
bool needsRegistry(const std::string& command) {
    return command == "list" || command == "show" || command == "keys" || command == "find" ||
           command == "service";
}

std::string defaultDirectory() {
    return nolt::util::FileSystemPath::getModuleDirectory().getCanonicalPath().getString();
}

// The directory to read, canonical: --dir, which must be a directory (a usage error otherwise),
// or the framework library's own directory.
std::string pluginDirectory(const HostOptions& options) {
    if (options.directory.empty()) {
        return defaultDirectory();
    }
    if (!platform::isDirectory(options.directory)) {
        throw UsageError("--dir '" + options.directory + "' is not a directory");
    }
    return nolt::util::FileSystemPath(options.directory).getCanonicalPath().getString();
}

Answer answerWithRegistry(const HostOptions& options, const std::string& directory,
                          const std::optional<RegistryQuery>& query) {
    // The query must hold a value for find and service, since it is dereferenced unchecked; run()
    // fills it for exactly these two. A command not tested below is treated as service.
    NoltErweiterungsManager* const registry = NoltErweiterungsManager::getInstanz(directory);
    if (options.command == "list") {
        return PluginInventory(*registry).list();
    }
    if (options.command == "show") {
        return PluginInventory(*registry).show();
    }
    if (options.command == "keys") {
        return PluginInventory(*registry).keys();
    }
    if (options.command == "find") {
        return ExtensionFinder(*registry).answer(*query);
    }
    return ServiceProbe(*registry).answer(*query);
}

// forget: the remembered verdicts of the scanner, of one candidate or all.
Answer forgetVerdicts(const std::string& path) {
    Answer answer;
    const std::string file = NoltPruefprozess::getUrteilsdatei();
    answer.json["cacheFile"] = file;
    if (path.empty()) {
        // Forgetting everything succeeds even when nothing was remembered: the count is then 0 and
        // the exit code stays 0. For a single path, a missing verdict gives exit code 1.
        const std::size_t forgotten = NoltPruefprozess::vergissAlle();
        answer.json["forgotten"] = forgotten;
        answer.text = "Forgot " + std::to_string(forgotten) +
                      (forgotten == 1 ? " remembered verdict" : " remembered verdicts") +
                      (file.empty() ? std::string() : " (" + file + " removed)") + "\n";
        return answer;
    }
    // The canonical form lets a relative and an absolute path to one file ask for the same
    // verdict.
    const std::string canonical = nolt::util::FileSystemPath(path).getCanonicalPath().getString();
    const bool forgotten = NoltPruefprozess::vergiss(canonical);
    answer.json["path"] = canonical;
    // A number rather than a boolean, so "forgotten" is a count in both forms of the answer.
    answer.json["forgotten"] = forgotten ? 1 : 0;
    if (forgotten) {
        answer.text =
            "Forgot the remembered verdict of " + canonical + ": the next start checks it anew\n";
    } else {
        answer.text = "No verdict remembered for " + canonical + "\n";
        answer.exitCode = 1;
    }
    return answer;
}

Answer answerWithoutRegistry(const HostOptions& options) {
    if (options.command == "forget") {
        return forgetVerdicts(options.forgetPath);
    }
    if (options.command == "states") {
        return MasterDataReport::states();
    }
    if (options.command == "stnr") {
        return MasterDataReport::taxNumbers(options.numbers);
    }
    // The last case stands for version, and also for a command that was added to no dispatch.
    return MasterDataReport::version();
}

// A day at most; throws UsageError for anything but a positive number of seconds.
std::chrono::milliseconds timeLimit(const double seconds) {
    // Written as a negated range test so that NaN, for which both comparisons are false, is
    // refused too.
    if (!(seconds > 0.0 && seconds <= 86400.0)) {
        throw UsageError("--timeout must be a number of seconds above 0 and up to 86400");
    }
    // Rounding up keeps a tiny limit from becoming 0: 0.0004 seconds gives 1 ms, and 1.5 seconds
    // gives 1500 ms. The upper bound of 86400 seconds keeps the product far inside the range of
    // long long.
    return std::chrono::milliseconds(
        std::max<long long>(1, static_cast<long long>(std::ceil(seconds * 1000.0))));
}

}  // namespace

HostTool::HostTool(std::ostream& out_, std::ostream& err_) : out(out_), err(err_) {}

// The reason is escaped for the line on standard error but goes unescaped into the JSON value
// handed to jsonText().
int HostTool::fail(const std::string& reason, const int exitCode, const bool json) {
    err << kToolName << ": " << platform::forTerminal(reason) << '\n';
    // A script that asked for JSON gets JSON also when there is no answer.
    if (json) {
        out << jsonText({{"error", reason}, {"exitCode", exitCode}}) << '\n';
    }
    out.flush();
    return exitCode;
}

int HostTool::run(const int argc, const char* const* argv) {
    Answer answer;
    // Declared outside the try block because the handlers below need it to choose the form of the
    // error.
    bool json = false;
    try {
        HostCommandLine commandLine;
        // Help or version text has already been written to out by parse(), so there is nothing
        // left to answer.
        if (!commandLine.parse(argc, argv, out)) {
            return 0;
        }
        const HostOptions& options = commandLine.options();
        json = options.json;
        if (json) {
            platform::answerCrashesInJson();
        }
        // Every argument is checked before a plugin is loaded.
        const int logLevel = parseLogLevel(options.logLevel);
        std::optional<RegistryQuery> query;
        if (options.command == "find" || options.command == "service") {
            query = RegistryQuery::fromOptions(options);
        }
        std::unique_ptr<nolt::tools::logging::StreamLogger> stderrLogger;
        if (logLevel != 0) {
            stderrLogger = std::make_unique<nolt::tools::logging::StreamLogger>(
                err, static_cast<nolt_log_level_t>(logLevel));
        }
        // Limit and directory are checked for every command, even one that uses neither, so a bad
        // --timeout or --dir is a usage error there too.
        const std::chrono::milliseconds limit = timeLimit(options.timeoutSeconds);
        const std::string directory = pluginDirectory(options);
        if (needsRegistry(options.command)) {
            CandidateFiles::checkReadable(directory);
        }
        // Removed again before the logger goes; lines written later, at library unload, are not
        // shown.
        std::unique_ptr<nolt::util::ThreadLoggerScope> installation;
        if (stderrLogger != nullptr) {
            installation = std::make_unique<nolt::util::ThreadLoggerScope>(*stderrLogger);
        }
        // This test must come first, because list also satisfies needsRegistry() and would
        // otherwise be answered without the isolated check.
        if (options.command == "probe" || (options.command == "list" && options.isolated)) {
            answer = IsolatedProbe(directory, limit).answer();
        } else if (needsRegistry(options.command)) {
            answer = answerWithRegistry(options, directory, query);
        } else {
            answer = answerWithoutRegistry(options);
        }
    } catch (const UsageError& e) {
        // Wrong arguments end with 2. Other standard exceptions, whether from the tool or from the
        // framework, end with 1.
        return fail(e.what(), kExitUsage, json);
    } catch (const std::exception& e) {
        return fail(e.what(), kExitFailed, json);
    }
    if (json) {
        out << jsonText(answer.json) << '\n';
    } else {
        out << terminalLines(answer.text);
    }
    out.flush();
    return answer.exitCode;
}

}  // namespace host
}  // namespace nolt
