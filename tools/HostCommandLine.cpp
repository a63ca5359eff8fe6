/*
 * Defines the command line with CLI11 and turns its outcomes into options, printed help or a
 * UsageError. The constructor binds each option and argument to a field of parsed, so that parse()
 * has just the subcommand's name left to copy. Values such as type, year and log level are stored
 * as given; their meaning is checked by the code that carries the options out. When parsing fails,
 * parse() first looks for a mistyped subcommand and otherwise passes on CLI11's message, joined
 * into one line.
 */
#include "HostCommandLine.h"

#include <ostream>
#include <string>

#include <CLI/CLI.hpp>

#include <noltplugin/support/VersionInfo.h>

#include "UsageError.h"

namespace nolt {
namespace host {

namespace {

constexpr const char kQueryFooter[] =
    "TYPE is check (1), feldinfo (2), verarbeitung (7) or druck (8), by name or number.\n"
    "CASETYPE is a sub-case type (Unterfallart) by number or name, e.g. 10 or notset.\n"
    "YEAR is the year of the assessment period; 0 is the not-set period.\n"
    "verarbeitung also needs --verfahren and --datenart.";

constexpr char kDirHelp[] =
    "plugin search directory, walked with all subdirectories; only it is read (default: the "
    "directory of the framework library)";
constexpr char kLogHelp[] =
    "write the framework's log lines to standard error from this level on: off (default), 1 or "
    "trace, 2 or info, 3 or warning (warnung), 4 or error (fehler); any letter case";
constexpr char kJsonHelp[] = "answer in JSON instead of text";
constexpr char kTimeoutHelp[] =
    "time limit of each candidate's check in the scanner process in seconds (default 10)";

// The global options, for the help of every subcommand: they may stand before or after it.
std::string globalOptionsText() {
    return std::string("Global options (before or after the subcommand):\n") + "  --dir DIR     " +
           kDirHelp + "\n" + "  --log LEVEL   " + kLogHelp + "\n" + "  --json        " + kJsonHelp +
           "\n" + "  --version     the versions of the tool and the framework library";
}

void addTimeout(CLI::App& command, HostOptions& options) {
    command.add_option("--timeout", options.timeoutSeconds, kTimeoutHelp)->type_name("SECONDS");
}

std::string versionText() {
    // The library's product version stands for the tool's version too, so it appears twice in the
    // line.
    const nolt::tools::LibraryVersionInfo info = nolt::plugin::getVersionInfo();
    return "nolt-plugins " + info.getProductVersion() + " (framework library " + info.getName() +
           ", product version " + info.getProductVersion() + ", file version " +
           info.getFileVersion() + ")";
}

// find and service share these arguments and write to the same fields, which cannot clash because
// exactly one subcommand is accepted per run. All are taken as strings, since type and case type
// may be names as well as numbers. That --verfahren and --datenart go with verarbeitung is not
// enforced here.
void addQueryArguments(CLI::App& command, HostOptions& options) {
    command.add_option("TYPE", options.type, "extension type")->required();
    command.add_option("CASETYPE", options.caseType, "sub-case type")->required();
    command.add_option("YEAR", options.year, "year of the assessment period")->required();
    command.add_option("--verfahren", options.verfahren, "procedure (verarbeitung only)");
    command.add_option("--datenart", options.datenart, "data type (verarbeitung only)");
    command.footer(std::string(kQueryFooter) + "\n\n" + globalOptionsText());
}

// CLI11 messages can span lines; the tool reports bad arguments in one.
std::string oneLine(std::string text) {
    // Each line break becomes one space, then the spaces at the end go: "a\nb\n" turns into "a b "
    // and then "a b".
    for (char& c : text) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
    return text;
}

// The first word that is neither an option nor an option's value, when it names no subcommand.
std::string unknownSubcommand(const CLI::App& app, const int argc, const char* const* argv) {
    // For "--dir plugins lst" the loop skips --dir with its value and returns "lst". For "--json
    // find x" it stops at find and returns an empty string, so the parser's own message is used.
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        // These options take their value as the next word, which must not be mistaken for a
        // subcommand. A new global option with a value has to be added here. The form --dir=DIR is
        // one word and is skipped below.
        if (word == "--dir" || word == "--log" || word == "--timeout") {
            ++i;
            continue;
        }
        if (word.empty() || word[0] == '-') {
            continue;
        }
        // The filter makes CLI11 return the defined subcommands; without one it returns those met
        // while parsing.
        for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
            if (sub->get_name() == word) {
                return "";
            }
        }
        return word;
    }
    return "";
}

// Help ends with a line end, also after a footer.
std::string withLineEnd(std::string text) {
    if (!text.empty() && text.back() != '\n') {
        text += '\n';
    }
    return text;
}

}  // namespace

