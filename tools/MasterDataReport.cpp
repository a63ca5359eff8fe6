/*
 * Answers questions from tables and functions of the framework library, without touching a plugin.
 * Each function fills the JSON and the text of one Answer side by side from the same values, so a
 * change to one form usually needs the same change in the other. The tax number function checks
 * its whole input before it builds anything, and its later steps rely on that check.
 */
#include "MasterDataReport.h"

#include <iomanip>
#include <sstream>

#include <noltapi/LibraryVersionInfo.h>
#include <noltplugin/common/Bundesland.h>
#include <noltplugin/common/BundeslandInfo.h>
#include <noltplugin/common/DruckSteuerNummer.h>
#include <noltplugin/support/FileSystemPath.h>
#include <noltplugin/support/VersionInfo.h>

#include "UsageError.h"
#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

using nolt::noltplugin::common::Bundesland;
using nolt::noltplugin::common::BundeslandInfo;

constexpr std::size_t kUniformLength = 13;

bool isUniformTaxNumber(const std::string& number) {
    if (number.size() != kUniformLength) {
        return false;
    }
    // Compares with the characters themselves, so the locale plays no part and bytes outside ASCII
    // are refused.
    for (const char c : number) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

}  // namespace

Answer MasterDataReport::states() {
    Answer answer;
    std::ostringstream text;
    answer.json["states"] = nlohmann::json::array();
    text << "Id  Prefix  Short  Name\n";
    for (const BundeslandInfo& row : Bundesland::getBundeslandTabelle()) {
        answer.json["states"].push_back({{"id", static_cast<int>(row.id)},
                                         {"landesNr", row.landesNr},
                                         {"kurzName", row.kurzName},
                                         {"name", row.name}});
        // setw holds for the next output alone, while setfill, left and right stay in force. The
        // fill and the alignment are therefore set back within the row; otherwise the following
        // columns and rows would be padded with zeros or aligned wrongly. A prefix of 5 prints as
        // 05.
        text << std::setw(2) << static_cast<int>(row.id) << "  " << std::setfill('0')
             << std::setw(2) << row.landesNr << std::setfill(' ') << "      " << std::left
             << std::setw(5) << row.kurzName << std::right << "  " << row.name << '\n';
    }
    answer.text = text.str();
    return answer;
}

Answer MasterDataReport::taxNumbers(const std::vector<std::string>& numbers) {
    // A separate pass, so one bad number stops the whole request before any part of an answer
    // exists. An empty list passes and gives an empty array and empty text.
    for (const std::string& number : numbers) {
        if (!isUniformTaxNumber(number)) {
            throw UsageError("NUMBER '" + number +
                             "' is not a tax number in the uniform form (13 digits)");
        }
    }
    Answer answer;
    std::ostringstream text;
    answer.json["numbers"] = nlohmann::json::array();
    for (const std::string& number : numbers) {
        const std::string printed = nolt::noltplugin::common::getDruckSteuerNummer(number);
        // The check above guarantees two leading digits, so stoi cannot throw here. It reads them
        // as decimal despite a leading zero: "09" gives 9.
        const int prefix = std::stoi(number.substr(0, 2));
        const std::string state = Bundesland::getBundeslandKurznameByLandesnummer(prefix);
        answer.json["numbers"].push_back(
            {{"uniform", number}, {"printed", printed}, {"state", state}});
        // An empty printed form means that the number could not be converted. The text then names
        // the prefix as the cause, while the JSON carries the empty string, so its readers have to
        // test for that.
        text << number << "  ->  "
             << (printed.empty() ? std::string("(no printed form: no state has prefix ") +
                                       number.substr(0, 2) + ")"
                                 : printed);
        if (!state.empty()) {
            text << "  (" << state << ')';
        }
        text << '\n';
    }
    answer.text = text.str();
    return answer;
}

Answer MasterDataReport::version() {
    const nolt::tools::LibraryVersionInfo info = nolt::plugin::getVersionInfo();
    // The path goes into the JSON unchanged, and only the text form below passes it through
    // forTerminal.
    const std::string library = nolt::util::FileSystemPath::getModuleFileName().getString();
    Answer answer;
    answer.json = {{"name", info.getName()},
                   {"productVersion", info.getProductVersion()},
                   {"fileVersion", info.getFileVersion()},
                   {"coreVersion", nolt::plugin::kCoreVersion},
                   {"library", library}};
    std::ostringstream text;
    text << "name:            " << info.getName() << '\n'
         << "product version: " << info.getProductVersion() << '\n'
         << "file version:    " << info.getFileVersion() << '\n'
         << "core version:    " << nolt::plugin::kCoreVersion
         << " (plugins must carry this product version)\n"
         << "library:         " << platform::forTerminal(library) << '\n';
    answer.text = text.str();
    return answer;
}

}  // namespace host
}  // namespace nolt
