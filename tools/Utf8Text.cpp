/*
 * Walks the text from front to back and asks sequenceLength at each position how many bytes belong
 * together there: those bytes are copied unchanged, while a position with no well-formed sequence
 * gives one replacement character.
 */
#include "Utf8Text.h"

namespace nolt {
namespace host {

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the well-formed sequence at text[at], or 0 when there is none (Unicode's table
// of well-formed byte sequences).
std::size_t sequenceLength(const std::string& text, const std::size_t at) {
    // Past the end this gives 0, which lies in no continuation range, so a sequence cut off by the
    // end of the text has length 0.
    const auto byte = [&](const std::size_t i) {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    const unsigned lead = byte(at);
    const auto inRange = [](const unsigned b, const unsigned low, const unsigned high) {
        return b >= low && b <= high;
    };
    if (lead < 0x80) {
        return 1;
    }
    if (inRange(lead, 0xC2, 0xDF)) {
        return inRange(byte(at + 1), 0x80, 0xBF) ? 2 : 0;
    }
    if (inRange(lead, 0xE0, 0xEF)) {
        // E0 80 80 would be an overlong form and ED A0 80 a surrogate, so these two leads narrow
        // the second byte's range.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(byte(at + 1), low, high) && inRange(byte(at + 2), 0x80, 0xBF) ? 3 : 0;
    }
    if (inRange(lead, 0xF0, 0xF4)) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(byte(at + 1), low, high) && inRange(byte(at + 2), 0x80, 0xBF) &&
                       inRange(byte(at + 3), 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

}  // namespace

std::string repairUtf8(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = sequenceLength(text, at);
        if (length == 0) {
            result += kReplacement;
            // Only one byte is skipped: E2 82 41 gives two replacements and keeps the 41.
            ++at;
        } else {
            result.append(text, at, length);
            at += length;
        }
    }
    return result;
}

}  // namespace host
}  // namespace nolt