HostCommandLine::HostCommandLine()
    : app(std::make_unique<CLI::App>(
          "Host of the noltplugin framework: finds, loads and registers the plugins of a "
          "directory tree and answers what they offer.",
          "nolt-plugins")) {
    // CLI11 keeps references to the fields of parsed and writes through them during parse(), so
    // parsed has to stay at its address for as long as app is used.
    app->add_option("--dir", parsed.directory, kDirHelp);
    app->add_option("--log", parsed.logLevel, kLogHelp);
    app->add_flag("--json", parsed.json, kJsonHelp);
    app->set_version_flag("--version", versionText(),
                          "the versions of the tool and the framework library");
    app->require_subcommand(1);
    // Lets a subcommand hand options it does not know to the tool, so "list --json" works like
    // "--json list". Subcommands take this setting over when they are created, so it has to come
    // before the first add_subcommand().
    app->fallthrough();
    app->footer(
        "Exit codes: 0 answered, 1 not found or failed, 2 bad arguments.\n"
        "Run 'nolt-plugins SUBCOMMAND --help' for the arguments of a subcommand.");

    CLI::App* const list = app->add_subcommand(
        "list",
        "every candidate file found and whether it was loaded (name, versions, extension "
        "counts) or why not, and the library files whose names discovery does not read");
    list->add_flag("--isolated", parsed.isolated,
                   "check each candidate in the scanner process anew and use its services, as "
                   "probe does");
    addTimeout(*list, parsed);
    CLI::App* const probe = app->add_subcommand(
        "probe",
        "check each candidate anew in the scanner process with a time limit, loading it and "
        "using each of its services once: loaded, refused, crashed, exited or hung");
    addTimeout(*probe, parsed);
    app->add_subcommand("show", "the text form of every loaded plugin");
    app->add_subcommand("keys",
                        "the registered keys and the plugin that holds each, processing-"
                        "information keys too, with the other plugins that filed the same key");
    addQueryArguments(
        *app->add_subcommand("find",
                             "which extension serves TYPE for CASETYPE and YEAR, and whether "
                             "the not-set period fallback was used"),
        parsed);
    addQueryArguments(
        *app->add_subcommand("service",
                             "fetch a service object for TYPE, CASETYPE and YEAR, use it and "
                             "give it back, showing the plugin library loaded and unloaded"),
        parsed);
    app->add_subcommand("states", "the federal-state table with the tax-number prefixes");
    app->add_subcommand("stnr",
                        "the printed form of tax numbers given in the uniform 13-digit form")
        ->add_option("NUMBER", parsed.numbers, "tax number, 13 digits")
        ->required();
    app->add_subcommand("version", "name and versions of the framework library");
    app->add_subcommand("forget",
                        "forget the scanner's remembered verdict of PATH, or of every candidate, "
                        "so that the next start checks it anew (for a plugin fixed without a "
                        "change to its file)")
        ->add_option("PATH", parsed.forgetPath, "a candidate file; none: all");
    // Subcommands inherit the tool's footer on creation, so it is replaced here by the global
    // options. find and service are left out because addQueryArguments() has already given them a
    // longer footer that includes these options; a subcommand with an empty group is hidden from
    // help.
    for (CLI::App* const command : app->get_subcommands([](const CLI::App*) { return true; })) {
        const std::string name = command->get_name();
        if (name != "find" && name != "service" && !command->get_group().empty()) {
            command->footer(globalOptionsText());
        }
    }
}

HostCommandLine::~HostCommandLine() = default;

bool HostCommandLine::parse(const int argc, const char* const* argv, std::ostream& out) {
    try {
        // CLI11 reports requests for version and help as exceptions derived from ParseError, so
        // the two specific handlers must stand before the general one. Plain --help arrives there
        // and is told from a real error by its exit code 0.
        app->parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        out << e.what() << '\n';
        return false;
    } catch (const CLI::CallForAllHelp&) {
        out << withLineEnd(app->help("", CLI::AppFormatMode::All));
        return false;
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0) {
            // --help: the help of the subcommand it was given to, or of the tool.
            out << withLineEnd(app->help());
            return false;
        }
        // The search for a mistyped subcommand comes before the parser's message, as its answer
        // can name the wrong word and list the known ones.
        const std::string unknown = unknownSubcommand(*app, argc, argv);
        if (!unknown.empty()) {
            throw UsageError(
                "unknown subcommand '" + unknown +
                "' (known: list, probe, show, keys, find, service, states, stnr, version, "
                "forget)");
        }
        throw UsageError(oneLine(e.what()));
    }
    // front() is valid because require_subcommand(1) lets no command line without a subcommand get
    // this far.
    parsed.command = app->get_subcommands().front()->get_name();
    return true;
}

}  // namespace host
}  // namespace nolt
