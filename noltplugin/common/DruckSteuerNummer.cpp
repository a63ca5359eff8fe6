/*
 * Turns a uniform tax number into its state's printed form by copying character ranges and putting
 * separators between them. The first two characters select the state through Bundesland, and the
 * state selects the ranges. The result is built apart from the input and moved out at the end.
 */
#include <noltplugin/common/DruckSteuerNummer.h>

#include <cstdlib>
#include <utility>

#include <noltplugin/common/Bundesland.h>

namespace nolt {
namespace noltplugin {
namespace common {
namespace {

// Characters at the 1-based positions first to last, cut at the end of the text and at a zero
// character.
void appendPiece(std::string& result, const std::string& text, std::string::size_type first,
                 std::string::size_type last) {
    for (std::string::size_type position = first; position <= last; ++position) {
        // The length test comes first to keep the index in range. The return ends this piece only:
        // the caller still adds its separators and later pieces.
        if (position > text.size() || text[position - 1] == '\0') {
            return;
        }
        result += text[position - 1];
    }
}

// Layout: office p first-4, separator, district p 6-districtEnd, separator, the rest up to
// lastPosition.
void appendLayout(std::string& result, const std::string& text, std::string::size_type first,
                  std::string::size_type districtEnd, std::string::size_type lastPosition,
                  char separator) {
    appendPiece(result, text, first, 4);
    result += separator;
    // Position 5 is in no piece: for BY, 9181081508155 becomes 181/815/08155.
    appendPiece(result, text, 6, districtEnd);
    result += separator;
    appendPiece(result, text, districtEnd + 1, lastPosition);
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void Format_StNr(const std::string& uniform, std::string& out) {
    // Text that does not start with a number gives 0; a number without a row gives BF, which ends
    // in the default branch.
    const int landesNr = std::atoi(uniform.substr(0, 2).c_str());
    std::string result;
    result.reserve(13);
    switch (Bundesland::getByLandesNr(landesNr).getId()) {
        case Bundesland::BW:
            // One separator only: 2893081508152 becomes 93815/08152.
            appendPiece(result, uniform, 3, 4);
            appendPiece(result, uniform, 6, 8);
            result += '/';
            appendPiece(result, uniform, 9, 13);
            break;
        case Bundesland::BY:
        case Bundesland::BB:
        case Bundesland::MV:
        case Bundesland::SN:
        case Bundesland::ST:
        case Bundesland::TH:
            appendLayout(result, uniform, 2, 8, 13, '/');
            break;
        case Bundesland::BE:
        case Bundesland::HH:
        case Bundesland::NI:
        case Bundesland::RP:
        case Bundesland::SH:
            appendLayout(result, uniform, 3, 8, 13, '/');
            break;
        case Bundesland::HB:
            appendLayout(result, uniform, 3, 8, 13, ' ');
            break;
        case Bundesland::HE:
            // The fixed zero brings the office to three digits and a full result to 13 characters.
            result += '0';
            appendLayout(result, uniform, 3, 8, 13, ' ');
            break;
        case Bundesland::NW:
            // District and rest take four digits each: 5133081508159 becomes 133/8150/8159.
            appendLayout(result, uniform, 2, 9, 13, '/');
            break;
        case Bundesland::SL:
            // The size test guards index 12, the 13th character.
            if (uniform.size() > 12 && isDigit(uniform[12])) {
                appendLayout(result, uniform, 2, 8, 13, '/');
            } else {
                appendLayout(result, uniform, 3, 8, 12, ' ');
            }
            break;
        default:
            break;
    }
    // Assigned last because out may be the string that uniform refers to.
    out = std::move(result);
}

std::string getDruckSteuerNummer(const std::string& uniform) {
    std::string printed;
    Format_StNr(uniform.substr(0, 13), printed);
    return printed;
}

}  // namespace common
}  // namespace noltplugin
}  // namespace nolt
