// The JSON text of an answer: every string of it, keys included, converted to UTF-8 first
// (platform::toUtf8), so that --json always prints valid JSON whatever bytes a path or an
// argument holds.
#ifndef NOLT_TOOLS_JSONTEXT_H
#define NOLT_TOOLS_JSONTEXT_H

#include <string>

#include <nlohmann/json.hpp>

namespace nolt {
namespace host {

std::string jsonText(const nlohmann::json& answer);

// JSON that carries the exact bytes of its strings, whatever they are: each byte stands as the
// code point of its value. For answers passed between the tool's own processes.
std::string bytesAsJson(const nlohmann::json& value);
// The reverse of bytesAsJson; throws nlohmann::json::exception for text that is no JSON.
nlohmann::json jsonAsBytes(const std::string& text);

}  // namespace host
}  // namespace nolt

#endif
