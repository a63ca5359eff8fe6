/*
 * Rewrites the strings of a JSON value, object keys included, by walking it recursively with a
 * conversion passed in as a function. One path converts to UTF-8 and prints indented text for
 * output. The other two are a pair: bytes become code points before writing, and code points
 * become bytes again after parsing, so a string that is not UTF-8 survives the trip between
 * processes.
 */
#include "JsonText.h"

#include "platform/TextEncoding.h"

namespace nolt {
namespace host {

namespace {

// The value with every string, keys included, passed through convert.
template <typename Convert>
nlohmann::json mapStrings(const nlohmann::json& value, const Convert& convert) {
    if (value.is_string()) {
        return convert(value.get_ref<const std::string&>());
    }
    if (value.is_array()) {
        nlohmann::json result = nlohmann::json::array();
        for (const nlohmann::json& item : value) {
            result.push_back(mapStrings(item, convert));
        }
        return result;
    }
    if (value.is_object()) {
        nlohmann::json result = nlohmann::json::object();
        for (auto it = value.begin(); it != value.end(); ++it) {
            // Two keys that convert to the same text would end up as one entry, with the later
            // value. bytesAsCodePoints maps different strings to different texts, so it cannot
            // cause this.
            result[convert(it.key())] = mapStrings(it.value(), convert);
        }
        return result;
    }
    return value;
}

std::string bytesAsCodePoints(const std::string& bytes) {
    std::string result;
    result.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            result += c;
        } else {
            // Byte 0xE4 gives 0xC3 (0xC0 | 3) and 0xA4 (0x80 | 0x24), the UTF-8 form of U+00E4.
            result += static_cast<char>(0xC0 | (byte >> 6));
            result += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return result;
}

std::string codePointsAsBytes(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        // 0xC3 0xA4 gives (3 << 6) | 0x24 = 0xE4 again. The length test keeps a lead byte at the
        // end of the text from reading past it.
        if ((byte == 0xC2 || byte == 0xC3) && at + 1 < text.size()) {
            result += static_cast<char>(((byte & 0x03) << 6) |
                                        (static_cast<unsigned char>(text[at + 1]) & 0x3F));
            ++at;
        } else {
            result += static_cast<char>(byte);
        }
    }
    return result;
}

}  // namespace

std::string jsonText(const nlohmann::json& answer) {
    // The conversion leaves nothing to replace; the handler only keeps a fault from aborting.
    return mapStrings(answer, platform::toUtf8)
        .dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string bytesAsJson(const nlohmann::json& value) {
    return mapStrings(value, bytesAsCodePoints).dump();
}

nlohmann::json jsonAsBytes(const std::string& text) {
    return mapStrings(nlohmann::json::parse(text), codePointsAsBytes);
}

}  // namespace host
}  // namespace nolt
