// Text from outside the framework (paths, plugin version texts, system and exception texts)
// made safe to print on a terminal: a control character must not move the cursor, clear the
// screen or end a line so that the next one reads like the framework's own, and a
// bidirectional override must not turn the rest of the line around. Used by the host tool's text
// output and by the scanner's debug lines; JSON output and log lines have their own escaping.
#ifndef NOLTPLUGIN_SUPPORT_TERMINALTEXT_H
#define NOLTPLUGIN_SUPPORT_TERMINALTEXT_H

#include <string>
#include <string_view>

#include <noltplugin/noltplugin_export.h>

namespace nolt {
namespace util {

// The text with each C0 control byte and DEL written as \xNN (as log lines write them), each
// byte 0x80 to 0x9F that is not part of a well-formed UTF-8 sequence as \xNN, and each C1 control
// (U+0080 to U+009F) and bidirectional embedding, override or isolate (U+202A to U+202E, U+2066
// to U+2069) written as \uNNNN. Every other byte stays as it is.
NOLTPLUGIN_EXPORT std::string escapeForTerminal(std::string_view text);

}  // namespace util
}  // namespace nolt

#endif
