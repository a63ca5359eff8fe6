#include "TextEncoding.h"

#include <noltplugin/support/TerminalText.h>

#include "../Utf8Text.h"

namespace nolt {
namespace host {
namespace platform {

std::string toUtf8(const std::string& text) { return repairUtf8(text); }

std::string forTerminal(const std::string& text) { return nolt::util::escapeForTerminal(text); }

// Terminals take the bytes as they are: a name shows as the file system holds it.
std::unique_ptr<std::streambuf> consoleBuffer(bool) { return nullptr; }

}  // namespace platform
}  // namespace host
}  // namespace nolt
